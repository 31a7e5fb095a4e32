// The driving camera's view distance by the device's memory.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class CamFar : public platform::Component {
  public:
    int ram1 = 0, ram2 = 0, ram3 = 0, ram4 = 0;

    void awake() override;
    // The view distance for a device with this much memory.
    int farFor(int memoryMB) const;
    static void describe(platform::TypeBuilder<CamFar>& b);
};

}  // namespace game
