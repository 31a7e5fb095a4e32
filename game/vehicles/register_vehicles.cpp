/*
 * Fills the shared type registry with the vehicle components, each under a string name, and hooks
 * up the resets of their static state. Types are added on each call, while the reset hooks are
 * added on the first call alone.
 */
#include "game/vehicles/register_vehicles.h"

#include "game/vehicles/cam_far.h"
#include "game/vehicles/collision_effects.h"
#include "game/vehicles/dealers.h"
#include "game/vehicles/drive_vehicle.h"
#include "game/vehicles/driving_exam.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/game_ui.h"
#include "game/vehicles/heli_movement.h"
#include "game/vehicles/phone_menu.h"
#include "game/vehicles/vehicle_camera.h"
#include "game/vehicles/vehicle_control.h"
#include "game/vehicles/wheel_effects.h"
#include "platform/core/reflection.h"

namespace game {

void registerVehiclesTypes() {
    auto& r = platform::Registry::instance();
    // The string is the key a component is registered under, separate from the C++ name, so
    // renaming a class does not require a new string.
    r.add<GameControl>("GameControl");
    r.add<TestDriveControl>("TestDriveControl");
    r.add<Test>("Test");
    r.add<VehicleControl>("VehicleControl");
    r.add<BikeControl>("BikeControl");
    r.add<CarComponents>("CarComponents");
    r.add<BikeComponents>("BikeComponents");
    r.add<DriveVehicle>("DriveVehicle");
    r.add<VehicleCamera>("VehicleCamera");
    r.add<CamFar>("CamFar");
    r.add<GameUI>("GameUI");
    r.add<MoveMap>("MoveMap");
    r.add<mask>("mask");
    r.add<CallCarPanel>("CallCarPanel");
    r.add<buyMoto>("buyMoto");
    r.add<buyVehicle1>("buyVehicle1");
    r.add<buyVehicle2>("buyVehicle2");
    r.add<buyHeli>("buyHeli");
    r.add<buyship>("buyship");
    r.add<ColCalculate>("ColCalculate");
    r.add<ColCalculate_hydrant>("ColCalculate_hydrant");
    r.add<AddRig>("AddRig");
    r.add<AddRig_hydrant>("AddRig_hydrant");
    r.add<DestroyObject>("DestroyObject");
    r.add<Destry2>("Destry2");
    r.add<HeliMovementScript>("HeliMovementScript");
    r.add<ElisaScript>("ElisaScript");
    r.add<Explosion>("Explosion");
    r.add<WheelSkidmarks>("WheelSkidmarks");
    // Static, so it outlives the call: a second call would otherwise append the same three hooks
    // again.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // These three classes supply a resetStatics function, which the registry receives as a
        // callback rather than running it here.
        r.addResetHook(GameControl::resetStatics);
        r.addResetHook(TestDriveControl::resetStatics);
        r.addResetHook(GameUI::resetStatics);
    }
}

}  // namespace game
