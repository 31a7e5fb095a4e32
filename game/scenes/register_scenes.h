// Registers the scene-flow components (transitions, streaming, menu, pause and wasted, display options).
#pragma once

namespace game {
void registerScenesTypes();
}  // namespace game
