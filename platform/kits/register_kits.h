// Registers the kits' components by their engine names.
#pragma once

namespace platform {
void registerKitTypes();
}  // namespace platform
