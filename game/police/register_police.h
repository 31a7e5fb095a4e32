// Registers the police and traffic components: the road graph, its junction lights and the traffic AI.
#pragma once

namespace game {
void registerPoliceTypes();
}  // namespace game
