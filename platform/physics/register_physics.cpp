/*
 * Makes the physics components reachable by name. The describe functions hand a builder the member
 * pointers, accessor pairs and actions of each type, while registerPhysicsTypes defines the enum
 * name tables and then enters the types in the single shared Registry. TriggerEvents is registered
 * here too, but its describe function sits beside its class.
 */
#include "platform/physics/register_physics.h"

#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/trigger_events.h"

namespace platform {

// Plain settings are bound straight to public data members. The two velocities go through getter
// and setter lambdas instead, because the body exposes them only as functions and keeps its own
// stored copies private.
void Rigidbody::describe(TypeBuilder<Rigidbody>& b) {
    b.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .field("centerOfMass", &Rigidbody::centerOfMass)
        .property<Vec3>(
            "velocity", [](const Rigidbody& rb) { return rb.velocity(); },
            [](Rigidbody& rb, Vec3 v) { rb.setVelocity(v); })
        .property<Vec3>(
            "angularVelocity", [](const Rigidbody& rb) { return rb.angularVelocity(); },
            [](Rigidbody& rb, Vec3 v) { rb.setAngularVelocity(v); })
        .action("WakeUp", &Rigidbody::wakeUp)
        .action("Sleep", &Rigidbody::sleep);
}

// The collider types below list just their own members, so center and isTrigger appear here and
// nowhere else in these functions.
void Collider::describe(TypeBuilder<Collider>& b) {
    b.field("center", &Collider::center).field("isTrigger", &Collider::isTrigger);
}
void BoxCollider::describe(TypeBuilder<BoxCollider>& b) { b.field("size", &BoxCollider::size); }
void SphereCollider::describe(TypeBuilder<SphereCollider>& b) { b.field("radius", &SphereCollider::radius); }
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& b) {
    b.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}
void MeshCollider::describe(TypeBuilder<MeshCollider>& b) { b.field("shape", &MeshCollider::shape); }

// The wheel stores its spin in radians per second, so rpm is a property that converts both ways:
// writing 60 stores about 6.28.
void WheelCollider::describe(TypeBuilder<WheelCollider>& b) {
    b.field("radius", &WheelCollider::radius)
        .field("mass", &WheelCollider::mass)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("spring", &WheelCollider::spring)
        .field("damper", &WheelCollider::damper)
        .field("forwardFriction", &WheelCollider::forwardFriction)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle)
        .field("gripLimit", &WheelCollider::gripLimit)
        .property<float>(
            "rpm", [](const WheelCollider& w) { return w.rpm(); },
            [](WheelCollider& w, float v) { w.setRpm(v); });
}

// The numbers must follow the declaration order of RigidbodyConstraint, where None is 0 and
// FreezeAll is 9. An enumerator inserted in the middle shifts those after it, and this table has
// to shift with them.
void registerPhysicsTypes() {
    defineEnum<RigidbodyConstraint>({{"None", 0},
                                     {"FreezePositionX", 1},
                                     {"FreezePositionY", 2},
                                     {"FreezePositionZ", 3},
                                     {"FreezeRotationX", 4},
                                     {"FreezeRotationY", 5},
                                     {"FreezeRotationZ", 6},
                                     {"FreezePosition", 7},
                                     {"FreezeRotation", 8},
                                     {"FreezeAll", 9}});
    defineEnum<BuiltinShape>({{"None", 0},
                              {"Cube", 1},
                              {"Sphere", 2},
                              {"Capsule", 3},
                              {"Cylinder", 4},
                              {"Plane", 5},
                              {"Quad", 6}});
    Registry& r = Registry::instance();
    // Scene files refer to components by these strings, so renaming one breaks the scenes that
    // carry the old name. Where there is a second template argument, it is the base class.
    r.add<Rigidbody>("Rigidbody");
    r.add<Collider>("Collider");
    r.add<BoxCollider, Collider>("BoxCollider");
    r.add<SphereCollider, Collider>("SphereCollider");
    r.add<CapsuleCollider, Collider>("CapsuleCollider");
    r.add<MeshCollider, Collider>("MeshCollider");
    r.add<WheelCollider, Collider>("WheelCollider");
    r.add<TriggerEvents>("TriggerEvents");
}

}  // namespace platform
