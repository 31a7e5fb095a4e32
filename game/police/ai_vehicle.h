// The traffic AI every car carries: who drives it, and while the AI does, its look-ahead rays, lane offset,
// junction choice and lights, turned into pedal, steering and brake outputs the drive model copies.
#pragma once

#include <string>
#include <vector>

#include "game/model/vehicle_input.h"
#include "platform/core/reflection.h"

namespace platform {
class Transform;
class AudioSource;
class Camera;
}  // namespace platform

namespace game {

class Node;

enum class VehicleStatus { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };
enum class WayMove { Center = 1, Right = 2, Left = 3 };

// One of the six look-ahead rays, in the car's frame.
struct TrafficRay {
    enum Side { Left, Centre, Right, Back };
    float originOffset;  // sideways from the ray point: -1 left, 0 centre, +1 right
    platform::Vec3 direction;
    float length;  // non-positive: the ray is not cast
    Side side;
};
TrafficRay trafficRay(int slot, float rayCastAngle, float rayCastLentgh, float rayCastBackLentgh);

class AIVehicle : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> vec;  // the player, found by tag on start
    bool chepe = false;
    bool paxa = false;
    VehicleStatus vehicleStatus = VehicleStatus::Player;
    float forwardSpeed = 1;
    float steerSpeed = 1;
    float nextNodeDistance = 10;
    float rayCastLentgh = 1;
    float rayCastBackLentgh = 1;
    float rayCastAngle = 1;
    platform::Ref<platform::Transform> raycastPoint;
    platform::LayerMask layerMask;
    bool trafficStop = false;
    bool AIActive = true;
    platform::Ref<platform::Transform> currentNode, lastNode, nextNode;
    WayMove wayMove = WayMove::Center;
    std::string myStatue;
    float AIAccel = 0;
    float AISteer = 0;
    bool AIBrake = false;
    bool oneWay = false;
    float widthDistance = 0, minWidthDistance = 0, maxWidthDistance = 0;
    float vehicleSpeed = 0;  // written by the drive model every physics step
    platform::Ref<platform::AudioSource> horn;
    float waitingTime = 0;
    float raycastSteer = 0;
    float currentFwdSpeed = 0;
    float stopTimer = 0;
    float targetAngle = 0;
    int randomWays = 0;
    bool wayActive = false, waysActive = false;
    bool RearGear = false;
    platform::Ref<platform::Transform> player;
    platform::Ref<Node> nodeComponenet;
    float hittingTimer = 0;

    // The drive model's gearbox as the dashboard shows it, copied while the player drives.
    bool automaticGear = true;
    bool neutralGear = true;
    int currentGear = 0;
    float motorRPM = 0;
    float powerShift = 100;

    // This vehicle's one input value (see vehicle_input.h for who writes it).
    VehicleInput input;

    static constexpr float kChaseLeash = 110;
    static constexpr float kPlayerStop = 5;
    // Turns gentler than this are driven at any speed; sharper ones at most at a speed (in vehicleSpeed's
    // unit) that falls with the angle, kRightAngleSpeed for a right angle. Before the corner the speed
    // allowed rises by kTurnApproach per metre of way left.
    static constexpr float kGentleTurn = 30;
    static constexpr float kRightAngleSpeed = 12;
    static constexpr float kTurnApproach = 1;

    void start() override;
    void update() override;
    // The traffic AI's writer: its accelerator, steering and brake become the vehicle's input.
    void writeInput();

    void AIControl();
    // Picks the way out of the junction at currentNode; keeps `node` when no way but the one the car came by.
    platform::Ref<platform::Transform> RandomWay(platform::Ref<platform::Transform> node, int maxWays);
    void widthDistanceRefrash(Node* node);

    static void describe(platform::TypeBuilder<AIVehicle>& b);

  private:
    // The next turn of the way: its angle in degrees and the node it turns at; no angle while unknown.
    struct TurnAhead {
        float angle = 0;
        platform::Vec3 at{0};
    };
    TurnAhead turnAhead() const;
    // Degrees from the car's heading to its lane at nextNode: where the steering aims.
    float laneAngle() const;
    void slowForTurn();
    void lookAhead();
    void startBlockedCycle(TrafficRay::Side side);
    void blockedCycle(bool hitSomething);
    bool onPoliceLayer() const;
    bool hitThisFrame_ = false;
    float steerL_ = 0, steerR_ = 0;
};

// The traffic manager's scene-wide instance: the limits chosen from the device's memory, the live counts of
// spawned cars and pedestrians, and the references the drivers, cameras and props look up.
class AIContoller : public platform::Component {
  public:
    static platform::Ref<AIContoller> manager;
    int maxVehicles = 8, maxHumans = 8;
    int currentVehicles = 0, currentHumans = 0;
    std::vector<std::string> vehiclesName, humansName;
    platform::Ref<platform::Transform> player;
    platform::Ref<platform::SceneObject> playerCamera;   // the on-foot follow camera
    platform::Ref<platform::SceneObject> vehicleCamera;  // the chase camera
    bool showStatus = true;
    int frameCount = 0;
    float dt = 0, fps = 0;
    float updateRate = 10;

    struct Limits {
        int vehicles, humans;
    };
    static Limits limitsFor(int memoryMB);
    // The camera the player looks through: the follow camera on foot, the chase camera while driving (the
    // follow camera is off then). Null with neither.
    static platform::Camera* playerView();

    void awake() override;
    void update() override;
    void onGui() override;
    static void describe(platform::TypeBuilder<AIContoller>& b);
    static void resetStatics() { manager.reset(); }
};

}  // namespace game
