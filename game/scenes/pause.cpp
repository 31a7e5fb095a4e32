/*
 * Stops and restarts play through the engine's time scale and the listener volume, which are
 * global and so carry over into the next scene unless restored. PauseScript toggles between Pause
 * and Continue on Escape, swapping cameras and panels each way, and its buttons that leave the
 * scene restore time and sound before asking for the load. Wasted counts seconds while a tagged
 * object is inside its trigger, then shows the loss panel and freezes time until one of its own
 * buttons is pressed.
 */
#include "game/scenes/pause.h"

#include "game/scenes/transitions.h"
#include "game/scenes/triggers.h"
#include "game/services/ad.h"
#include "game/services/play_service.h"
#include "game/state/save_system.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/services/services.h"

namespace game {

namespace {

// An unset reference is skipped, so callers can pass optional panels and cameras without checking
// them first.
void activate(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

void interstitial() {
    if (Ad::ad) Ad::ad->AdInterstitial();
}

void setTimeScale(float s) { platform::engine().time().timeScale = s; }

}  // namespace

void resumePlay() {
    setTimeScale(1);
    platform::AudioListener::setVolume(1);
}

// ---------------------------------------------------------------- PauseScript

void PauseScript::describe(platform::TypeBuilder<PauseScript>& b) {
    b.field("Main_panel1", &PauseScript::Main_panel1);
    b.field("Main_panel2", &PauseScript::Main_panel2);
    b.field("Pause_canvas", &PauseScript::Pause_canvas);
    b.field("MainCamera", &PauseScript::MainCamera);
    b.field("PauseCamera", &PauseScript::PauseCamera);
    b.field("pauseEnabled", &PauseScript::pauseEnabled);
    b.field("Heli_panel", &PauseScript::Heli_panel);
    b.field("Ballon_panel", &PauseScript::Ballon_panel);
    b.action("Pause", &PauseScript::Pause);
    b.action("Continue", &PauseScript::Continue);
    b.action("Menu", &PauseScript::Menu);
    b.action("NewGame", &PauseScript::NewGame);
    b.action("Back_to_town", &PauseScript::Back_to_town);
    b.action("Try_test_again", &PauseScript::Try_test_again);
    b.action("Show_leaderboard", &PauseScript::Show_leaderboard);
    b.action("Show_achievements", &PauseScript::Show_achievements);
}

// Forces the unpaused state whatever the scene or the stored field says, so the first Escape
// pauses.
void PauseScript::start() {
    activate(Pause_canvas, false);
    activate(PauseCamera, false);
    pauseEnabled = false;
}

void PauseScript::update() {
    // Leaving the pause screen by key relies on update still being called while the time scale is
    // 0.
    if (!platform::input().getKeyDown("escape")) return;
    if (pauseEnabled)
        Continue();
    else
        Pause();
}

void PauseScript::Pause() {
    activate(MainCamera, false);
    setTimeScale(0);
    platform::AudioListener::setVolume(0);
    activate(Pause_canvas, true);
    activate(Main_panel1, false);
    activate(Main_panel2, false);
    pauseEnabled = true;
    activate(PauseCamera, true);
    // The pause camera takes the main camera's position and rotation, so the frozen view stays
    // where play stopped. The main camera object is already inactive here, but its transform can
    // still be read.
    if (PauseCamera && MainCamera) {
        PauseCamera->transform().setPosition(MainCamera->transform().position());
        PauseCamera->transform().setRotation(MainCamera->transform().rotation());
    }
    if (PlayService::srv) PlayService::srv->Report_Gem();
}

void PauseScript::Continue() {
    resumePlay();
    activate(Pause_canvas, false);
    activate(Main_panel2, true);
    pauseEnabled = false;
    activate(PauseCamera, false);
    activate(MainCamera, true);
    // Pause hides Main_panel1 but leaves the two vehicle panels alone, so their active state still
    // tells what was on screen before. If either is showing, Main_panel1 stays hidden; with both
    // off or unset it comes back.
    bool vehiclePanel =
        (Heli_panel && Heli_panel->activeSelf()) || (Ballon_panel && Ballon_panel->activeSelf());
    if (!vehiclePanel) activate(Main_panel1, true);
}

void PauseScript::Menu() {
    interstitial();
    resumePlay();
    loadScene("ToMenu");
}

void PauseScript::NewGame() {
    interstitial();
    resumePlay();
    loadScene("ToHome");
}

// Pressed on the pause screen, these would otherwise start the next scene frozen and silent.
void PauseScript::Back_to_town(std::string scene) {
    interstitial();
    resumePlay();
    loadScene(scene);
}

// Unlike Menu, NewGame and Back_to_town, a retry asks for no interstitial.
void PauseScript::Try_test_again(std::string scene) {
    resumePlay();
    loadScene(scene);
}

void PauseScript::Show_leaderboard() { platform::services().games().showLeaderboardUI(); }
void PauseScript::Show_achievements() { platform::services().games().showAchievementsUI(); }

// ---------------------------------------------------------------- Wasted

void Wasted::describe(platform::TypeBuilder<Wasted>& b) {
    b.field("losspanel", &Wasted::losspanel);
    b.field("time", &Wasted::time);
    b.field("bul", &Wasted::bul);
    b.field("slider", &Wasted::slider);
    b.field("Audio", &Wasted::Audio);
    b.field("Panels", &Wasted::Panels);
    b.action("NewGame", &Wasted::NewGame);
    b.action("Menu", &Wasted::Menu);
}

void Wasted::start() {
    activate(losspanel, false);
    activate(slider, false);
}

void Wasted::onTriggerEnter(platform::Collider& other) {
    if (platform::SceneObject* o = colliderObject(other)) entered(*o);
}

void Wasted::onTriggerExit(platform::Collider& other) {
    if (platform::SceneObject* o = colliderObject(other)) left(*o);
}

// Tagged objects alone matter here. bul is the inside flag that update reads: 1 lets the seconds
// build up, 0 resets them.
void Wasted::entered(platform::SceneObject& other) {
    if (!other.compareTag("Target")) return;
    bul = 1;
    activate(slider, true);
}

void Wasted::left(platform::SceneObject& other) {
    if (!other.compareTag("Target")) return;
    bul = 0;
    activate(slider, false);
}

void Wasted::update() {
    // Time outside the zone wipes the count, so the 12 seconds must be unbroken: 8 inside, a frame
    // outside and 8 more do not end play.
    if (bul != 1) {
        time = 0;
        return;
    }
    // This is game time, which stands still while the pause screen holds the time scale at 0, so
    // pausing inside the zone does not bring the loss nearer.
    time += object().engine().time().deltaTime;
    if (time <= 12.0f) return;
    time = 0;
    activate(Audio, false);
    activate(Panels, false);
    activate(losspanel, true);
    activate(slider, false);
    // bul is still 1 at this point, so update goes on counting from 0, but with time frozen it
    // adds nothing and the loss screen is not triggered again until a button restores the scale.
    setTimeScale(0);
}

void Wasted::NewGame() {
    // Only the time scale needs restoring, because the loss screen does not touch the listener
    // volume.
    setTimeScale(1);
    loadScene("ToHome");
    // Clearing the flag after the call is still in time: loadScene takes effect at the start of
    // the next frame, so saved is already false when the new scene comes up.
    if (SaveSystem::instance) SaveSystem::instance->saved = false;
}

void Wasted::Menu() {
    setTimeScale(1);
    loadScene("ToMenu");
    if (SaveSystem::instance) SaveSystem::instance->saved = false;
}

}  // namespace game
