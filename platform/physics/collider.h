// Colliders: the shapes that bodies touch, triggers sense and queries hit. A collider belongs to the nearest
// Rigidbody on its object or an ancestor; without one it is static geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/math/math.h"

class btCollisionShape;

namespace platform {

template <class T>
class TypeBuilder;

class Rigidbody;
class PhysicsWorld;
struct PhysicsProxy;

class Collider : public Component {
  public:
    Vec3 center{0};
    bool isTrigger = false;
    static void describe(TypeBuilder<Collider>& b);

    // The body this collider moves with, or null for static geometry.
    Rigidbody* attachedRigidbody() const { return body_; }
    // World-space box around the collider as the world sees it now; empty before it joined the world.
    Bounds bounds() const;
    // World-space triangles of the collider's surface, appended (for the walkable-surface builder).
    virtual void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;
    // Stable creation order: queries sort by it.
    uint64_t serial() const { return serial_; }

    void onEnable() override;
    void onDisable() override;

    Collider();

  protected:
    friend class PhysicsWorld;
    // A Bullet shape for the collider at this world scale, centre not applied; caller owns it.
    virtual btCollisionShape* makeShape(const Vec3& scale) const = 0;
    // Anything the shape depends on besides the world scale, so the world notices field changes made after
    // joining.
    virtual void shapeKey(std::vector<float>& out) const;
    virtual bool isWheel() const { return false; }

  private:
    PhysicsProxy* proxy_ = nullptr;  // own Bullet object (static or trigger) or the body's compound
    int child_ = -1;                 // index in the body's compound, -1 when it has its own object
    Rigidbody* body_ = nullptr;
    bool inWorld_ = false;
    uint64_t serial_ = 0;
    std::vector<float> key_;  // shape key when the Bullet shape was made
    int layer_ = 0;           // layer when it joined its Bullet object
};

class BoxCollider : public Collider {
  public:
    Vec3 size{1};
    static void describe(TypeBuilder<BoxCollider>& b);

  protected:
    btCollisionShape* makeShape(const Vec3& scale) const override;
    void shapeKey(std::vector<float>& out) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    static void describe(TypeBuilder<SphereCollider>& b);

  protected:
    btCollisionShape* makeShape(const Vec3& scale) const override;
    void shapeKey(std::vector<float>& out) const override;
};

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // axis of the capsule: 0 x, 1 y, 2 z
    static void describe(TypeBuilder<CapsuleCollider>& b);

  protected:
    btCollisionShape* makeShape(const Vec3& scale) const override;
    void shapeKey(std::vector<float>& out) const override;
};

enum class BuiltinShape { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };

// Triangles of the built-in shapes at unit size: cube 1 m, sphere diameter 1, capsule and cylinder 2 m tall
// along y with radius 0.5, plane 10 x 10 m facing up, quad 1 x 1 m in the xy plane.
void builtinShapeMesh(BuiltinShape shape, std::vector<Vec3>& vertices, std::vector<int>& indices);

// Static triangle geometry: a built-in shape's mesh or triangles given by code. On a dynamic body it acts as
// its bounding box, since moving triangle soups do not collide reliably.
class MeshCollider : public Collider {
  public:
    BuiltinShape shape = BuiltinShape::None;
    static void describe(TypeBuilder<MeshCollider>& b);

    void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
    ~MeshCollider() override;

  protected:
    btCollisionShape* makeShape(const Vec3& scale) const override;
    void shapeKey(std::vector<float>& out) const override;

  private:
    void ensureMesh() const;
    mutable std::vector<Vec3> vertices_;
    mutable std::vector<int> indices_;
    mutable BuiltinShape meshOf_ = BuiltinShape::None;
    uint32_t revision_ = 0;
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};  // from the other collider toward this one
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision callback receives; pointers are valid during the callback.
struct Collision {
    SceneObject* object = nullptr;  // the other side: its body's object, or its collider's object when static
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr;  // the other body, null when static
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0};  // this side's velocity minus the other's, before the step resolved the contact
    Vec3 impulse{0};           // total impulse the step applied to this side
    Transform& transform() const { return object->transform(); }
};

}  // namespace platform
