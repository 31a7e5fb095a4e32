// Every game component, registered by its name in one place.
#pragma once

namespace game {

void registerAll();

}  // namespace game
