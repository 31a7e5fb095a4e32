// Registers the police and traffic components: the traffic AI's car state, the road graph and its lights.
#pragma once

namespace game {
void registerPoliceTypes();
}  // namespace game
