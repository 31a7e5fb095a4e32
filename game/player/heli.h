// Boarding and leaving the helicopter, its chase camera and the landing stations that allow leaving: parked,
// the helicopter is heavy and still; flown, its flight model, rotor, sound and panel are on and the player
// rides hidden on its seat.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class Heli : public platform::Component {
  public:
    static platform::Ref<Heli> heli;

    platform::Ref<platform::SceneObject> GetIn;
    platform::Ref<platform::SceneObject> GetOut;
    platform::Ref<platform::SceneObject> Player;
    platform::Ref<platform::SceneObject> PlayerCamera;
    platform::Ref<platform::SceneObject> MainPanel;
    platform::Ref<platform::SceneObject> Anim;
    platform::Ref<platform::SceneObject> HeliSound;
    platform::Ref<platform::SceneObject> Trig;
    platform::Ref<platform::SceneObject> OutPos;
    platform::Ref<platform::SceneObject> Target;
    platform::Ref<platform::SceneObject> HeliControlPanel;
    bool bul = false;
    platform::Ref<platform::SceneObject> p_fire;
    platform::Ref<platform::SceneObject> p_spark;

    static constexpr float kParkedMass = 20000;
    static constexpr float kFlownMass = 10;
    static constexpr float kEffectLife = 2;

    void start() override;
    void onDestroy() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void In();
    void Out();
    void Explosion(platform::Transform& trans, bool b);

    static void describe(platform::TypeBuilder<Heli>& b);
    static void resetStatics() { heli = nullptr; }

  private:
    void fly(bool on);
};

class HeliCamera : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> ourDrone;
    platform::Vec3 velocitiCameraFollow{0};
    platform::Vec3 positionBehindHeli{0, 2, -4};
    float cameraFollowPositionTime = 0.1f;
    bool freeMouseMovement = false;
    float mouseXwanted = 0, mouseYwanted = 0;
    float mouseSensitvity = 100;
    float currentXPos = 0, currentYPos = 0;
    float xVelocity = 0, yVelocity = 0;
    float mouseFollowTime = 0.2f;
    float zScrollAmountSensitivity = 1;
    float yScrollAmountSensitivity = -0.5f;
    float zScrollValue = 0, yScrollValue = 0;

    static constexpr float kPitch = 14;  // the chase view looks down on the helicopter

    void awake() override;
    void update() override;
    void fixedUpdate() override;
    static void describe(platform::TypeBuilder<HeliCamera>& b);
};

// A landing station: the leave button of a ride shows only while that ride stands in it with the player
// aboard.
class HeliStation : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> GetOutButton;
    platform::Ref<platform::SceneObject> HeliTrigger;
    platform::Ref<platform::SceneObject> BallonOutButton;
    platform::Ref<platform::SceneObject> BallonTrigger;

    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<HeliStation>& b);
};

}  // namespace game
