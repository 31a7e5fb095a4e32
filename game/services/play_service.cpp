#include "game/services/play_service.h"

#include "game/state/save.h"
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
    srv = this;
    services().games().activate();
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
    if (!Save::save) return;
    const Save& s = *Save::save;
    const std::pair<bool, const std::string*> table[] = {
        {s.lvl > 0, &achievement_1},   {s.lvl > 1, &achievement_2},   {s.ind2 == 1, &achievement_3},
        {s.ind3 == 1, &achievement_4}, {s.ind4 == 1, &achievement_5}, {s.ind5 == 1, &achievement_6}};
    for (auto& [granted, id] : table)
        if (granted) GetAchiev(*id);
}

void PlayService::GetAchiev(std::string id) {
    services().games().reportProgress(id, 100.0, [id](bool ok) {
        if (ok) platform::log("Achiev gotten {}", id);
    });
}

void PlayService::Report_Gem() {
    int64_t score = Save::save ? static_cast<int64_t>(Save::save->gem) : 0;
    services().games().reportScore(leaderboard_top_players, score, [](bool ok) {
        if (ok) platform::log("success leaderboard");
    });
}

void PlayService::Show_leaderboard() { services().games().showLeaderboardUI(); }
void PlayService::Show_achievements() { services().games().showAchievementsUI(); }

}  // namespace game
