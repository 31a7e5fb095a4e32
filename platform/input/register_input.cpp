#include "platform/input/register_input.h"

#include "platform/core/reflection.h"
#include "platform/input/input.h"

namespace platform {

void registerInputTypes() {
    Registry& r = Registry::instance();
    if (r.find("Input")) return;
    TypeInfo& info = r.staticClass("Input");
    // Lives in the engine's input system, so it resets with the engine; without an engine it reads false.
    addStaticProperty<bool>(
        info, "gyroEnabled", [] { return Engine::exists() && input().gyroEnabled(); },
        [](bool on) {
            if (Engine::exists()) input().setGyroEnabled(on);
        });
    addStaticProperty<int>(info, "touchCount", [] { return Engine::exists() ? input().touchCount() : 0; },
                           {});
}

}  // namespace platform
