#include "game/police/ai_vehicle.h"

#include "platform/core/engine.h"

namespace game {

platform::Ref<AIContoller> AIContoller::manager;

void AIVehicle::start() {
    vec = object().engine().findWithTag("Player");
    // Cars that start in another state never run the AI.
    AIActive = vehicleStatus == VehicleStatus::AI;
}

void AIVehicle::writeInput() { input = VehicleInput{AIAccel, AISteer, AIBrake, false}; }

void AIVehicle::describe(platform::TypeBuilder<AIVehicle>& b) {
    platform::defineEnum<VehicleStatus>({{"EmptyOff", 0}, {"EmptyOn", 1}, {"AI", 2}, {"Player", 3}});
    b.field("vec", &AIVehicle::vec)
        .field("chepe", &AIVehicle::chepe)
        .field("paxa", &AIVehicle::paxa)
        .field("vehicleStatus", &AIVehicle::vehicleStatus)
        .field("forwardSpeed", &AIVehicle::forwardSpeed)
        .field("AIActive", &AIVehicle::AIActive)
        .field("AIAccel", &AIVehicle::AIAccel)
        .field("AISteer", &AIVehicle::AISteer)
        .field("AIBrake", &AIVehicle::AIBrake)
        .field("vehicleSpeed", &AIVehicle::vehicleSpeed)
        .field("automaticGear", &AIVehicle::automaticGear)
        .field("neutralGear", &AIVehicle::neutralGear)
        .field("currentGear", &AIVehicle::currentGear)
        .field("motorRPM", &AIVehicle::motorRPM)
        .field("powerShift", &AIVehicle::powerShift);
}

void AIContoller::describe(platform::TypeBuilder<AIContoller>& b) {
    b.field("player", &AIContoller::player)
        .field("playerCamera", &AIContoller::playerCamera)
        .field("vehicleCamera", &AIContoller::vehicleCamera);
    b.staticField("manager", &manager);
}

}  // namespace game
