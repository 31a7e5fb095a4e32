#include "game/ambient/register_ambient.h"

#include "game/ambient/audio_control.h"
#include "game/ambient/controller_switch_editor.h"
#include "game/ambient/map_controls.h"
#include "platform/core/reflection.h"

namespace game {

void registerAmbientTypes() {
    auto& r = platform::Registry::instance();
    r.add<AudioControl>("AudioControl");
    r.add<AudioON>("AudioON");
    r.add<Controller_switch_editor>("Controller_switch_editor");
    r.add<Minimap_set>("Minimap_set");
    r.add<MapOpenClose>("MapOpenClose");
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        r.addResetHook([] { AudioControl::sound.reset(); });
    }
}

}  // namespace game
