// Registers the police components: the road graph and its junction lights.
#pragma once

namespace game {
void registerPoliceTypes();
}  // namespace game
