// What every car carries for the traffic AI: its state (who drives it), the AI's pedal and steering outputs,
// and the dashboard's copy of the drive model's gearbox. The AI's driving itself comes with the traffic.
#pragma once

#include "game/model/vehicle_input.h"
#include "platform/core/reflection.h"

namespace platform {
class Transform;
}

namespace game {

enum class VehicleStatus { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };

class AIVehicle : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> vec;  // the player, found by tag on start
    bool chepe = false;
    bool paxa = false;
    VehicleStatus vehicleStatus = VehicleStatus::Player;
    float forwardSpeed = 1;
    bool AIActive = true;
    float AIAccel = 0;
    float AISteer = 0;
    bool AIBrake = false;
    float vehicleSpeed = 0;  // written by the drive model every physics step

    // The drive model's gearbox as the dashboard shows it, copied while the player drives.
    bool automaticGear = true;
    bool neutralGear = true;
    int currentGear = 0;
    float motorRPM = 0;
    float powerShift = 100;

    // This vehicle's one input value (see vehicle_input.h for who writes it).
    VehicleInput input;

    void start() override;
    // The traffic AI's writer: its accelerator, steering and brake become the vehicle's input.
    void writeInput();

    static void describe(platform::TypeBuilder<AIVehicle>& b);
};

// The traffic manager's scene-wide instance: the references the drivers, cameras and props look up. The
// spawner and its limits come with the traffic.
class AIContoller : public platform::Component {
  public:
    static platform::Ref<AIContoller> manager;
    platform::Ref<platform::Transform> player;
    platform::Ref<platform::SceneObject> playerCamera;   // the on-foot follow camera
    platform::Ref<platform::SceneObject> vehicleCamera;  // the chase camera

    void awake() override { manager = this; }
    static void describe(platform::TypeBuilder<AIContoller>& b);
    static void resetStatics() { manager.reset(); }
};

}  // namespace game
