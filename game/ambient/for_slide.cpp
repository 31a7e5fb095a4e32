/*
 * Slides a strip by animating one page position, i, between whole-number stops. A button press
 * just raises a direction flag; update() places the strip from i, then advances i to the bound on
 * that side, snaps to it, clears the flag and shifts both bounds by one. start() has to read the
 * strip's position before the first placement, because both end positions come from it.
 */
#include "game/ambient/for_slide.h"

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace game {

namespace {

constexpr float kLastPage = 6;
constexpr float kPageWidth = 600;
constexpr float kPagesPerSecond = 3;

void setInteractable(const platform::Ref<platform::Button>& b, bool on) {
    if (b) b->interactable = on;
}

}  // namespace

float ForSlide::stripX() const {
    if (!obj) return 0;
    if (auto* rect = obj->getComponent<platform::UiRect>()) return rect->anchoredPosition.x;
    return obj->transform().localPosition.x;
}

void ForSlide::placeStrip(float x) {
    if (!obj) return;
    if (auto* rect = obj->getComponent<platform::UiRect>()) {
        rect->anchoredPosition.x = x;
        return;
    }
    platform::Transform& t = obj->transform();
    t.localPosition = {x, t.localPosition.y, 0};
}

void ForSlide::start() {
    // The bounds are the neighbouring pages: starting on page 2 gives max 3 and min 1.
    max = i + 1;
    min = i - 1;
    Pos_Min = stripX();
    // The strip's position at start counts as page 0, whatever i is. From 0 the far end is -3600,
    // and i = 2.5 lands on -1500.
    Pos_Max = Pos_Min - kLastPage * kPageWidth;
}

void ForSlide::onEnable() {
    if (i == 0) setInteractable(but_L, false);
    if (i == kLastPage) setInteractable(but_R, false);
}

void ForSlide::Go_right() {
    // max passes 6 only when i rests on the last page.
    if (bo || ob || max > kLastPage) return;
    bo = true;
}

void ForSlide::Go_left() {
    if (bo || ob || min < 0) return;
    ob = true;
}

void ForSlide::update() {
    placeStrip(platform::lerp(Pos_Min, Pos_Max, i / kLastPage));
    const float step = kPagesPerSecond * object().engine().time().deltaTime;
    if (bo) {
        i += step;
        if (i >= max) {
            // Snapping removes the overshoot of a long frame and makes i exactly whole, which the
            // equality tests below depend on.
            i = max;
            bo = false;
            if (i == kLastPage) setInteractable(but_R, false);
            // Arriving at 1 from the left means page 0 was just left, so there is a page to go
            // back to.
            if (i == 1) setInteractable(but_L, true);
            max += 1;
            min += 1;
        }
    }
    if (ob) {
        i -= step;
        if (i <= min) {
            i = min;
            ob = false;
            if (i == 0) setInteractable(but_L, false);
            if (i == kLastPage - 1) setInteractable(but_R, true);
            max -= 1;
            min -= 1;
        }
    }
}

void ForSlide::describe(platform::TypeBuilder<ForSlide>& b) {
    b.field("obj", &ForSlide::obj)
        .field("but_R", &ForSlide::but_R)
        .field("but_L", &ForSlide::but_L)
        .field("i", &ForSlide::i)
        .field("max", &ForSlide::max)
        .field("min", &ForSlide::min)
        .field("Pos_Min", &ForSlide::Pos_Min)
        .field("Pos_Max", &ForSlide::Pos_Max)
        .field("bo", &ForSlide::bo)
        .field("ob", &ForSlide::ob);
    b.action("Go_right", &ForSlide::Go_right).action("Go_left", &ForSlide::Go_left);
}

}  // namespace game
