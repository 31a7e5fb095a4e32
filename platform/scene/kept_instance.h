// The rule of components that live across scene loads: the first instance keeps its object across loads and
// becomes the scene-wide instance; any later one destroys its own object.
#pragma once

#include "platform/core/engine.h"

namespace platform {

// Call from awake. True for the instance that stays; a false caller's object is already on its way out.
template <class T>
bool keepFirstInstance(T& self, Ref<T>& instance) {
    if (instance && instance.get() != &self) {
        destroy(self.object());
        return false;
    }
    self.object().keepAcrossLoads();
    instance = &self;
    return true;
}

}  // namespace platform
