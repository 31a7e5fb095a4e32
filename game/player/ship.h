// The ship and swimming in the harbour: the board button shows while the owned ship's handle is within the
// player's reach, and the water swaps the walker for a swimmer held at the surface.
#pragma once

#include "platform/animation/animator_controller.h"
#include "platform/core/reflection.h"

namespace game {

class PlayerCamera;

class InOutShip : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> GetIn;
    // The ship's handle trigger: switched on only while the ship is owned, so neither this board button nor
    // the hub's get-in button can seat a player who never bought it.
    platform::Ref<platform::Collider> Handle;

    void start() override;
    void update() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<InOutShip>& b);
};

class SwimmingAnimator : public platform::Component {
  public:
    platform::AssetRef<platform::AnimatorController> General;
    platform::AssetRef<platform::AnimatorController> Swimming;
    platform::Ref<platform::SceneObject> Player;
    platform::Ref<platform::SceneObject> Jump_button;
    platform::Ref<PlayerCamera> Main_camera;

    static constexpr float kSurface = 17.7f;
    static constexpr float kSwimCameraHeight = 2.2f;
    static constexpr float kLandCameraHeight = 1.7f;
    static constexpr float kSwimSpeed = 2.5f;
    static constexpr float kLandSpeed = 1.3f;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void GetCar();
    static void describe(platform::TypeBuilder<SwimmingAnimator>& b);

  private:
    void swim(bool on);
};

}  // namespace game
