// The rein handles: while someone rides, the reins' loose ends lie in the rider's palms, and while the horse
// idles they ease back to their resting place on its neck.
#pragma once

#include "platform/core/reflection.h"

namespace platform {
class HorseController;
}

namespace game {

class IKStrides : public platform::Component {
  public:
    platform::Ref<platform::HorseController> myHorse;
    platform::Ref<platform::Transform> StrideHandle_L, StrideHandle_R;
    platform::Vec3 LocalStride_L{0}, LocalStride_R{0};
    platform::Ref<platform::Transform> riderHand_L, riderHand_R;

    // Fraction of the way home per second while idling, capped at all of it in one frame.
    static constexpr float kSettleRate = 5;

    void start() override;
    // After every animation: the hands are where this frame's pose put them.
    void lateUpdate() override;

    static void describe(platform::TypeBuilder<IKStrides>& b);
};

}  // namespace game
