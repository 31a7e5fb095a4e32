// Inside the physics folder only: the Bullet object behind colliders and bodies, and value conversions.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "platform/physics/collider.h"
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
    int freshSteps = 0;  // static geometry is checked every step while this counts down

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

}  // namespace platform
