// Registers the vehicle components by their names.
#pragma once

namespace game {

void registerVehiclesTypes();

}  // namespace game
