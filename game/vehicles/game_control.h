// The driving input hub: the on-screen controls leave their state here, and every driver, walker, rider and
// camera asks it where its input comes from; it also holds the licence rule and the get-in/get-out cooldown.
#pragma once

#include <optional>

#include "game/model/fact_field.h"
#include "game/model/vehicle_input.h"
#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace game {

class VehicleCamera;

enum class ControlMode { simple = 1, touch = 2 };

// Readers' contract. Nobody outside this file switches on the control mode: each reader calls the one
// function below that answers "what is my input now", and the answer already comes from the right source.
//   - Car and bike drive models, every physics step while player-driven: driveInput().
//       simple: axis "Vertical", steering toward axis "Horizontal" by 0.1 a step, button "Jump" held, a shift
//       key held. touch: accelFwd, or accelBack while accelFwd is 0; steering toward steerAmount by 0.07 a
//       step; brake; shift. While no pedal or steering button is held the desktop's keys drive in touch mode
//       too, as they walk.
//   - Vehicle entry: entryRequest(). simple: a fresh press of the F key asks both to get in and to get out
//     (held, it would seat and unseat in one frame). touch: driving true asks to get in, false to get out;
//     the desktop's F key presses the get-in button while it shows and the get-out one while seated.
//     The get-in button itself is the hub's getInVehicle.
//   - Walking character and the horse: moveInput() (x right, y forward). simple: axes "Horizontal" and
//     "Vertical". touch: joystick axes "HorizontalJoystick" and "VerticalJoystick".
//     The walking character also calls takeJump() once a frame. simple: button "Jump" pressed this frame.
//     touch: takes jump and clears it (or the button "Jump" pressed this frame). The project binds the
//     walking keys to the joystick axes too, so the keyboard walks in touch mode as well.
//   - City camera rigs: lookInput(). simple: axes "Mouse X" and "Mouse Y". touch: "Camera X" and "Camera Y".
// Once the hub's EndDriving() is called, driveInput() holds nothing for the rest of the scene: no pedal,
// steering back to the centre, no brake or boost, whatever the keys or the on-screen controls do.
// With no hub in the scene, or a mode that is neither 1 nor 2, every call answers nothing (std::nullopt,
// false, or a request with neither flag): the reader takes no new input and keeps its previous values. A car
// or bike that is empty, or driven by the traffic AI, does not ask at all.
struct DriveInput {
    float accel = 0;        // -1..1; negative reverses
    float steerTarget = 0;  // where steering heads this step
    float steerStep = 0;    // how far steering may move toward it per physics step
    bool brake = false;     // hand brake held
    bool shift = false;     // boost held

    // The reader's steering after this step, from its steering before it.
    float steer(float current) const { return platform::moveTowards(current, steerTarget, steerStep); }
};

struct EntryRequest {
    bool getIn = false;   // start getting in (while standing in a handle trigger)
    bool getOut = false;  // start getting out (while seated)
};

class GameControl : public platform::Component {
  public:
    // Shared across the whole run; the touch buttons write them, the readers above read them.
    static platform::Ref<GameControl> manager;
    static float accelFwd;
    static float accelBack;
    static float steerAmount;
    static bool shift;
    static bool brake;
    static bool driving;  // standing request: true = be in a vehicle
    static bool jump;     // one-shot; cleared by whoever takes it (takeJump)

    static constexpr float kCooldown = 3;
    static constexpr float kTestpanelTime = 2;
    // Steering speed limits per physics step, keyboard and touch.
    static constexpr float kSimpleSteerStep = 0.1f;
    static constexpr float kTouchSteerStep = 0.07f;

    FactField testdriving{Key::testdriving};  // the licence, a view of the model
    platform::Ref<platform::SceneObject> testpanel;
    ControlMode controlMode = ControlMode::simple;
    platform::Ref<platform::SceneObject> getInVehicle;
    platform::Ref<platform::SceneObject> getOutVehicle;
    // The on-screen walking joystick, off the screen while the player rides something it does not steer.
    platform::Ref<platform::SceneObject> walkJoystick;
    // The chase camera the camera-switch button advances, from the traffic manager on start.
    platform::Ref<VehicleCamera> vehicleCamera;
    float drivingTimer = 0;

    void awake() override;
    void start() override;
    void update() override;

    void VehicleAccelForward(float amount) { accelFwd = amount; }
    void VehicleAccelBack(float amount) { accelBack = amount; }
    void VehicleSteer(float amount) { steerAmount = amount; }
    void VehicleHandBrake(bool HBrakeing) { brake = HBrakeing; }
    void VehicleShift(bool Shifting) { shift = Shifting; }
    void GetInVehicle();
    void GetOutVehicle();
    void GetInVehicle2();
    void GetOutVehicle2();
    void Jumping() { jump = true; }
    // Ends the player's driving for good in this scene: the car rolls out whatever is still held.
    void EndDriving();
    void CameraSwitch();
    void Testpaneloff();

    // --- the readers' entry points (see the table above)
    // The scene hub's mode as an int: 1, 2, or 0 when there is no hub.
    static int mode();
    static std::optional<DriveInput> driveInput();
    // The player's vehicle's input for this physics step, from driveInput(); false, and `in` left as it was,
    // when there is no input to take.
    static bool writePlayerInput(VehicleInput& in);
    static EntryRequest entryRequest();
    static std::optional<platform::Vec2> moveInput();  // (x right, y forward)
    static bool takeJump();
    static std::optional<platform::Vec2> lookInput();
    // Shows or hides the scene hub's walking joystick: the helicopter, the balloon and a vehicle's seat hide
    // it, the horse keeps it (its rider steers with it).
    static void showWalkJoystick(bool on);

    static void describe(platform::TypeBuilder<GameControl>& t);
    static void resetStatics();

  private:
    void placeWalkJoystick();
    bool walkJoystickWanted_ = true;
    bool drivingEnded_ = false;
};

}  // namespace game
