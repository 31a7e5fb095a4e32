// The physics server over Bullet: fixed steps, Transform sync both ways, contacts and triggers gathered once
// per step and dispatched after it, layers and their collision matrix, and the world queries.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace platform {

enum class QueryTriggers { UseGlobal, Ignore, Collide };

inline constexpr int kIgnoreRaycastLayer = 2;
// Every layer but "Ignore Raycast".
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << kIgnoreRaycastLayer)};

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    // The body's object when the collider has a body, else the collider's own object.
    SceneObject* object = nullptr;
    Transform& transform() const { return object->transform(); }
};

class PhysicsWorld final : public EngineSystem {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    static PhysicsWorld* get();  // null when no collider or body ever woke up
    static PhysicsWorld& require();

    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    // Whether queries hit triggers when asked with QueryTriggers::UseGlobal.
    bool queriesHitTriggers = true;

    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = INFINITY,
                                      LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    // Every hit along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                       float maxDistance = INFINITY, LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance = INFINITY, LayerMask mask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    // Colliders touching the sphere, in creation order.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, LayerMask mask = LayerMask{},
                                         QueryTriggers triggers = QueryTriggers::UseGlobal) const;

    // Solid colliders with no body (the city's static geometry), in creation order: with
    // Collider::appendWorldTriangles this is what a walkable-surface builder reads.
    std::vector<Collider*> staticColliders() const;

    // Brings Bullet up to date with the scene now (it does so itself before every step).
    void syncNow();
    int bodyCount() const;
    int colliderObjectCount() const;

    // --- engine seams
    void physicsStep(float dt) override;
    void dispatchContacts() override;
    void objectDestroyed(SceneObject& o) override;

    // --- called by the components
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void wakeBody(Rigidbody& b);

    struct Impl;
    struct Wheels;

  private:
    std::unique_ptr<Impl> impl_;
};

// Free forms of the queries, on the current engine's world (no hits when no world exists yet).
std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = INFINITY,
                                  LayerMask mask = kDefaultRaycastLayers,
                                  QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Collider*> overlapSphere(const Vec3& center, float radius, LayerMask mask = LayerMask{},
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);

}  // namespace platform
