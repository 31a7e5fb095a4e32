// Registers the gym stations and fitness activities by their names.
#pragma once

namespace game {

void registerFitnessTypes();

}  // namespace game
