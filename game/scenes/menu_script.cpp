/*
 * Serves the main menu: link buttons go out through the platform services, and Play picks a scene
 * from the story level in the shared game model. Two link addresses are held in fields, which
 * awake fills from the project settings; the others are looked up at the moment of the press. The
 * starting money is granted in start, through the same model that Play reads.
 */
#include "game/scenes/menu_script.h"

#include "game/model/game_model.h"
#include "game/scenes/transitions.h"
#include "platform/core/project.h"
#include "platform/services/services.h"

namespace game {

namespace {
// Links are product settings; an empty one is refused by the opener with a log line.
void openSetting(const char* key) { platform::services().openUrl(platform::project().settingString(key)); }
}  // namespace

void MenuScript::describe(platform::TypeBuilder<MenuScript>& b) {
    b.field("rate", &MenuScript::rate);
    b.field("more_games", &MenuScript::more_games);
    b.field("isProcessing", &MenuScript::isProcessing);
    b.action("Play", &MenuScript::Play);
    b.action("Rate", &MenuScript::Rate);
    b.action("MoreGames", &MenuScript::MoreGames);
    b.action("PromoGame1", &MenuScript::PromoGame1);
    b.action("PromoGame2", &MenuScript::PromoGame2);
    b.action("PromoGame3", &MenuScript::PromoGame3);
    b.action("PromoGame4", &MenuScript::PromoGame4);
    b.action("PromoGame5", &MenuScript::PromoGame5);
    b.action("PP", &MenuScript::PP);
    b.action("Exit", &MenuScript::Exit);
}

void MenuScript::awake() {
    // A value already set on the component wins; the project setting is only the fallback.
    if (rate.empty()) rate = platform::project().settingString("menu.rate");
    if (more_games.empty()) more_games = platform::project().settingString("menu.more_games");
}

void MenuScript::start() {
    // The test is for exactly zero, so a player who has spent everything gets 500 again on
    // returning to the menu, while one with 1 left gets nothing.
    if (model().facts().wallet.money == 0) model().set(Key::money, 500);
}

void MenuScript::Play() {
    int lvl = model().facts().lvl;
    // Levels 0 and 1 lead to the garage. Level 2, which LoadHome::Go_home sets on purchase, and
    // all other values lead home.
    loadScene(lvl == 0 || lvl == 1 ? "ToGarage" : "ToHome");
}

void MenuScript::Rate() { platform::services().openUrl(rate); }
void MenuScript::MoreGames() { platform::services().openUrl(more_games); }
void MenuScript::PromoGame1() { openSetting("menu.promo1"); }
void MenuScript::PromoGame2() { openSetting("menu.promo2"); }
void MenuScript::PromoGame3() { openSetting("menu.promo3"); }
void MenuScript::PromoGame4() { openSetting("menu.promo4"); }
void MenuScript::PromoGame5() { openSetting("menu.promo5"); }
void MenuScript::PP() { openSetting("menu.privacy_policy"); }
void MenuScript::Exit() { platform::services().quit(); }

void ApplicationManager::describe(platform::TypeBuilder<ApplicationManager>& b) {
    b.action("Quit", &ApplicationManager::Quit);
}

void ApplicationManager::Quit() { platform::services().quit(); }

}  // namespace game
