// The frame-time overlay: the smoothed frame time and the frame rate it means.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

class FPSdisplay : public platform::Component {
  public:
    float deltaTime = 0;

    void update() override;
    void onGui() override;
    // "16.7 ms (60 fps)"; 0 fps until a frame time is known. While paused the last figure stays.
    static std::string label(float deltaTime);
    static void describe(platform::TypeBuilder<FPSdisplay>& b);
};

}  // namespace game
