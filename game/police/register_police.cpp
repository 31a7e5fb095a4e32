/*
 * Adds the traffic enum, road components and AI types to the shared registry, with AIContoller's
 * reset hook.
 */
#include "game/police/register_police.h"

#include "game/police/ai_vehicle.h"
#include "game/police/junctions.h"
#include "game/police/road_graph.h"

namespace game {

void registerPoliceTypes() {
    auto& r = platform::Registry::instance();
    // Node is added first, so finding it means an earlier call did the work.
    if (r.find("Node")) return;
    platform::defineEnum<TrafficMode>({{"Go", 1}, {"Wait", 2}, {"Stop", 3}});
    r.add<Node>("Node");
    r.add<VehiclePath>("VehiclePath");
    r.add<WaysControl>("WaysControl");
    r.add<TrafficLight>("TrafficLight");
    r.add<AIVehicle>("AIVehicle");
    r.add<AIContoller>("AIContoller");
    r.addResetHook(AIContoller::resetStatics);
}

}  // namespace game
