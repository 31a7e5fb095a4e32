// A simulated body: mass, damping, gravity, kinematic switch, axis constraints, velocities and forces.
// Colliders on its object and on descendants (up to the next body) form its shape.
#pragma once

#include <vector>

#include "platform/core/scene_object.h"
#include "platform/math/math.h"

namespace platform {

struct PhysicsProxy;
class PhysicsWorld;
template <class T>
class TypeBuilder;

enum class RigidbodyConstraint {
    None,
    FreezePositionX,
    FreezePositionY,
    FreezePositionZ,
    FreezeRotationX,
    FreezeRotationY,
    FreezeRotationZ,
    FreezePosition,
    FreezeRotation,
    FreezeAll
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
  public:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    std::vector<RigidbodyConstraint> constraints;
    Vec3 centerOfMass{0};  // in the object's axes, from its origin
    static void describe(TypeBuilder<Rigidbody>& b);

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const Vec3& w);
    Vec3 worldCenterOfMass() const;
    Vec3 pointVelocity(const Vec3& worldPoint) const;
    // The body's pose as simulated (the Transform gets it after each step).
    Vec3 position() const;
    Quat rotation() const;

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    // Kinematic bodies travel there during the next step, pushing what is in the way; dynamic ones jump
    // there.
    void movePosition(const Vec3& worldPosition);
    void moveRotation(const Quat& worldRotation);

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    // Linear and angular factor bits: x, y, z position then rotation; 1 = free.
    uint8_t freeAxes() const;

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsWorld;
    PhysicsProxy* proxy_ = nullptr;
    Vec3 pendingVelocity_{0}, pendingAngular_{0};
    Vec3 force_{0}, torque_{0};  // continuous forces for the next step
    bool hasMove_ = false, hasMoveRot_ = false;
    Vec3 movePos_{0};
    Quat moveRot_ = kIdentity;
};

}  // namespace platform
