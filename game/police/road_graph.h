// The road graph the traffic drives: lane paths of nodes "0", "1", ... joined at junctions; each node knows
// its neighbours, its lane spread, its light and whether its road is one-way or two-way.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

enum class TrafficMode { Go = 1, Wait = 2, Stop = 3 };

class Node : public platform::Component {
  public:
    platform::Ref<platform::Transform> previousNode;
    platform::Ref<platform::Transform> nextNode;
    float widthDistance = 0;
    TrafficMode trafficMode = TrafficMode::Go;
    std::string nodeState;        // "NextPoint": the node before a junction; "PreviousPoint": any other
    std::string mode = "OneWay";  // set from the junction: "OnWay" one-way, "TwoWay" two-way
    std::string parentPath;
    bool firistNode = false;
    bool lastNode = false;
    bool trafficNode = false;  // a junction's lights switch this node
    platform::Color nodeColor{1, 1, 0, 1};

    void awake() override;
    static void describe(platform::TypeBuilder<Node>& b);
};

class VehiclePath : public platform::Component {
  public:
    platform::Ref<platform::Transform> firstNode;
    platform::Ref<Node> nodeComponent;
    platform::Color pathColor{0, 1, 1, 1};

    void start() override;
    static void describe(platform::TypeBuilder<VehiclePath>& b);
};

}  // namespace game
