/*
 * Small display helpers that work independently of each other: a panel chosen by screen shape, a
 * full-screen key, a frame time readout and a screenshot key. Only Aspect_ratio shares state,
 * through its static ratio, which holds the one instance kept across scene loads.
 */
#include "game/scenes/display_options.h"

#include <cmath>
#include <filesystem>

#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/render/window.h"
#include "platform/ui/gui.h"

namespace game {

platform::Ref<Aspect_ratio> Aspect_ratio::ratio;

// ---------------------------------------------------------------- Aspect_ratio

void Aspect_ratio::describe(platform::TypeBuilder<Aspect_ratio>& b) {
    b.field("panel_18_9", &Aspect_ratio::panel_18_9);
    b.field("panel_16_9", &Aspect_ratio::panel_16_9);
    b.field("panel_4_3", &Aspect_ratio::panel_4_3);
    b.action("On_panel", &Aspect_ratio::On_panel);
    b.staticField("ratio", &Aspect_ratio::ratio);
}

void Aspect_ratio::awake() {
    // A scene loaded again brings another copy; it destroys its own object and returns before it
    // can replace the kept one.
    if (ratio && ratio.get() != this) {
        platform::destroy(object());
        return;
    }
    object().keepAcrossLoads();
    ratio = this;
}

void Aspect_ratio::On_panel() {
    platform::Camera* cam = platform::Camera::main();
    // Without a main camera the device's own aspect decides.
    float aspect = cam ? cam->effectiveAspect() : object().engine().device().aspect();
    // 2160 x 1080 gives 2.0 and takes the first panel, 1920 x 1080 gives about 1.78 and the
    // second, 1024 x 768 gives about 1.33 and the third. The other panels are not hidden here.
    if (aspect >= 2.0f) {
        if (panel_18_9) panel_18_9->setActive(true);
        platform::log("18:9");
    } else if (aspect >= 1.6f) {
        if (panel_16_9) panel_16_9->setActive(true);
        platform::log("16:9");
    } else {
        if (panel_4_3) panel_4_3->setActive(true);
        platform::log("4:3");
    }
}

// ---------------------------------------------------------------- FullScreenOption

void FullScreenOption::update() {
    if (!platform::input().getKeyDown("f5")) return;
    const platform::Device& d = object().engine().device();
    if (d.fullScreen())
        platform::setScreenResolution(1280, 720, false);
    else
        platform::setScreenResolution(d.screenWidth(), d.screenHeight(), true);
}

// ---------------------------------------------------------------- FPSdisplay

void FPSdisplay::describe(platform::TypeBuilder<FPSdisplay>& b) {
    b.field("deltaTime", &FPSdisplay::deltaTime);
}

// Moves a tenth of the way to the latest frame time, so the readout stays steady: from 0.016, a
// frame of 0.036 gives 0.018.
void FPSdisplay::update() { deltaTime += (object().engine().time().deltaTime - deltaTime) * 0.1f; }

std::string FPSdisplay::label(float dt) {
    // The smoothed time is 0 before the first update, and the test avoids dividing by it. A dt of
    // 0.02 reads "20.0 ms (50 fps)".
    float fps = dt > 0 ? 1.0f / dt : 0.0f;
    return fmt::format("{:.1f} ms ({:.0f} fps)", dt * 1000.0f, fps);
}

void FPSdisplay::onGui() {
    const platform::Device& d = object().engine().device();
    platform::gui::Style style;
    // Five percent of the height in whole pixels: 1080 gives 54.
    style.fontSize = static_cast<float>(d.screenHeight() * 5 / 100);
    style.color = platform::Color(0, 0, 0.5f, 1);
    style.alignment = platform::TextAlignment::LowerCenter;
    platform::Rect whole{0, 0, static_cast<float>(d.screenWidth()), static_cast<float>(d.screenHeight())};
    platform::gui::label(whole, label(deltaTime), style);
}

// ---------------------------------------------------------------- TakeScreenshot

void TakeScreenshot::describe(platform::TypeBuilder<TakeScreenshot>& b) {
    b.field("screenshotCount", &TakeScreenshot::screenshotCount);
}

// Counts up before testing, so a count of 0 tries screenshot1.png first. Files left by earlier
// runs are skipped, not overwritten.
std::string TakeScreenshot::nextName() {
    std::string name;
    do {
        ++screenshotCount;
        name = "screenshot" + std::to_string(screenshotCount) + ".png";
    } while (std::filesystem::exists(name));
    return name;
}

void TakeScreenshot::update() {
    if (platform::input().getKeyDown("f9")) platform::takeScreenshot(object().engine(), nextName());
}

}  // namespace game
