// Registers the player and camera components.
#pragma once

namespace game {
void registerPlayerTypes();
}  // namespace game
