// Registers the kits' components by their names.
#pragma once

namespace platform {

void registerKitsTypes();

}  // namespace platform
