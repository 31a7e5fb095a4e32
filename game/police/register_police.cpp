#include "game/police/register_police.h"

#include "game/police/junctions.h"
#include "game/police/road_graph.h"

namespace game {

void registerPoliceTypes() {
    auto& r = platform::Registry::instance();
    if (r.find("Node")) return;
    platform::defineEnum<TrafficMode>({{"Go", 1}, {"Wait", 2}, {"Stop", 3}});
    r.add<Node>("Node");
    r.add<VehiclePath>("VehiclePath");
    r.add<WaysControl>("WaysControl");
    r.add<TrafficLight>("TrafficLight");
}

}  // namespace game
