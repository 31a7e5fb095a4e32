/*
 * Saves a picture on F9, carrying the number on from the last shot so the search for a free name
 * need not restart at 1.
 */
#include "game/scenes/take_screenshot.h"

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace game {

void TakeScreenshot::describe(platform::TypeBuilder<TakeScreenshot>& b) {
    b.field("screenshotCount", &TakeScreenshot::screenshotCount);
}

std::string TakeScreenshot::nextName() {
    std::string name;
    // With screenshot1.png and screenshot2.png on disk and a count of 0, this stops at
    // screenshot3.png and leaves the count at 3. Counting before the test gives two calls in a row
    // different names even if the first file is not written yet.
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
