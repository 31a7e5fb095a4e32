// Registers NavAgent and NavObstacle, and clears the run's surface cache between tests.
#pragma once

namespace platform {
void registerNavTypes();
}
