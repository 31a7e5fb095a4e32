/*
 * Switches on one of three layout panels according to the ratio of width to height, read from the
 * main camera if there is one and from the device otherwise.
 */
#include "game/scenes/layout_chooser.h"

#include "platform/render/render_components.h"
#include "platform/scene/kept_instance.h"

namespace game {

platform::Ref<Aspect_ratio> Aspect_ratio::ratio;

void Aspect_ratio::describe(platform::TypeBuilder<Aspect_ratio>& b) {
    b.field("panel_18_9", &Aspect_ratio::panel_18_9);
    b.field("panel_16_9", &Aspect_ratio::panel_16_9);
    b.field("panel_4_3", &Aspect_ratio::panel_4_3);
    b.action("On_panel", &Aspect_ratio::On_panel);
    b.staticField("ratio", &Aspect_ratio::ratio);
}

void Aspect_ratio::awake() { platform::keepFirstInstance(*this, ratio); }

void Aspect_ratio::On_panel() {
    platform::Camera* cam = platform::Camera::main();
    float aspect = cam ? cam->effectiveAspect() : object().engine().device().aspect();
    // The tests run from widest to narrowest: 2160x1080 gives exactly 2.0 and takes this branch,
    // 1920x1080 gives 1.78 and takes the second, 1024x768 gives 1.33 and falls to the last. The
    // two panels not chosen are left as they were.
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

}  // namespace game
