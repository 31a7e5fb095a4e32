/*
 * Turns the pointer calls of UiSystem into axis values or onDrag calls. Each control takes one
 * pointer at a time: pointerDown refuses a second, and moves and ends with another id are ignored.
 * The joystick's value stays until the next move, while the touch pad's is zeroed by
 * beforePointers at the start of each frame's routing.
 */
#include "platform/ui/pointer_controls.h"

#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace platform {

namespace {
float scaleOf(const Component& c) {
    const Canvas* canvas = canvasOf(c.object());
    return canvas ? canvas->scale() : 1.0f;
}
void writeAxes(const Component& c, AxesToUse use, const std::string& h, const std::string& v, Vec2 value) {
    Input& in = c.object().engine().requireSystem<Input>();
    // An axis that is not in use is left unwritten rather than zeroed, so another control can
    // drive it.
    if (use != AxesToUse::OnlyVertical) in.setVirtualAxis(h, value.x);
    if (use != AxesToUse::OnlyHorizontal) in.setVirtualAxis(v, value.y);
}
}  // namespace

// --- Joystick

void Joystick::onEnable() { write(Vec2{0}); }

bool Joystick::pointerDown(const PointerEvent& e) {
    if (held_) return false;
    const UiRect* r = getComponent<UiRect>();
    rest_ = r ? r->anchoredPosition : Vec2{0};
    // Taken once per press: follow() moves the knob itself, so measuring from its current centre
    // would feed its own motion back into the offset.
    restCenter_ = screenRectOf(object()).center();
    held_ = true;
    pointer_ = e.pointerId;
    follow(e.position);
    return true;
}

void Joystick::pointerMove(const PointerEvent& e) {
    if (held_ && e.pointerId == pointer_) follow(e.position);
}

void Joystick::pointerUp(const PointerEvent& e, bool) {
    if (held_ && e.pointerId == pointer_) reset();
}

void Joystick::follow(Vec2 position) {
    const float scale = scaleOf(*this);
    // Pointer positions are in pixels, so the range is scaled to match. The floor keeps the
    // divisions below from dividing by zero when movementRange is 0.
    const float range = std::max(movementRange * scale, 1e-3f);
    Vec2 d = position - restCenter_;
    if (axesToUse == AxesToUse::OnlyHorizontal) d.y = 0;
    if (axesToUse == AxesToUse::OnlyVertical) d.x = 0;
    const float len = glm::length(d);
    // With range 100 and scale 2, range is 200 pixels: a drag of (300, 0) is cut to (200, 0), the
    // knob moves 100 canvas units and the axis reads 1.
    if (len > range) d *= range / len;
    if (UiRect* r = getComponent<UiRect>()) r->anchoredPosition = rest_ + d / scale;
    write(d / range);
}

void Joystick::write(Vec2 value) { writeAxes(*this, axesToUse, horizontalAxis, verticalAxis, value); }

void Joystick::reset() {
    // rest_ holds a real position only once a press has begun, so an idle joystick that is
    // disabled keeps its place.
    if (held_)
        if (UiRect* r = getComponent<UiRect>()) r->anchoredPosition = rest_;
    held_ = false;
    write(Vec2{0});
}

void Joystick::describe(TypeBuilder<Joystick>& t) {
    t.field("movementRange", &Joystick::movementRange).field("axesToUse", &Joystick::axesToUse);
    t.field("horizontalAxis", &Joystick::horizontalAxis).field("verticalAxis", &Joystick::verticalAxis);
}

// --- TouchPad

bool TouchPad::pointerDown(const PointerEvent& e) {
    if (held_) return false;
    held_ = true;
    pointer_ = e.pointerId;
    write(Vec2{0});
    return true;
}

void TouchPad::pointerMove(const PointerEvent& e) {
    // A 30 pixel move at scale 2 and sensitivity 0.1 writes 1.5; the value is not clamped to 1.
    if (held_ && e.pointerId == pointer_) write(e.delta / scaleOf(*this) * sensitivity);
}

void TouchPad::pointerUp(const PointerEvent& e, bool) {
    if (!held_ || e.pointerId != pointer_) return;
    held_ = false;
    write(Vec2{0});
}

void TouchPad::onDisable() {
    held_ = false;
    write(Vec2{0});
}

void TouchPad::write(Vec2 value) { writeAxes(*this, axesToUse, horizontalAxis, verticalAxis, value); }

void TouchPad::describe(TypeBuilder<TouchPad>& t) {
    t.field("sensitivity", &TouchPad::sensitivity).field("axesToUse", &TouchPad::axesToUse);
    t.field("horizontalAxis", &TouchPad::horizontalAxis).field("verticalAxis", &TouchPad::verticalAxis);
}

// --- DragArea

bool DragArea::pointerDown(const PointerEvent& e) {
    if (held_) return false;
    held_ = true;
    pointer_ = e.pointerId;
    send(e);
    return true;
}

void DragArea::pointerMove(const PointerEvent& e) {
    if (held_ && e.pointerId == pointer_) send(e);
}

void DragArea::pointerUp(const PointerEvent& e, bool) {
    if (!held_ || e.pointerId != pointer_) return;
    held_ = false;
    // The pointer is freed in either case, but the last onDrag goes out only while this component
    // is active.
    if (isActiveAndEnabled()) send(e);
}

void DragArea::send(const PointerEvent& e) {
    // A handler may add or remove components, so the loop runs over a snapshot of references and
    // checks each one again just before its call.
    std::vector<Ref<Component>> targets;
    for (auto& c : object().components()) targets.emplace_back(c.get());
    for (auto& ref : targets)
        if (Component* c = ref.get(); c && c->isActiveAndEnabled())
            object().engine().guarded(*c, "onDrag", [&] { c->onDrag(e); });
}

}  // namespace platform
