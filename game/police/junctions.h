// Junctions of the road graph: the ways a car can leave by, and the light groups that switch the way nodes
// red, green and amber in turn; the traffic lights show a node's colour.
#pragma once

#include <string>
#include <vector>

#include "game/police/road_graph.h"
#include "platform/core/reflection.h"

namespace game {

class WaysControl : public platform::Component {
  public:
    int ways = 1;
    platform::Ref<platform::Transform> way1, way2, way3, way4;
    int way1Mode = 0, way2Mode = 0, way3Mode = 0, way4Mode = 0;  // 1 two-way, any other value one-way
    bool TCActive = false;
    int TrafficNumber = 1;                     // the light group now on green, 1 … TrafficWays
    std::vector<int> trafficNumbers{0, 0, 0};  // group g: bit w for the way node in waysConnected[w]
    float TrafficTime = 10;                    // seconds of green
    int TrafficWays = 2;                       // how many groups take turns
    std::vector<std::string> trafficMode{"Way1", "Way2", "Way3", "Way4"};
    float TrafficTimer = 0;
    float TrafficWaitTimer = 3;  // the amber phase; 3 while green
    float stopDistance = 4;
    std::vector<platform::Ref<Node>> waysConnected{nullptr, nullptr, nullptr, nullptr};

    static constexpr float kAmber = 3;
    static constexpr float kLightRange = 300;  // lights run only this near the player

    void awake() override;
    void start() override;
    void update() override;
    // Gives every way node of every light group its colour for the current phase.
    void TrafficController();
    // Way k, 1 … 4.
    platform::Ref<platform::Transform>* way(int k);
    static void describe(platform::TypeBuilder<WaysControl>& b);

  private:
    int wayMode(int k) const;
};

class TrafficLight : public platform::Component {
  public:
    platform::Ref<platform::Transform> currentNode;
    platform::Ref<platform::SceneObject> redLight, yellowLight, greenLight;
    platform::Ref<Node> nodeComponent;

    static constexpr float kShowRange = 200;

    void start() override;
    void update() override;
    static void describe(platform::TypeBuilder<TrafficLight>& b);
};

// Where the traffic measures its ranges from: the camera the player looks through, on foot or driving.
// Null when the scene has neither.
const platform::Transform* trafficFocus();

}  // namespace game
