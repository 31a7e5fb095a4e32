// The road graph the traffic drives: one path per road with its nodes "0", "1", ... between the junctions,
// and the junctions with their ways and light groups. Built from the layout, checked before it is written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/citygen/layout.h"

namespace citygen {

struct GraphNode {
    std::string id;  // the object id in the city template
    Vec2 at{0};
    std::string previous, next;  // ids of the neighbouring nodes or junctions
};

struct GraphPath {
    std::string name;
    std::vector<GraphNode> nodes;
    bool twoWay = true;
    float widthDistance = 0;  // lane spread the traffic draws its offset from
};

// A path end a car can leave a junction by.
struct GraphWay {
    std::string node;
    Vec2 at{0};
    bool twoWay = true;
    float halfWidth = 0;
};

struct GraphJunction {
    std::string id, name;
    Vec2 at{0};
    std::vector<GraphWay> ways;  // by bearing around the junction
    std::vector<int> groups;     // light groups: bit k for way k + 1; empty for an unlit junction
};

// Where a road's own surface runs between the junctions' crossings.
struct RoadSpan {
    Vec2 start{0}, end{0};
};

struct RoadGraph {
    std::vector<GraphPath> paths;
    std::vector<GraphJunction> junctions;
    std::map<std::string, RoadSpan> spans;
    const RoadSpan& span(const std::string& road) const { return spans.at(road); }
};

RoadGraph buildRoadGraph(const Layout& layout);

}  // namespace citygen
