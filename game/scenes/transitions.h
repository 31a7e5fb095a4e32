// Moves between the city and its interiors: doors that record the return point and load after 0.7 s (the
// home door sells the home first), exits back to the city, and the arrest transition to the police station.
#pragma once

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/reflection.h"

namespace game {

class LoadScene : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> player;
    platform::Ref<platform::SceneObject> main_camera;
    std::string level;
    platform::Ref<platform::SceneObject> effect;
    bool no_ad = false;

    void onTriggerEnter(platform::Collider& other) override;
    void entered(platform::SceneObject& other);
    void Load();
    void Wasted();
    static void describe(platform::TypeBuilder<LoadScene>& b);
};

class LoadHome : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> player;
    std::string level;
    platform::Ref<platform::SceneObject> effect;
    platform::Ref<platform::SceneObject> home_buy_panel;
    platform::Ref<platform::SceneObject> no_money_panel;
    platform::Ref<platform::AudioSource> sound;

    static constexpr int kPrice = 300;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void entered(platform::SceneObject& other);
    void left(platform::SceneObject& other);
    void Go_home();
    void Load();
    void Panel_off();
    static void describe(platform::TypeBuilder<LoadHome>& b);
};

class LoadCity : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> player;
    platform::Ref<platform::SceneObject> effect;
    bool no_ad = false;

    void onTriggerEnter(platform::Collider& other) override;
    void entered(platform::SceneObject& other);
    void Load();
    static void describe(platform::TypeBuilder<LoadCity>& b);
};

class ExitToCity : public platform::Component {
  public:
    void GoTo();
    static void describe(platform::TypeBuilder<ExitToCity>& b);
};

// Loads a scene by name, replacing every scene but the kept objects, at the start of the next frame.
void loadScene(const std::string& name);

}  // namespace game
