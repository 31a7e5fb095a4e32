// The traffic's life cycle: the spawner that places cars at road nodes and pedestrians on the walkable
// surface out of the player's sight within the manager's limits, and the despawner that removes them far
// away. Each spawned object is counted once when made and released once, whichever way it leaves.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

class AIContoller;
class Node;

class TrafficDespawner : public platform::Component {
  public:
    float clearDistance = 150;
    platform::Ref<platform::SceneObject> myRoot;
    platform::Ref<platform::SceneObject> myBody;  // seen while any renderer under it is seen
    bool human = false;
    bool vehicle = false;
    bool counted = false;  // set by the spawner that counted this object

    void update() override;
    void onDestroy() override { release(); }
    // Gives this object's place in the manager's count back, once.
    void release();
    static void describe(platform::TypeBuilder<TrafficDespawner>& b);
};

class CreateAI : public platform::Component {
  public:
    platform::LayerMask nodeMask;
    float InstantiateTime = 2;
    float vehicleTimer = 0, humanTimer = 0;
    bool createVehicles = true, createHumans = true;
    platform::Ref<AIContoller> AICScript;
    platform::Ref<platform::SceneObject> AiVehicleCreated;
    float offsetDistance = 25;
    int randomWay = 0;
    int min = 0, max = 0;

    static constexpr float kSearchRadius = 300;
    static constexpr float kHumanRadius = 200;  // how far the walkable surface is searched
    // Where a pedestrian is placed: inside the despawner's reach, so it is not removed the frame it appears.
    static constexpr float kHumanPlaceRadius = 140;

    void start() override;
    void update() override;
    // A traffic car at the node, unless another car is near, the limit is reached or no ground is under it.
    void InstantiateVehicle(Node* CurrentNode);
    void CeateAIHuman(const std::string& AIHuman);
    static void describe(platform::TypeBuilder<CreateAI>& b);
};

}  // namespace game
