// The layout panel for the screen's aspect ratio, chosen once a banner has loaded; kept across scene loads.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class Aspect_ratio : public platform::Component {
  public:
    static platform::Ref<Aspect_ratio> ratio;
    platform::Ref<platform::SceneObject> panel_18_9;
    platform::Ref<platform::SceneObject> panel_16_9;
    platform::Ref<platform::SceneObject> panel_4_3;

    void awake() override;
    void On_panel();
    static void describe(platform::TypeBuilder<Aspect_ratio>& b);
};

}  // namespace game
