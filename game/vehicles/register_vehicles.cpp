#include "game/vehicles/register_vehicles.h"

#include "game/vehicles/game_control.h"
#include "game/vehicles/test_drive.h"
#include "game/vehicles/vehicle_control.h"
#include "platform/core/reflection.h"

namespace game {

void registerVehiclesTypes() {
    auto& r = platform::Registry::instance();
    r.add<GameControl>("GameControl");
    r.add<TestDriveControl>("TestDriveControl");
    r.add<Test>("Test");
    r.add<VehicleControl>("VehicleControl");
    r.add<BikeControl>("BikeControl");
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        r.addResetHook(GameControl::resetStatics);
        r.addResetHook(TestDriveControl::resetStatics);
    }
}

}  // namespace game
