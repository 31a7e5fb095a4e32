/*
 * Polls F5 every update and flips the display mode from what the device reports at that moment, so
 * no separate mode flag can fall out of step.
 */
#include "game/scenes/full_screen_option.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace game {

void FullScreenOption::update() {
    if (!platform::input().getKeyDown("f5")) return;
    const platform::Device& d = object().engine().device();
    if (d.fullScreen())
        platform::setScreenResolution(1280, 720, false);
    else
        platform::setScreenResolution(d.screenWidth(), d.screenHeight(), true);
}

}  // namespace game
