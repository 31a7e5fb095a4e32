// The horse riding kit: HorseController walks, trots, gallops, turns, jumps, swims in water volumes and falls
// on its rigid body from named axes and virtual buttons; HorseRider mounts the horse in its mount zone and
// dismounts on the same virtual button, parenting the rider to the saddle and parking its body.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"

namespace platform {

class HorseRider;

enum class HorseGait { Idle, Walk, Trot, Gallop, Swim };

class HorseController final : public Component {
  public:
    // True while the horse gets no movement input (both axes exactly zero) and is not swimming. One flag for
    // the process: the ridden horse writes it every frame, or every horse while nobody rides.
    static bool stop;

    // Movement axes: the project's keyboard axes and the on-screen joystick's virtual axes; the stronger
    // wins.
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    std::string horizontalJoystick = "HorizontalJoystick";
    std::string verticalJoystick = "VerticalJoystick";
    // Virtual buttons (also the project's buttons of the same name). A gait button counts in every frame it
    // is down or held; shift is a held gallop.
    std::string walkButton = "Walk";
    std::string trotButton = "Trot";
    std::string gallopButton = "Gallop";
    std::string jumpButton = "Jump";
    std::string shiftButton = "Shift";
    std::string attackButton = "Attack";
    HorseGait defaultGait = HorseGait::Trot;

    float walkSpeed = 1.8f;  // metres per second at full input
    float trotSpeed = 4.5f;
    float gallopSpeed = 10;
    float backwardSpeed = 1.2f;
    float swimSpeed = 2.5f;
    float turnSpeed = 100;   // degrees per second at full input
    float acceleration = 6;  // metres per second squared on the ground and in water
    float jumpSpeed = 5;     // upward speed at take-off
    float swimDepth = 1.2f;  // how far the horse's origin floats below the water's surface
    int waterLayer = 4;      // water volumes: triggers on this layer or tagged "Water"

    Ref<SceneObject> saddle;           // where the rider sits (this object when empty)
    Ref<Collider> mountZone;           // a trigger; a rider inside it may mount
    Vec3 dismountOffset{-1.2f, 0, 0};  // where the rider is put down, in the horse's axes
    Ref<Animator> animator;            // the horse's own; found on the object or below when empty

    // Where a rider's movement comes from (x right, y forward), set by the game so the horse reads the same
    // control mode as every other reader. Unset, or without an answer (a scene with no hub), the axes above
    // are read, the stronger of the two.
    static std::function<std::optional<Vec2>()> moveInput;

    // Published every frame.
    HorseGait gait = HorseGait::Idle;
    bool in_water = false;
    bool grounded = false;
    bool falling = false;
    Ref<Animator> riderAnimator;  // the mounted rider's; empty when nobody rides

    static void describe(TypeBuilder<HorseController>& t);
    static void resetStatics();

    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onDisable() override;
    void onDestroy() override;

    // For UI buttons: press and release a named virtual button, or both in one frame.
    void PressButton(std::string name);
    void ReleaseButton(std::string name);
    void TapButton(std::string name);

    HorseRider* rider() const { return rider_.get(); }
    Vec2 movementInput() const { return {h_, v_}; }
    // The speed along the horse's forward, metres per second.
    float forwardSpeed() const;
    float waterSurface() const;

  private:
    friend class HorseRider;
    void setRider(HorseRider* r);
    bool isWater(const Collider& c) const;
    bool isOwn(const SceneObject& o) const;
    void checkGround();
    void animate();

    Ref<Rigidbody> body_;
    Ref<HorseRider> rider_;
    std::vector<Ref<Collider>> waters_;
    float h_ = 0, v_ = 0;
    float targetSpeed_ = 0;
    Vec3 lastPlanar_{0};
    bool jumpWanted_ = false;
    bool attackWanted_ = false;
    bool jumped_ = false;
    bool bodyGravity_ = true;
};

class HorseRider final : public Component {
  public:
    std::string mountButton = "Mount";
    Ref<Animator> animator;  // the rider's; found on the object or below when empty
    float mountTime = 0.5f;  // seconds to settle into the saddle
    // Switched off while mounted (the walking controls, for instance) and back on after.
    std::vector<Ref<Component>> disableWhileMounted;

    // Published.
    bool mounted = false;
    Ref<HorseController> horse;  // the horse ridden

    static void describe(TypeBuilder<HorseRider>& t);
    void awake() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onDestroy() override;

    // The horse whose mount zone the rider stands in, if any.
    HorseController* horseInReach() const;
    bool mount(HorseController& h);
    // Refused (false) while the horse swims or is in the air.
    bool dismount();

  private:
    friend class HorseController;
    void release(bool restore);
    std::vector<Ref<Collider>> zones_;
    struct Parked {
        Ref<Component> component;
        bool enabled;
    };
    std::vector<Parked> parked_;
    float settle_ = 0;  // seconds left settling into the saddle
    Vec3 settleFrom_{0};
    Quat settleFromRot_ = kIdentity;
};

}  // namespace platform
