/*
 * Signs the player in to the games service and reports progress taken from the game model. awake
 * fills in empty identifiers, start begins the sign-in, and a successful answer triggers the gem
 * score and achievement reports. Nothing reported is remembered here, so each successful sign-in
 * sends the current state again.
 */
#include "game/services/play_service.h"

#include "game/model/game_model.h"
#include "platform/core/project.h"
#include "platform/services/services.h"

namespace game {

using platform::services;

platform::Ref<PlayService> PlayService::srv;

void PlayService::describe(platform::TypeBuilder<PlayService>& b) {
    b.field("achievement_1", &PlayService::achievement_1);
    b.field("achievement_2", &PlayService::achievement_2);
    b.field("achievement_3", &PlayService::achievement_3);
    b.field("achievement_4", &PlayService::achievement_4);
    b.field("achievement_5", &PlayService::achievement_5);
    b.field("achievement_6", &PlayService::achievement_6);
    b.field("leaderboard_top_players", &PlayService::leaderboard_top_players);
    b.action("Report_Achiev", &PlayService::Report_Achiev);
    b.action("GetAchiev", &PlayService::GetAchiev);
    b.action("Report_Gem", &PlayService::Report_Gem);
    b.action("Show_leaderboard", &PlayService::Show_leaderboard);
    b.action("Show_achievements", &PlayService::Show_achievements);
    b.staticField("srv", &PlayService::srv);
}

void PlayService::awake() {
    auto& p = platform::project();
    auto fill = [&](std::string& field, const char* key) {
        // A value set in the scene wins; settings fill only what is empty.
        if (field.empty()) field = p.settingString(key);
    };
    fill(achievement_1, "games.achievement_1");
    fill(achievement_2, "games.achievement_2");
    fill(achievement_3, "games.achievement_3");
    fill(achievement_4, "games.achievement_4");
    fill(achievement_5, "games.achievement_5");
    fill(achievement_6, "games.achievement_6");
    fill(leaderboard_top_players, "games.leaderboard_top_players");
}

void PlayService::start() {
    // The instance started last takes over srv, unlike Ad, which keeps the first.
    srv = this;
    services().games().activate();
    // The answer may come later, so the reports wait in signedIn instead of following here.
    services().games().authenticate(platform::callbackOn(*this, &PlayService::signedIn));
}

void PlayService::signedIn(bool success) {
    if (!success) {
        platform::log("Unsuccess");
        return;
    }
    platform::log("Success");
    Report_Gem();
    Report_Achiev();
}

void PlayService::Report_Achiev() {
    const GameModel& m = model();
    int lvl = m.facts().lvl;
    // Pairs each condition with a pointer to its identifier. The first two look at the level, the
    // others at ownership: level 1 with owns(3) true reports achievement_1 and achievement_4.
    const std::pair<bool, const std::string*> table[] = {
        {lvl > 0, &achievement_1},   {lvl > 1, &achievement_2},   {m.owns(2), &achievement_3},
        {m.owns(3), &achievement_4}, {m.owns(4), &achievement_5}, {m.owns(5), &achievement_6}};
    for (auto& [granted, id] : table)
        if (granted) GetAchiev(*id);
}

void PlayService::GetAchiev(std::string id) {
    // The callback holds its own copy of id, because it may run after this call has returned.
    services().games().reportProgress(id, 100.0, [id](bool ok) {
        if (ok) platform::log("Achiev gotten {}", id);
    });
}

void PlayService::Report_Gem() {
    // The score is the gem count at this moment, not a total of gems ever earned.
    int64_t score = model().facts().wallet.gem;
    services().games().reportScore(leaderboard_top_players, score, [](bool ok) {
        if (ok) platform::log("success leaderboard");
    });
}

void PlayService::Show_leaderboard() { services().games().showLeaderboardUI(); }
void PlayService::Show_achievements() { services().games().showAchievementsUI(); }

}  // namespace game
