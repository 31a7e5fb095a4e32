// Getting in and out: `DriveVehicle` on the player runs the door, mount and instant-seat sequences;
// `CarComponents` and `BikeComponents` on each vehicle say where its handle, door and seat are.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/reflection.h"

namespace platform {
class Animator;
class Collider;
class Rigidbody;
class NavObstacle;
class Transform;
}  // namespace platform

namespace game {

class AIVehicle;
class VehicleControl;
class BikeControl;

// The chase camera's framing for one vehicle.
struct CameraViewSetting {
    std::vector<platform::Ref<platform::Transform>> cameraViews;  // extra views
    float distance = 5;
    float height = 1;
    float Angle = 20;
    static void describe(platform::RecordBuilder<CameraViewSetting>& b);
};

// What car and bike share: the handle, the seat, the AI driver's body and what he cries when thrown out.
class SeatComponents : public platform::Component {
  public:
    platform::Ref<platform::Transform> handleTrigger;
    platform::Ref<platform::Transform> sitPoint;
    platform::Ref<platform::Transform> driver;  // the AI driver's body; empty if none
    std::vector<platform::AssetRef<platform::AudioClip>> deathSoundClips;
    CameraViewSetting cameraViewSetting;
    bool driving = true;  // the AI driver sits in the vehicle

    static constexpr float kBodyLifetime = 10;

    // Holds the driver in his seat, or throws him out once `driving` is cleared.
    void update() override;
};

class CarComponents : public SeatComponents {
  public:
    platform::Ref<platform::Transform> door;
    bool nitro = true;
    static void describe(platform::TypeBuilder<CarComponents>& b);
};

class BikeComponents : public SeatComponents {
  public:
    static void describe(platform::TypeBuilder<BikeComponents>& b);
};

enum class PlayerCarStatus {
    Idle = 0,
    OpenDoor = 1,
    inCar = 2,
    RollDoor = 3,
    Sit = 4,
    OutCar = 5,
    CloseDoor = 6
};
enum class PlayerBikeStatus { Idle = 0, GettingOn = 1, Sit = 2, GettingOff = 3 };

// The player's own parts that are switched off while seated. The walking motor and its input are found on
// the player by their names, so either walker works.
struct CharacterComponents {
    platform::Ref<platform::Rigidbody> rigidbody;
    platform::Ref<platform::Collider> collider;
    platform::Ref<platform::NavObstacle> navObstacle;
    static void describe(platform::RecordBuilder<CharacterComponents>& b);
};

class DriveVehicle : public platform::Component {
  public:
    CharacterComponents characterComponents;
    PlayerCarStatus playerCarStatus = PlayerCarStatus::Idle;
    PlayerBikeStatus playerBikeStatus = PlayerBikeStatus::Idle;
    bool gettingOnCar = false;
    bool gettingOnBike = false;
    bool gettingOnCar_inst = false;
    platform::Ref<CarComponents> carComponents;
    platform::Ref<BikeComponents> bikeComponents;
    platform::Ref<AIVehicle> m_AIVehicle;
    platform::Ref<VehicleControl> m_VehicleControl;
    platform::Ref<BikeControl> m_BikeControl;
    platform::Ref<platform::Transform> handleTrigger;
    platform::Ref<platform::Transform> door;
    platform::Ref<platform::Transform> sitPoint;
    bool sitbool = false;

    static constexpr float kMoveSpeed = 3;
    static constexpr float kTurnSpeed = 250;
    static constexpr float kDoorSpeed = 300;
    static constexpr float kDoorOpen = 45;
    // Without the entry animations each step lasts this long.
    static constexpr float kStepSeconds = 0.6f;

    void start() override;
    void update() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    static void describe(platform::TypeBuilder<DriveVehicle>& b);

  private:
    void choose(platform::Collider& handle);
    void carSequence(float dt);
    void bikeSequence(float dt);
    void instantSeat();
    void playerComponents(bool on);
    void cameraTakeOver(SeatComponents& seat);
    void followCameraBack();
    void restartStep(const char* parameter, int step);
    float progress() const;
    bool reach(platform::Transform& target, float dt);  // moves and turns toward it; true once there
    void turnDoor(float angle, float dt);
    void standUpright();

    platform::Ref<platform::Animator> animator_;
    platform::Ref<platform::Collider> nearHandle_;  // the handle the player stands in, if any
    float stepTime_ = 0;
    bool componentsOff_ = false;
    bool wasKinematic_ = false;
    std::vector<platform::Ref<platform::Collider>> switchedOff_;
};

}  // namespace game
