/*
 * Each frame checks the preference store until it reports a problem, then builds one message, logs
 * it once and counts down the real seconds for which the banner is drawn.
 */
#include "platform/app/saving_notice.h"

#include "platform/core/log.h"
#include "platform/storage/preferences.h"
#include "platform/ui/gui.h"

namespace platform {

// A non-empty text_ marks the problem as caught: from then on the store is not asked again, and a
// later problem changes nothing.
void SavingNotice::update() {
    if (text_.empty()) {
        const std::string& problem = prefs().problem();
        if (problem.empty()) return;
        text_ = "Progress cannot be saved: " + problem;
        left_ = kShownSeconds;
        logWarning("saving: {}", text_);
    }
    // Real time: a paused game still shows the notice for its few seconds.
    left_ -= object().engine().time().unscaledDeltaTime;
}

void SavingNotice::onGui() {
    if (left_ <= 0) return;
    const Device& d = object().engine().device();
    const float w = static_cast<float>(d.screenWidth()), h = static_cast<float>(d.screenHeight());
    // The bottom 12% of the screen: at 1080 pixels high the band starts at 950.4.
    const Rect band{0, h * 0.88f, w, h * 0.12f};
    gui::box(band, Color(0.55f, 0.05f, 0.05f, 0.9f));
    gui::Style style;
    style.fontSize = h * 0.03f;
    style.alignment = TextAlignment::MiddleCenter;
    style.wrap = true;
    gui::label(Rect{w * 0.03f, band.y, w * 0.94f, band.height}, text_, style);
}

void addSavingNotice(Engine& engine) {
    SceneObject& o = engine.createObject("SavingNotice");
    o.keepAcrossLoads();
    o.addComponent<SavingNotice>();
}

}  // namespace platform
