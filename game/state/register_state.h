// Registers the game-state components (economy store, scene-return store, daily reward, level, nickname).
#pragma once

namespace game {
void registerStateTypes();
}  // namespace game
