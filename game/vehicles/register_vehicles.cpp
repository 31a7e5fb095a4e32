#include "game/vehicles/register_vehicles.h"

#include "game/vehicles/driving_exam.h"
#include "game/vehicles/game_control.h"
#include "platform/core/reflection.h"

namespace game {

void registerVehiclesTypes() {
    auto& r = platform::Registry::instance();
    r.add<GameControl>("GameControl");
    r.add<TestDriveControl>("TestDriveControl");
    r.add<Test>("Test");
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        r.addResetHook(GameControl::resetStatics);
        r.addResetHook(TestDriveControl::resetStatics);
    }
}

}  // namespace game
