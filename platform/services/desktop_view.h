// The desktop screens as UI objects: a canvas above every other, kept across scene loads, rebuilt when what
// is shown changes. Its close button is "ServicesScreen/Panel/Close", so scripts tap it as a finger would.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/object.h"
#include "platform/core/scene_object.h"

namespace platform {

class DesktopScreens;
class Text;
class Button;

class DesktopScreensView {
  public:
    explicit DesktopScreensView(DesktopScreens& screens) : screens_(screens) {}
    ~DesktopScreensView();
    DesktopScreensView(const DesktopScreensView&) = delete;
    DesktopScreensView& operator=(const DesktopScreensView&) = delete;
    // Once a frame.
    void sync();

  private:
    void rebuild();
    void refresh();
    DesktopScreens& screens_;
    uint64_t built_ = ~uint64_t{0};
    Ref<SceneObject> root_;
    Ref<Text> countdown_;
    Ref<Button> close_;
    // Click listeners outlive nothing: they check this before reaching the screens.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
