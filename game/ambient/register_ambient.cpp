/*
 * Adds the component types to the registry under the string names given here, and has the registry
 * clear the static AudioControl reference on reset. RandomHeading is not added itself, just the
 * three tree types derived from it.
 */
#include "game/ambient/register_ambient.h"

#include "game/ambient/ambient_motion.h"
#include "game/ambient/audio_control.h"
#include "game/ambient/controller_switch_editor.h"
#include "game/ambient/for_slide.h"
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
    r.add<rRotate_V1_Trees>("rRotate_V1_Trees");
    r.add<rRotate_V2_Trees>("rRotate_V2_Trees");
    r.add<rRotate_V3_Trees>("rRotate_V3_Trees");
    r.add<Scroll>("Scroll");
    r.add<Rotation>("Rotation");
    r.add<Runner>("Runner");
    r.add<Follow>("Follow");
    r.add<AnimatorON>("AnimatorON");
    r.add<Particle_play>("Particle_play");
    r.add<ForMaterial>("ForMaterial");
    r.add<ForSlide>("ForSlide");
    r.add<BlurOnOff>("BlurOnOff");
    r.add<DisplayFrame>("DisplayFrame");
    // The flag outlives the call, so calling this function again adds the types again but not a
    // second hook.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // A static is not tied to a scene object's life; without this, a reference from before the
        // reset would carry over.
        r.addResetHook([] { AudioControl::sound.reset(); });
    }
}

}  // namespace game
