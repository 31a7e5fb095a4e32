/*
 * Enters the horse components in the registry once: a repeated call finds HorseControl, which is
 * added first, and leaves without adding anything.
 */
#include "game/horse/register_horse.h"

#include "game/horse/horse_riding.h"
#include "game/horse/rein_handles.h"

namespace game {

void registerHorseTypes() {
    auto& r = platform::Registry::instance();
    if (r.find("HorseControl")) return;
    r.add<HorseControl>("HorseControl");
    r.add<Horse_sit>("Horse_sit");
    r.add<Horse_button>("Horse_button");
    r.add<Horsefollow>("Horsefollow");
    r.add<Gallop>("Gallop");
    r.add<IKStrides>("IKStrides");
}

}  // namespace game
