// Registers the monetization and services components (advertising, games services, daily notification).
#pragma once

namespace game {
void registerServicesTypes();
}  // namespace game
