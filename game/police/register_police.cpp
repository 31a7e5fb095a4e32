#include "game/police/register_police.h"

#include "game/police/ai_vehicle.h"

namespace game {

void registerPoliceTypes() {
    auto& r = platform::Registry::instance();
    if (r.find("AIVehicle")) return;
    r.add<AIVehicle>("AIVehicle");
    r.add<AIContoller>("AIContoller");
    r.addResetHook(AIContoller::resetStatics);
}

}  // namespace game
