/*
 * Makes the player components known to the shared type registry, each under its class name, and
 * adds the hook that clears the helicopter's static reference.
 */
#include "game/player/register_player.h"

#include "game/player/balloon.h"
#include "game/player/change_clothes.h"
#include "game/player/heli.h"
#include "game/player/player_camera.h"
#include "game/player/player_customization.h"
#include "game/player/ship.h"
#include "game/player/third_person_character.h"

namespace game {

void registerPlayerTypes() {
    auto& r = platform::Registry::instance();
    // PlayerCamera is the first type added, so finding it means an earlier call has run; returning
    // here keeps the types and the reset hook from being added twice.
    if (r.find("PlayerCamera")) return;
    r.add<PlayerCamera>("PlayerCamera");
    r.add<PlayerCamera1>("PlayerCamera1");
    r.add<ChangeCamera>("ChangeCamera");
    r.add<ThirdPersonCharacter>("ThirdPersonCharacter");
    r.add<ThirdPersonUserControl>("ThirdPersonUserControl");
    r.add<Change_clothes>("Change_clothes");
    r.add<Player_customization>("Player_customization");
    r.add<Player_rot>("Player_rot");
    r.add<PanelSlide>("PanelSlide");
    r.add<Heli>("Heli");
    r.add<HeliCamera>("HeliCamera");
    r.add<HeliStation>("HeliStation");
    r.add<MyController>("MyController");
    r.add<InOutShip>("InOutShip");
    r.add<SwimmingAnimator>("SwimmingAnimator");
    r.addResetHook(Heli::resetStatics);
}

}  // namespace game
