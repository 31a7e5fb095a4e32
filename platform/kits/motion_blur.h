// Camera motion blur, simply: while enabled, its camera renders into one of two textures in turn and a
// screen-filling image shows this frame's picture with the previous one blended over it by `amount`.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/render/render_components.h"
#include "platform/ui/graphics.h"

namespace platform {

// On a screen camera's object; enabling and disabling the component switches the effect. The blurred picture
// sits below every canvas, so the game's UI stays sharp; cameras drawn after this one are covered by it.
class MotionBlur final : public Component {
  public:
    float amount = 0.5f;  // share of the previous frame, 0 to 0.9

    static void describe(TypeBuilder<MotionBlur>& t) { t.field("amount", &MotionBlur::amount); }
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;
    void onDestroy() override;

    bool active() const { return static_cast<bool>(camera_); }

  private:
    void restore();
    Ref<Camera> camera_;
    std::string savedTarget_;
    int savedWidth_ = 0, savedHeight_ = 0;
    Ref<SceneObject> overlay_;
    Ref<Image> current_, previous_;
    int frame_ = 0;
};

}  // namespace platform
