// Registers the horse riding and rein handle components.
#pragma once

namespace game {

void registerHorseTypes();

}  // namespace game
