// The screens that stop play: the pause screen (frozen time and sound, a still camera, the games-services
// screens) and the wasted zone, which ends play after 12 seconds inside it.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

class PauseScript : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> Main_panel1;
    platform::Ref<platform::SceneObject> Main_panel2;
    platform::Ref<platform::SceneObject> Pause_canvas;
    platform::Ref<platform::SceneObject> MainCamera;
    platform::Ref<platform::SceneObject> PauseCamera;
    bool pauseEnabled = false;
    platform::Ref<platform::SceneObject> Heli_panel;
    platform::Ref<platform::SceneObject> Ballon_panel;

    void start() override;
    void update() override;
    void Pause();
    void Continue();
    void Menu();
    void NewGame();
    void Back_to_town(std::string scene);
    void Try_test_again(std::string scene);
    void Show_leaderboard();
    void Show_achievements();
    static void describe(platform::TypeBuilder<PauseScript>& b);
};

class Wasted : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> losspanel;
    float time = 0;
    int bul = 0;
    platform::Ref<platform::SceneObject> slider;
    platform::Ref<platform::SceneObject> Audio;
    platform::Ref<platform::SceneObject> Panels;

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void entered(platform::SceneObject& other);
    void left(platform::SceneObject& other);
    void NewGame();
    void Menu();
    static void describe(platform::TypeBuilder<Wasted>& b);
};

// Game time runs and sound plays again, before a scene load leaves a paused screen behind.
void resumePlay();

}  // namespace game
