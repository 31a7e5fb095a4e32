// The games-services facade: sign-in, the six achievements that follow from the store, the gem leaderboard.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

class PlayService : public platform::Component {
  public:
    static platform::Ref<PlayService> srv;

    // Identifiers registered at the games-services provider; product settings, not code.
    std::string achievement_1, achievement_2, achievement_3, achievement_4, achievement_5, achievement_6;
    std::string leaderboard_top_players;

    void awake() override;
    void start() override;
    void Report_Achiev();
    void GetAchiev(std::string id);
    void Report_Gem();
    void Show_leaderboard();
    void Show_achievements();
    static void describe(platform::TypeBuilder<PlayService>& b);

  private:
    void signedIn(bool success);
};

}  // namespace game
