/*
 * Turns keys, pedals and on-screen buttons into one set of answers that vehicles and the walker
 * can poll. Button handlers and the exam write to the shared static fields and to the hub
 * registered in `manager`; the static readers `driveInput`, `entryRequest`, `moveInput`,
 * `takeJump` and `lookInput` choose their source by `mode()`. Mode 1 reads keys and mouse, mode 2
 * touch values with keys as a fallback for driving and jumping, and mode 0 gives no input. `awake`
 * has to run before the readers return anything, since without a hub the mode is 0.
 */
#include "game/vehicles/game_control.h"

#include "game/police/ai_vehicle.h"
#include "game/vehicles/vehicle_camera.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace game {

platform::Ref<GameControl> GameControl::manager;
float GameControl::accelFwd = 0;
float GameControl::accelBack = 0;
float GameControl::steerAmount = 0;
bool GameControl::shift = false;
bool GameControl::brake = false;
bool GameControl::driving = false;
bool GameControl::jump = false;

void GameControl::awake() { manager = this; }

void GameControl::start() {
    // `driving` is static and outlives the hub, so a value left from an earlier scene would
    // request entry at once in touch mode.
    driving = false;
    model().reload();
    // Without a traffic manager or its camera, `vehicleCamera` keeps the value it already had.
    if (AIContoller* traffic = AIContoller::manager.get(); traffic && traffic->vehicleCamera)
        vehicleCamera = traffic->vehicleCamera->getComponent<VehicleCamera>();
}

void GameControl::update() {
    placeWalkJoystick();
    // `moveTowards` stops exactly at 0 instead of overshooting, which is what lets the get-in and
    // get-out methods compare the timer with `== 0`.
    drivingTimer = platform::moveTowards(drivingTimer, 0, platform::engine().time().deltaTime);
    // The desktop's F key is a finger on the get-in button while it shows, and on get-out while seated.
    if (mode() == 2 && platform::input().getKeyDown("f")) {
        if (driving)
            GetOutVehicle();
        else if (getInVehicle && getInVehicle->activeInHierarchy())
            GetInVehicle();
    }
}

void GameControl::GetInVehicle() {
    // The licence check comes first: an unlicensed player sees the panel even during the cooldown,
    // while a licensed one pressing too early gets no response.
    if (testdriving == 1) {
        if (drivingTimer == 0) {
            driving = true;
            drivingTimer = kCooldown;
        }
        return;
    }
    if (testpanel) testpanel->setActive(true);
    // Scheduled by name, so the string has to stay in step with the method and its entry in
    // `describe`.
    invoke("Testpaneloff", kTestpanelTime);
}

// Shares one timer with `GetInVehicle`, so a press right after getting in is ignored until the
// cooldown has run out.
void GameControl::GetOutVehicle() {
    if (drivingTimer != 0) return;
    driving = false;
    drivingTimer = kCooldown;
}

// Skips the licence check and starts no cooldown, but still waits for one that is running.
void GameControl::GetInVehicle2() {
    if (drivingTimer == 0) driving = true;
}

void GameControl::GetOutVehicle2() {
    if (drivingTimer == 0) driving = false;
}

// Zeroing the pedals is not enough, because keys are read afresh on each call; the flag makes
// `driveInput` ignore them too. `driving` stays as it was, so this does not request getting out.
void GameControl::EndDriving() {
    accelFwd = accelBack = steerAmount = 0;
    drivingEnded_ = true;
}

void GameControl::CameraSwitch() {
    if (vehicleCamera) vehicleCamera->nextView();
}

void GameControl::Testpaneloff() {
    if (testpanel) testpanel->setActive(false);
}

int GameControl::mode() {
    if (!manager) return 0;
    int m = static_cast<int>(manager->controlMode);
    // Any value other than 1 or 2 becomes 0, so the readers' default branches also cover a bad
    // setting.
    return m == 1 || m == 2 ? m : 0;
}

std::optional<DriveInput> GameControl::driveInput() {
    // A non-zero mode implies that `manager` is set, so the order of this test guards the
    // dereference. The result is an idle input rather than `nullopt`, so `writePlayerInput` still
    // overwrites the vehicle's last pedal values.
    if (mode() != 0 && manager->drivingEnded_) {
        DriveInput idle;
        idle.steerStep = mode() == 1 ? kSimpleSteerStep : kTouchSteerStep;
        return idle;
    }
    switch (mode()) {
        case 1: {
            platform::Input& in = platform::input();
            DriveInput d;
            d.accel = in.getAxis("Vertical");
            d.steerTarget = in.getAxis("Horizontal");
            d.steerStep = kSimpleSteerStep;
            d.brake = in.getButton("Jump");
            d.shift = in.getKey("left shift") || in.getKey("right shift");
            return d;
        }
        case 2: {
            platform::Input& in = platform::input();
            DriveInput d;
            // The forward pedal wins over the back one, and the axis counts only when both are 0:
            // with `accelFwd` 0, `accelBack` -1 and the axis at 1, the result is -1.
            d.accel = accelFwd != 0 ? accelFwd : accelBack != 0 ? accelBack : in.getAxis("Vertical");
            d.steerTarget = steerAmount != 0 ? steerAmount : in.getAxis("Horizontal");
            d.steerStep = kTouchSteerStep;
            d.brake = brake || in.getButton("Jump");
            d.shift = shift || in.getKey("left shift") || in.getKey("right shift");
            return d;
        }
        default:
            return std::nullopt;
    }
}

bool GameControl::writePlayerInput(VehicleInput& in) {
    std::optional<DriveInput> d = driveInput();
    // On false `in` is left untouched, so the caller keeps whatever it held.
    if (!d) return false;
    in.accel = d->accel;
    // The vehicle's present steer goes in and the new one replaces it, so `in` must carry over
    // between calls.
    in.steer = d->steer(in.steer);
    in.brake = d->brake;
    in.shift = d->shift;
    return true;
}

EntryRequest GameControl::entryRequest() {
    switch (mode()) {
        case 1: {
            bool f = platform::input().getKeyDown("f");
            // One key serves both requests, so the caller has to pick by whether the player is
            // seated.
            return {f, f};
        }
        case 2:
            // Here the request is a lasting state, not a key press: exactly one of the two is true
            // on every call until `driving` changes.
            return {driving, !driving};
        default:
            return {};
    }
}

std::optional<platform::Vec2> GameControl::moveInput() {
    platform::Input& in = platform::input();
    switch (mode()) {
        case 1:
            return platform::Vec2{in.getAxis("Horizontal"), in.getAxis("Vertical")};
        case 2:
            return platform::Vec2{in.getAxis("HorizontalJoystick"), in.getAxis("VerticalJoystick")};
        default:
            return std::nullopt;
    }
}

bool GameControl::takeJump() {
    switch (mode()) {
        case 1:
            return platform::input().getButtonDown("Jump");
        case 2: {
            // The desktop's jump key works in touch mode too, as its walking keys do.
            bool taken = jump || platform::input().getButtonDown("Jump");
            // Reading uses up the press, so one tap gives one jump and a second caller in the same
            // frame gets false from the button.
            jump = false;
            return taken;
        }
        default:
            return false;
    }
}

std::optional<platform::Vec2> GameControl::lookInput() {
    platform::Input& in = platform::input();
    switch (mode()) {
        case 1:
            return platform::Vec2{in.getAxis("Mouse X"), in.getAxis("Mouse Y")};
        case 2:
            return platform::Vec2{in.getAxis("Camera X"), in.getAxis("Camera Y")};
        default:
            return std::nullopt;
    }
}

void GameControl::showWalkJoystick(bool on) {
    // Without a hub the wish is dropped, not stored for later.
    if (GameControl* hub = manager.get()) {
        hub->walkJoystickWanted_ = on;
        hub->placeWalkJoystick();
    }
}

void GameControl::placeWalkJoystick() {
    // Stopped game time is a screen over play (pause, wasted): the joystick would draw over it.
    const bool on = walkJoystickWanted_ && platform::engine().time().timeScale > 0;
    // Runs every frame from `update` because the time scale can change without a call to
    // `showWalkJoystick`; the comparison avoids needless `setActive` calls.
    if (walkJoystick && walkJoystick->activeSelf() != on) walkJoystick->setActive(on);
}

void GameControl::describe(platform::TypeBuilder<GameControl>& t) {
    platform::defineEnum<ControlMode>({{"simple", 1}, {"touch", 2}});
    // Registered through a getter and setter because the member is a wrapper read with `value()`,
    // not a plain int.
    t.property<int>(
        "testdriving", [](const GameControl& g) { return g.testdriving.value(); },
        [](GameControl& g, int v) { g.testdriving = v; });
    t.field("testpanel", &GameControl::testpanel)
        .field("controlMode", &GameControl::controlMode)
        .field("getInVehicle", &GameControl::getInVehicle)
        .field("getOutVehicle", &GameControl::getOutVehicle)
        .field("walkJoystick", &GameControl::walkJoystick)
        .field("vehicleCamera", &GameControl::vehicleCamera)
        .field("drivingTimer", &GameControl::drivingTimer);
    t.staticField("manager", &manager)
        .staticField("accelFwd", &accelFwd)
        .staticField("accelBack", &accelBack)
        .staticField("steerAmount", &steerAmount)
        .staticField("shift", &shift)
        .staticField("brake", &brake)
        .staticField("driving", &driving)
        .staticField("jump", &jump);
    t.action("VehicleAccelForward", &GameControl::VehicleAccelForward)
        .action("VehicleAccelBack", &GameControl::VehicleAccelBack)
        .action("VehicleSteer", &GameControl::VehicleSteer)
        .action("VehicleHandBrake", &GameControl::VehicleHandBrake)
        .action("VehicleShift", &GameControl::VehicleShift)
        .action("GetInVehicle", &GameControl::GetInVehicle)
        .action("GetOutVehicle", &GameControl::GetOutVehicle)
        .action("GetInVehicle2", &GameControl::GetInVehicle2)
        .action("GetOutVehicle2", &GameControl::GetOutVehicle2)
        .action("Jumping", &GameControl::Jumping)
        .action("CameraSwitch", &GameControl::CameraSwitch)
        .action("Testpaneloff", &GameControl::Testpaneloff);
}

void GameControl::resetStatics() {
    manager.reset();
    accelFwd = accelBack = steerAmount = 0;
    shift = brake = driving = jump = false;
}

}  // namespace game
