// Registers the physics components by the names scene files use.
#pragma once

namespace platform {
void registerPhysicsTypes();
}
