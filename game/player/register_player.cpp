#include "game/player/register_player.h"

#include "game/player/player_camera.h"
#include "game/player/player_stand_in.h"

namespace game {

void registerPlayerTypes() {
    auto& r = platform::Registry::instance();
    if (r.find("PlayerCamera")) return;
    r.add<PlayerCamera>("PlayerCamera");
    r.add<PlayerCamera1>("PlayerCamera1");
    r.add<PlayerStandIn>("PlayerStandIn");
}

}  // namespace game
