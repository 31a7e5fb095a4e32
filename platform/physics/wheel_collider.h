// A wheel of our own: a ray-cast suspension (spring and damper over a travel) and slip-based tyre forces from
// forward and sideways friction curves, with motor and brake torque turning the wheel's own spin.
#pragma once

#include "platform/physics/collider.h"

namespace platform {

// Grip as a function of slip speed (m/s): rises to the extremum, runs to the asymptote, stays there.
// Values are multiples of the wheel's load, scaled by stiffness; a tyre never grips beyond
// WheelCollider::gripLimit times its load, so large values just mean "as much as the tyre can".
struct WheelFrictionCurve {
    float extremumSlip = 1.0f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 4.0f;
    float asymptoteValue = 0.8f;
    float stiffness = 1.0f;

    float evaluate(float slip) const;
    template <class B>
    static void describe(B& b) {
        b.field("extremumSlip", &WheelFrictionCurve::extremumSlip)
            .field("extremumValue", &WheelFrictionCurve::extremumValue)
            .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
            .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
            .field("stiffness", &WheelFrictionCurve::stiffness);
    }
};

struct WheelHit {
    Vec3 point{0};
    Vec3 normal{0};
    Vec3 forwardDir{0};
    Vec3 sidewaysDir{0};
    float force = 0;         // suspension load, N
    float forwardSlip = 0;   // tyre surface speed minus ground speed along the wheel, m/s
    float sidewaysSlip = 0;  // ground speed across the wheel, m/s
    Collider* collider = nullptr;
};

// The wheel's object marks the top of the suspension; the wheel hangs `suspensionDistance` below it at full
// extension. Its rigid body is the nearest one above it.
class WheelCollider : public Collider {
  public:
    float radius = 0.4f;
    float mass = 20;
    float suspensionDistance = 0.3f;
    float spring = 30000;
    float damper = 2500;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.5f, 1.0f, 3.0f, 0.8f, 1.0f};
    float motorTorque = 0;   // N m, positive drives forward
    float brakeTorque = 0;   // N m
    float steerAngle = 0;    // degrees about the wheel's up, positive turns right
    float gripLimit = 1.2f;  // most grip as a multiple of load, forward and sideways combined
    static void describe(TypeBuilder<WheelCollider>& b);

    float rpm() const { return spin_ * 60.0f / (2 * kPi); }
    void setRpm(float rpm) { spin_ = rpm * 2 * kPi / 60.0f; }
    bool isGrounded() const { return grounded_; }
    // False off the ground, and once what the wheel stood on is destroyed (until the next step finds ground).
    bool getGroundHit(WheelHit& hit) const;
    // Centre and rotation of the wheel for its visual: suspension, steering and spin applied.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    // Suspension compression in metres, 0 at full extension.
    float compression() const { return compression_; }
    Bounds wheelBounds() const;

  protected:
    friend class PhysicsWorld;
    btCollisionShape* makeShape(const Vec3&) const override { return nullptr; }
    bool isWheel() const override { return true; }

  private:
    float spin_ = 0;      // rad/s
    float rotation_ = 0;  // spin angle, degrees
    float compression_ = 0;
    float hitDistance_ = 0;
    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> ground_;  // hit_.collider, emptied when it is destroyed between steps
};

}  // namespace platform
