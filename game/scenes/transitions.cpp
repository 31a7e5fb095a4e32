/*
 * Carries the player between scenes. A door's trigger callback turns the collider into its object,
 * entered compares that with the player reference, and passDoor records the return point where one
 * is wanted, shows the effect and schedules the door's Load, which may ask for a video before it
 * requests the scene. The home door looks at the story level first and may wait for a purchase.
 * Return points and the wasted flag live in the save system, level and money in the game model;
 * the save, ad and play services may each be absent, and their step is then skipped.
 */
#include "game/scenes/transitions.h"

#include "game/model/game_model.h"
#include "game/scenes/triggers.h"
#include "game/services/ad.h"
#include "game/services/play_service.h"
#include "game/state/save.h"
#include "game/state/save_system.h"
#include "platform/scene/scene_manager.h"

namespace game {

namespace {

void activate(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// With no save system or no player nothing is recorded, and the caller still goes on to its load.
void recordReturn(const std::string& destination, const platform::Ref<platform::SceneObject>& player) {
    if (SaveSystem::instance && player) SaveSystem::instance->record(destination, player->transform());
}

void askForVideo() {
    if (Ad::ad) Ad::ad->AdVideo();
}

// Compares identity, not tag or name, so a different object belonging to the player does not
// count. An unset player matches nothing and leaves the door shut.
bool isPlayer(const platform::Ref<platform::SceneObject>& player, const platform::SceneObject& other) {
    return player && &other == player.get();
}

// Every door: the return point is recorded under the destination (doors out of the city), the effect shows,
// and the door's Load runs after the delay.
void passDoor(platform::Component& door, const platform::Ref<platform::SceneObject>& player,
              const platform::Ref<platform::SceneObject>& effect, const std::string* destination) {
    constexpr float kDoorDelay = 0.7f;
    if (destination) recordReturn(*destination, player);
    activate(effect, true);
    // The method is named by text, so each component passed in must keep an action called Load in
    // its describe.
    door.invoke("Load", kDoorDelay);
}

}  // namespace

void loadScene(const std::string& name) { platform::SceneManager::of(platform::engine()).loadScene(name); }

// ---------------------------------------------------------------- LoadScene

void LoadScene::describe(platform::TypeBuilder<LoadScene>& b) {
    b.field("player", &LoadScene::player);
    b.field("main_camera", &LoadScene::main_camera);
    b.field("level", &LoadScene::level);
    b.field("effect", &LoadScene::effect);
    b.field("no_ad", &LoadScene::no_ad);
    b.action("Load", &LoadScene::Load);
    b.action("Wasted", &LoadScene::Wasted);
}

void LoadScene::onTriggerEnter(platform::Collider& other) {
    if (platform::SceneObject* o = colliderObject(other)) entered(*o);
}

void LoadScene::entered(platform::SceneObject& other) {
    if (isPlayer(player, other)) passDoor(*this, player, effect, &level);
}

void LoadScene::Load() {
    if (!no_ad) askForVideo();
    loadScene(level);
}

// An arrest skips the door's effect and delay but records the player's transform under ToPolice
// just as a door would. The wasted flag goes up before the load is requested, so it is in place
// when that scene starts.
void LoadScene::Wasted() {
    recordReturn("ToPolice", player);
    if (SaveSystem::instance) SaveSystem::instance->is_wasted = true;
    loadScene("ToPolice");
}

// ---------------------------------------------------------------- LoadHome

void LoadHome::describe(platform::TypeBuilder<LoadHome>& b) {
    b.field("player", &LoadHome::player);
    b.field("level", &LoadHome::level);
    b.field("effect", &LoadHome::effect);
    b.field("home_buy_panel", &LoadHome::home_buy_panel);
    b.field("no_money_panel", &LoadHome::no_money_panel);
    b.field("sound", &LoadHome::sound);
    b.action("Go_home", &LoadHome::Go_home);
    b.action("Load", &LoadHome::Load);
    b.action("Panel_off", &LoadHome::Panel_off);
}

void LoadHome::onTriggerEnter(platform::Collider& other) {
    if (platform::SceneObject* o = colliderObject(other)) entered(*o);
}

void LoadHome::onTriggerExit(platform::Collider& other) {
    if (platform::SceneObject* o = colliderObject(other)) left(*o);
}

// At level 1 nothing is scheduled and the trip waits for Go_home. Every other level, 0 included,
// passes straight through.
void LoadHome::entered(platform::SceneObject& other) {
    if (!isPlayer(player, other)) return;
    // Only a player who passed the exam and has no home yet is asked to buy it.
    if (model().facts().lvl == 1) {
        activate(home_buy_panel, true);
        return;
    }
    passDoor(*this, player, effect, &level);
}

// Walking away withdraws the offer; if the panel was not open, hiding it changes nothing.
void LoadHome::left(platform::SceneObject& other) {
    if (isPlayer(player, other)) activate(home_buy_panel, false);
}

void LoadHome::Go_home() {
    // A refused purchase shows the notice for one second and returns before the level changes, so
    // the player stays at 1 and can try again.
    if (!model().buy(kPrice)) {
        activate(no_money_panel, true);
        invoke("Panel_off", 1.0f);
        return;
    }
    // The level moves to 2 before the trip begins, so touching this door again, even during the
    // 0.7 second delay, no longer brings up the offer.
    model().set(Key::lvl, 2);
    if (sound) sound->play();
    passDoor(*this, player, effect, &level);
    // Reported after the level is set, so the new value is already in the model when the service
    // is called.
    if (PlayService::srv) PlayService::srv->Report_Achiev();
}

// This door has no no_ad switch, so each trip home asks for a video.
void LoadHome::Load() {
    askForVideo();
    loadScene(level);
}

void LoadHome::Panel_off() { activate(no_money_panel, false); }

// ---------------------------------------------------------------- LoadCity, ExitToCity

void LoadCity::describe(platform::TypeBuilder<LoadCity>& b) {
    b.field("player", &LoadCity::player);
    b.field("effect", &LoadCity::effect);
    b.field("no_ad", &LoadCity::no_ad);
    b.action("Load", &LoadCity::Load);
}

void LoadCity::onTriggerEnter(platform::Collider& other) {
    if (platform::SceneObject* o = colliderObject(other)) entered(*o);
}

void LoadCity::entered(platform::SceneObject& other) {
    // The null destination leaves the save system untouched, so the return point recorded on the
    // way in still stands when the city loads.
    if (isPlayer(player, other)) passDoor(*this, player, effect, nullptr);
}

void LoadCity::Load() {
    if (!no_ad) askForVideo();
    loadScene("ToCity");
}

void ExitToCity::describe(platform::TypeBuilder<ExitToCity>& b) { b.action("GoTo", &ExitToCity::GoTo); }

// No effect, delay or video here: the load is requested as soon as the action runs.
void ExitToCity::GoTo() { loadScene("ToCity"); }

}  // namespace game
