// The chase camera that follows the vehicle the player drives: a chase view, a far chase view and the
// vehicle's fixed views, switched with the C key or the hub's camera button.
#pragma once

#include <vector>

#include "platform/core/reflection.h"

namespace platform {
class Transform;
}

namespace game {

class VehicleCamera : public platform::Component {
  public:
    platform::Ref<platform::Transform> target;
    float smooth = 0.3f;
    float distance = 5;
    float height = 1;
    float Angle = 20;
    platform::LayerMask lineOfSightMask{0};
    std::vector<platform::Ref<platform::Transform>> cameraSwitchView;
    int Switch = 0;
    float yVelocity = 0, xVelocity = 0;

    static constexpr float kFarExtra = 1.5f;
    static constexpr float kFixedBlend = 5;

    void lateUpdate() override;
    // The next view: 0, 1, ..., the number of extra views, then 0 again.
    void nextView();
    // Brings `Switch` into range after the views were replaced.
    void clampView();
    static void describe(platform::TypeBuilder<VehicleCamera>& b);
};

}  // namespace game
