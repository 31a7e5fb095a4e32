#include "game/scenes/fps_display.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/ui/gui.h"

namespace game {

void FPSdisplay::describe(platform::TypeBuilder<FPSdisplay>& b) {
    b.field("deltaTime", &FPSdisplay::deltaTime);
}

void FPSdisplay::update() {
    // A paused frame takes no game time: the last figure stays instead of decaying toward nothing.
    float dt = object().engine().time().deltaTime;
    if (dt > 0) deltaTime += (dt - deltaTime) * 0.1f;
}

std::string FPSdisplay::label(float dt) {
    float fps = dt >= 1e-4f ? 1.0f / dt : 0.0f;  // below a tenth of a millisecond is no frame time
    return fmt::format("{:.1f} ms ({:.0f} fps)", dt * 1000.0f, fps);
}

void FPSdisplay::onGui() {
    const platform::Device& d = object().engine().device();
    platform::gui::Style style;
    style.fontSize = static_cast<float>(d.screenHeight() * 5 / 100);
    style.color = platform::Color(0, 0, 0.5f, 1);
    style.alignment = platform::TextAlignment::LowerCenter;
    platform::Rect whole{0, 0, static_cast<float>(d.screenWidth()), static_cast<float>(d.screenHeight())};
    platform::gui::label(whole, label(deltaTime), style);
}

}  // namespace game
