// The helicopter's flight: lift, relative forces and a smoothed yaw on a body that stays level, capped
// horizontal speed, a glide to rest, and a visible model that tilts with the movement. The rotor spinner and
// the gun's projectile live here too, beside the flight they belong to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace platform {
class Animator;
class AudioSource;
class Rigidbody;
}  // namespace platform

namespace game {

// The held direction letters: W forward, S backward, A left, D right, I climb, K sink, J/L turn.
struct HeliKeys {
    bool W = false, S = false, A = false, D = false, I = false, J = false, K = false, L = false;
};

class HeliMovementScript : public platform::Component {
  public:
    int maxForwardSpeed = 10;
    int maxSidewaySpeed = 5;
    float slowDownTime = 0.95f;
    float forceUpHover = 450;
    float forceDownHover = -200;
    float sideMovementAmount = 300;
    float movementForwardSpeed = 500;
    float rotationAmount = 2.5f;
    float tiltMovementSpeed = 0.1f;
    float tiltNoMovementSpeed = 0.3f;
    std::string left_analog_x = "Horizontal", left_analog_y = "Vertical", right_analog_x = "Horizontal_Right";
    int downButton = 343, upButton = 344;
    bool mobile_turned_on = false;
    bool joystick_turned_on = false;  // the analog ramps and yaw follow the joystick axes instead
    platform::Ref<platform::Transform> heliObject;
    platform::Ref<platform::Animator> animatedGameObject;
    bool idle = true;

    float velocity = 0;
    float upForce = 0;
    float wantedYRotation = 0, currentYRotation = 0, rotationYVelocity = 0;
    float tiltAmountForward = 0, tiltVelocityForward = 0;
    float tiltAmountSideways = 0, tiltVelocitySideways = 0;
    platform::Vec3 velocityToSmoothDampToZero{0};
    float Vertical_W = 0, Vertical_S = 0, Horizontal_A = 0, Horizontal_D = 0;
    // What this step flies by, and the panel's held buttons copied into it each step.
    bool W = false, S = false, A = false, D = false, I = false, J = false, K = false, L = false;
    bool symW = false, symS = false, symA = false, symD = false, symI = false, symJ = false, symK = false,
         symL = false;

    // The gun: projectile template, muzzle, firing.
    platform::Ref<platform::SceneObject> gndak;
    platform::Ref<platform::Transform> kord;
    bool ind = false;

    static constexpr float kHover =
        98;  // a touch under the flown weight (10 kg): the helicopter sinks slowly
    static constexpr float kShotPeriod = 0.4f;
    static constexpr float kShotForce = 300;
    static constexpr float kShotLife = 3;

    // The lift for the held letters; `idle` tells whether the helicopter hovers without input.
    float lift(const HeliKeys& k, bool& hovering) const;

    void awake() override;
    void fixedUpdate() override;

    void HeliGo(std::string sym) { setSym(sym, true); }
    void HeliStop(std::string sym) { setSym(sym, false); }
    void Haytnvi();
    void Hangist();
    void Krak();

    static void describe(platform::TypeBuilder<HeliMovementScript>& b);

  private:
    void setSym(const std::string& sym, bool held);
    HeliKeys held() const { return {W, S, A, D, I, J, K, L}; }
    platform::Rigidbody* ourHeli = nullptr;
    platform::AudioSource* heliSound = nullptr;
};

// Spins the main and tail rotor blades, faster while the player steers.
class ElisaScript : public platform::Component {
  public:
    std::vector<platform::Ref<platform::Transform>> elisa;
    std::vector<platform::Ref<platform::Transform>> back_elisa;
    float currentYRotation = 0;
    float rotationSpeed = 1000;
    float idleRotationSpeed = 1000;
    float movingRotationSpeed = 2000;
    float elisaAngle = 0;
    bool spinDifference = true;

    void update() override;
    static void describe(platform::TypeBuilder<ElisaScript>& b);
};

// A gun's projectile: any hit reports to the scene's helicopter and ends the projectile.
class Explosion : public platform::Component {
  public:
    // Where hits go: the scene's helicopter sets it (it lives above this domain) and clears it on leaving
    // the scene. `checkpoint` is true for a hit on an object tagged "checkpoint".
    static std::function<void(platform::Transform& at, bool checkpoint)> onHit;

    void onCollisionEnter(const platform::Collision& c) override;
    static void describe(platform::TypeBuilder<Explosion>&) {}
};

}  // namespace game
