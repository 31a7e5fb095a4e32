// The driving camera's view distance by the device's memory, and its widening with motion blur while the
// followed vehicle's nitro runs.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class CamFar : public platform::Component {
  public:
    int ram1 = 0, ram2 = 0, ram3 = 0, ram4 = 0;

    static constexpr float kNitroFov = 100;
    static constexpr float kPlainFov = 60;
    static constexpr float kFovStep = 0.5f;  // degrees a frame

    void awake() override;
    void update() override;
    // The view distance for a device with this much memory.
    int farFor(int memoryMB) const;
    static void describe(platform::TypeBuilder<CamFar>& b);
};

}  // namespace game
