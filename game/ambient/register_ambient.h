// Registers the ambient and presentation components by their names.
#pragma once

namespace game {

void registerAmbientTypes();

}  // namespace game
