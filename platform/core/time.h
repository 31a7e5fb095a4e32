// Game time: the frame's scaled step, the fixed physics step, and the time scale that freezes them.
#pragma once

#include <cstdint>

namespace platform {

struct Time {
    float deltaTime = 0;  // scaled; the fixed step inside physics steps
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.333f;
    float timeScale = 1;
    double time = 0;  // game time: sum of scaled frame steps
    double unscaledTime = 0;
    double fixedTime = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

const Time& time();

}  // namespace platform
