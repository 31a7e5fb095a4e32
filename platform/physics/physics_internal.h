// Inside the physics folder only: the Bullet object behind colliders and bodies, value conversions, and the
// ray filter and wheel set that the world and the wheels share.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace platform {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// One Bullet collision object: a static collider, a trigger, or a body with its colliders as a compound.
struct PhysicsProxy {
    btCollisionObject* object = nullptr;
    btCollisionShape* shape = nullptr;           // owned
    std::vector<btCollisionShape*> childShapes;  // owned, the compound's children
    Rigidbody* body = nullptr;                   // the body it moves with (its own for a compound)
    std::vector<Collider*> colliders;            // compound children in order, or the one collider
    bool trigger = false;
    bool compound = false;
    uint32_t layerBits = 0, collideMask = 0;

    // Sync state.
    Vec3 lastPos{NAN};
    Quat lastRot{NAN, NAN, NAN, NAN};
    Vec3 writtenPos{0};
    Quat writtenRot = kIdentity;
    Vec3 preVel{0};
    bool shapeDirty = false;
    bool kinematic = false;
    float mass = 0;
    Vec3 com{0};
    float drag = -1, angularDrag = -1;
    bool useGravity = true;
    btVector3 gravity{0, 0, 0};
    uint8_t axes = 0xFF;
    int groundedWheels = 0;
    int wheelGroup = -1;  // this step's shared ground query for the body's wheels
    size_t index = 0;     // place in the world's list of statics or of movers
    int freshSteps = 0;   // static geometry is checked every step while this counts down

    bool dynamic() const { return body && compound && !kinematic; }
    bool isStaticGeometry() const { return !body && !trigger; }
    void freeShapes() {
        for (btCollisionShape* s : childShapes) delete s;
        childShapes.clear();
        delete shape;
        shape = nullptr;
    }
};

bool pairWanted(const PhysicsProxy& a, const PhysicsProxy& b);

inline PhysicsProxy* proxyOf(const btCollisionObject* o) {
    return o ? static_cast<PhysicsProxy*>(o->getUserPointer()) : nullptr;
}

struct QueryFilter {
    uint32_t mask;
    bool hitTriggers;
    const PhysicsProxy* exclude = nullptr;
    bool accepts(const PhysicsProxy* p) const {
        if (!p || p == exclude || p->colliders.empty()) return false;
        if (p->trigger && !hitTriggers) return false;
        return (p->layerBits & mask) != 0;
    }
    bool accepts(const Collider* c) const { return c && ((mask >> c->object().layer()) & 1u); }
};

inline Collider* colliderAt(const PhysicsProxy* p, int index) {
    if (!p) return nullptr;
    if (!p->compound) return p->colliders.empty() ? nullptr : p->colliders[0];
    return index >= 0 && index < static_cast<int>(p->colliders.size())
               ? p->colliders[static_cast<size_t>(index)]
               : nullptr;
}

inline Collider* hitCollider(const PhysicsProxy* p, const btCollisionWorld::LocalShapeInfo* info) {
    if (!p) return nullptr;
    if (!p->compound) return p->colliders.empty() ? nullptr : p->colliders[0];
    return colliderAt(p, info ? info->m_triangleIndex : -1);
}

struct RayClosest final : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 normal, from, to;
    explicit RayClosest(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(proxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = hitCollider(proxyOf(r.m_collisionObject), r.m_localShapeInfo);
        if (!filter.accepts(c) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// The objects whose broadphase bounds touch a box.
struct AabbCollect final : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*> out;
    bool process(const btBroadphaseProxy* p) override {
        out.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};

// Every ray the physics casts goes through here: boxes are hit exactly, other shapes as Bullet casts them.
void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result);
// The same ray against objects already gathered from the broadphase (aabbTest), for rays that share a
// small region: a car's wheels ask the broadphase once between them.
void rayTest(const std::vector<btCollisionObject*>& candidates, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result);

// The world's wheel colliders in creation order; their suspension and tyre forces go on the bodies before
// each Bullet step.
struct PhysicsWorld::Wheels {
    std::vector<WheelCollider*> list;
    void add(WheelCollider& w);
    void remove(WheelCollider& w);
    void step(btCollisionWorld& world, const std::vector<Rigidbody*>& bodies, float dt);
};

}  // namespace platform
