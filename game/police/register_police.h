// Registers the police and traffic components.
#pragma once

namespace game {
void registerPoliceTypes();
}  // namespace game
