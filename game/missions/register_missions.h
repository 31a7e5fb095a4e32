// Registers the mission family, its checkpoints, presentation and pickups, and the ball, by their names.
#pragma once

namespace game {

void registerMissionsTypes();

}  // namespace game
