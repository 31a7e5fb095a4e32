// The wheel-collider drive models: `VehicleControl` for cars (and the ship), `BikeControl` for motorbikes.
// Engine speed, automatic gearbox, torque curve, speed limits, hand brake and the boost reserve, per physics
// step.
#pragma once

#include <array>
#include <vector>

#include "game/vehicles/wheel_effects.h"
#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace platform {
class AudioSource;
class Light;
class ParticleEffect;
class Rigidbody;
class Transform;
class WheelCollider;
struct Collision;
}  // namespace platform

namespace game {

class AIVehicle;

// The settings both drive models share; each model's record names them as the vehicle templates do.
struct DriveSetting {
    float springs = 25000;
    float dampers = 1500;
    float power = 120;  // carPower / bikePower
    float shiftPower = 150;
    float brakePower = 8000;
    platform::Vec3 shiftCentre{0, -0.8f, 0};
    float maxSteerAngle = 25;
    float shiftDownRPM = 1500;
    float shiftUpRPM = 2500;
    float idleRPM = 500;
    float stiffness = 2;
    bool automaticGear = true;
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // gear 0 is reverse
    float LimitBackwardSpeed = 60;
    float LimitForwardSpeed = 220;
    std::vector<GroundKind> hitGround;
};

struct CarSetting : DriveSetting {
    platform::Ref<platform::Transform> carSteer;  // the steering-wheel model
    static void describe(platform::RecordBuilder<CarSetting>& b);
};

struct BikeSetting : DriveSetting {
    platform::Ref<platform::Transform> MainBody;
    platform::Ref<platform::Transform> bikeSteer;
    float maxWheelie = 40;
    float speedWheelie = 30;
    float slipBrake = 3;
    float maxTurn = 1.5f;
    BikeSetting() {
        springs = 35000;
        dampers = 4000;
        maxSteerAngle = 30;
        shiftUpRPM = 4000;
        idleRPM = 700;
        stiffness = 1;
    }
    static void describe(platform::RecordBuilder<BikeSetting>& b);
};

// Radius, mass and suspension travel of the generated wheel colliders.
struct WheelSetting {
    float Radius = 0.4f;
    float Weight = 20;
    float Distance = 0.2f;
    static void describe(platform::RecordBuilder<WheelSetting>& b);
};

struct ConnectWheel {
    bool frontWheelDrive = false;
    platform::Ref<platform::Transform> frontRight, frontLeft;
    bool backWheelDrive = true;
    platform::Ref<platform::Transform> backRight, backLeft;
    static void describe(platform::RecordBuilder<ConnectWheel>& b);
};

struct CarWheels {
    ConnectWheel wheels;
    WheelSetting setting;
    static void describe(platform::RecordBuilder<CarWheels>& b);
};

struct BikeWheels {
    platform::Ref<platform::Transform> wheelFront, wheelBack, AxleFront, AxleBack;
    WheelSetting setting;
    static void describe(platform::RecordBuilder<BikeWheels>& b);
};

struct CarSounds {
    platform::Ref<platform::AudioSource> IdleEngine, crash, horn, nitro, closeDoor, openDoor;
    static void describe(platform::RecordBuilder<CarSounds>& b);
};

struct CarLights {
    std::vector<platform::Ref<platform::Light>> brakeLights, reverseLights;
    static void describe(platform::RecordBuilder<CarLights>& b);
};

struct CarParticles {
    platform::Ref<platform::SceneObject> brakeParticlePerfab;  // copied to each wheel: its smoke or dust
    platform::Ref<platform::ParticleEffect> shiftParticle1, shiftParticle2;  // the boost's exhaust
    static void describe(platform::RecordBuilder<CarParticles>& b);
};

// One wheel: its visual, its generated collider, and whether it steers and drives.
struct WheelComponent {
    platform::Ref<platform::Transform> wheel;
    platform::Ref<platform::WheelCollider> collider;
    platform::Vec3 startPos{0};
    float rotation = 0;   // spin angle, degrees
    float rotation2 = 0;  // displayed steer angle, degrees
    float maxSteer = 0;
    bool drive = false;
    float pos_y = 0;
    bool braking = false;  // this step's brakes hold the wheel; the engine does not fight them
    platform::Ref<WheelSkidmarks> skidmarks;
    int ground = -1;    // this step's kind of ground in the setting's hitGround, -1 off the ground or unknown
    bool skid = false;  // sliding over that ground this step
};

// The shared step of both models; the two components differ in their wheels, settings and bike upright.
class DriveModel : public platform::Component {
  public:
    // Run-time state, by the names the dashboard, cameras and scripts read.
    platform::Ref<AIVehicle> AIVScript;
    float steer = 0;
    float accel = 0;
    bool brake = false;
    bool shift = false;
    bool shifmotor = true;
    float curTorque = 100;
    float powerShift = 100;
    float torque = 100;
    float speed = 0;
    float lastSpeed = -10;
    bool shifting = false;  // the boost runs this step
    bool carOff = true;
    std::array<float, 22> efficiencyTable{0.6f,  0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f,  1.0f,
                                          1.0f,  0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                          0.36f, 0.33f, 0.3f, 0.2f,  0.1f, 0.05f};
    float efficiencyTableStep = 250;
    float Pitch = 0, PitchDelay = 0, shiftTime = 0, shiftDelay = 0;
    int currentGear = 1;
    bool NeutralGear = true;
    float motorRPM = 0, wantedRPM = 0, w_rotate = 0, slip = 0, slip2 = 0;
    bool Backward = false;
    platform::Vec3 steerCurAngle{0};
    platform::Ref<platform::Rigidbody> myRigidbody;
    std::vector<WheelComponent> wheels;
    bool nitro_fx = false;
    std::vector<platform::Ref<platform::ParticleEffect>> Particle;  // one wheel effect per wheel
    CarSounds carSounds;
    CarLights carLights;
    CarParticles carParticles;

    static constexpr float kSpeedScale = 2.7f;  // body speed (m/s) to the dashboard's unit
    static constexpr float kDownForce = 5000;
    static constexpr float kMaxRPM = 5500;
    // A friction stiffness divides by the tyres' slip; slip starts at 0.
    static constexpr float kMinSlip = 0.01f;
    static constexpr float kLampOn = 8;        // a lit lamp's intensity; lamps move 0.5 a step toward it or 0
    static constexpr float kRollingSound = 5;  // speed from which a ground's rolling sound plays

    void fixedUpdate() override;
    void update() override;
    void onCollisionEnter(const platform::Collision& c) override;

    // The boost as it stands: running this update, the reserve draining (true) or recharging.
    bool boosting() const;

  protected:
    virtual DriveSetting& setting() = 0;
    virtual WheelSetting& wheelSetting() = 0;
    virtual platform::Transform* steeringModel() = 0;
    // Bikes read no input while crashed in keyboard mode; cars always read.
    virtual bool takesInput() const { return true; }
    virtual void afterStep() {}
    // Builds the wheel records and their colliders (once, when created).
    void buildWheels(const std::vector<std::pair<platform::Ref<platform::Transform>, bool>>& wheelVisuals,
                     int steeringCount);
    void playCrash(const platform::Collision& c);

  private:
    void takeInput(bool anyDrive);
    void gearbox(const DriveSetting& s);
    void shiftUp();
    void shiftDown();
    void wheelPass(WheelComponent& w, const DriveSetting& s, float dt);
    void motorPass(WheelComponent& w, const DriveSetting& s);
    void lights();
    void wheelGround(WheelComponent& w, platform::ParticleEffect* effect, const DriveSetting& s);
    void groundSounds(const DriveSetting& s);
    void engineSounds();
    float boostBlend_ = 0;  // the nitro sound's fade, 0..1
};

class VehicleControl : public DriveModel {
  public:
    CarSetting carSetting;
    CarWheels carWheels;

    void awake() override;
    void onCollisionEnter(const platform::Collision& c) override;
    void onCollisionStay(const platform::Collision& c) override;
    static void describe(platform::TypeBuilder<VehicleControl>& b);

  protected:
    DriveSetting& setting() override { return carSetting; }
    WheelSetting& wheelSetting() override { return carWheels.setting; }
    platform::Transform* steeringModel() override;
};

class BikeControl : public DriveModel {
  public:
    BikeSetting bikeSetting;
    BikeWheels bikeWheels;
    bool crash = false;  // nothing in the game sets it
    bool grounded = true;
    float Wheelie = 0;
    float MotorRotation = 0;
    float flipRotate = 0;

    void awake() override;
    void update() override;
    static void describe(platform::TypeBuilder<BikeControl>& b);

  protected:
    DriveSetting& setting() override { return bikeSetting; }
    WheelSetting& wheelSetting() override { return bikeWheels.setting; }
    platform::Transform* steeringModel() override;
    bool takesInput() const override;
    void afterStep() override;
};

}  // namespace game
