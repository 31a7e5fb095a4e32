// Riding the horse around the riding kit: when the mount button shows and takes presses, the rider's state
// machine, the camera framing and the panels on mounting and dismounting, and the horse panel's controls.
#pragma once

#include "platform/animation/animator_controller.h"
#include "platform/core/reflection.h"

namespace game {

class PlayerCamera;

class HorseControl : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> Sit_button;
    platform::Ref<PlayerCamera> Main_camera;
    platform::Ref<platform::SceneObject> Main_panel;
    platform::Ref<platform::SceneObject> Horse_panel;
    platform::Ref<platform::SceneObject> Player;
    platform::AssetRef<platform::AnimatorController> General_animator;
    platform::AssetRef<platform::AnimatorController> Horse_animator;
    bool sit_bool = false;
    bool check_bool = false;

    // Every press locks the button this long; so does coming to rest before it opens again.
    static constexpr float kButtonLock = 2;
    static constexpr float kPanelSwap = 1.5f;
    static constexpr float kCameraDown = 1;
    static constexpr float kMountedHeight = 0.3f, kMountedDistance = 3.5f;
    static constexpr float kOnFootHeight = 1.7f, kOnFootDistance = 3.2f;

    void start() override;
    void update() override;

    void Sit_up_down();
    void jump_turn();
    void Button_on();
    void Button_on_for_jumpturn();
    void Button_off_on();
    void Animator_change();
    void Camera_change_down();
    void Horse_panel_On();
    void Horse_panel_Off();

    static void describe(platform::TypeBuilder<HorseControl>& b);

  private:
    void setButtonTouchable(bool on);
    // The one button mounts and dismounts: its label says which a press does now.
    void labelButton();
    void setPlayerAnimator(const platform::AssetRef<platform::AnimatorController>& c);
    void frame(float height, float distance);
    bool kitLetsGo() const;
};

class Horse_sit : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> sit;

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    static void describe(platform::TypeBuilder<Horse_sit>& b);
};

class Horse_button : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> Horse_sit_button;

    static constexpr int kBlockingLayer = 20;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    static void describe(platform::TypeBuilder<Horse_button>& b);

  private:
    void allow(bool on);
};

class Horsefollow : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> horse;

    void Horsecall();

    static void describe(platform::TypeBuilder<Horsefollow>& b);
};

class Gallop : public platform::Component {
  public:
    std::string Name;

    void update() override;

    static void describe(platform::TypeBuilder<Gallop>& b);
};

}  // namespace game
