// Display helpers: the layout panel chosen by aspect ratio once a banner loads, the desktop full-screen key,
// the frame-time overlay and the screenshot key.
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

class FullScreenOption : public platform::Component {
  public:
    void update() override;
    static void describe(platform::TypeBuilder<FullScreenOption>&) {}
};

class FPSdisplay : public platform::Component {
  public:
    float deltaTime = 0;

    void update() override;
    void onGui() override;
    // "16.7 ms (60 fps)"; 0 fps until a frame time is known.
    static std::string label(float deltaTime);
    static void describe(platform::TypeBuilder<FPSdisplay>& b);
};

class TakeScreenshot : public platform::Component {
  public:
    int screenshotCount = 0;

    void update() override;
    // The next free "screenshotN.png" in the working directory.
    std::string nextName();
    static void describe(platform::TypeBuilder<TakeScreenshot>& b);
};

}  // namespace game
