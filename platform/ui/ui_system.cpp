/*
 * Routes pointers and typing to the controls of the canvases and builds the list of items to draw.
 * Hit testing and drawing share one tree walk, so what is drawn last is also what a pointer hits
 * first. sampleInput turns mouse and touch state into begin, move and end calls, with held_ tying
 * each pointer to the control that took it and focused_ naming the field that gets the typing.
 * Script taps and presses add touches to Input and so pass through the same routing as a finger.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "platform/input/input.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_controls.h"

namespace platform {

namespace {

// Alpha is multiplied too, so a half transparent tint fades an opaque graphic by half.
Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Rect screenOf(const Engine& e) {
    const Device& d = const_cast<Engine&>(e).device();
    return {0, 0, static_cast<float>(d.screenWidth()), static_cast<float>(d.screenHeight())};
}

// The UI parts of one object, found in one pass over its components.
struct Parts {
    const Canvas* canvas = nullptr;
    const UiRect* rect = nullptr;
    const PointerReceiver* receiver = nullptr;  // the first enabled one
    // Counts disabled graphics as well, so switching off a control's only graphic does not make
    // its bare rectangle take hits.
    bool anyGraphic = false;
    bool raycast = false;  // an enabled graphic that takes raycasts
};

// Walks run over every UI object each frame, so the engine's own final types are told apart by their exact
// type and only foreign components pay for a dynamic_cast.
template <class T>
const T* as(const Component* k, const std::type_info& t) {
    // Nothing can derive from a final class, so comparing exact types loses no match; other
    // classes may be subclassed and need the cast.
    if constexpr (std::is_final_v<T>)
        return t == typeid(T) ? static_cast<const T*>(k) : nullptr;
    else
        return dynamic_cast<const T*>(k);
}

const Graphic* asGraphic(const Component* k, const std::type_info& t) {
    if (t == typeid(Image)) return static_cast<const Image*>(k);
    if (t == typeid(Text)) return static_cast<const Text*>(k);
    // Common types known not to be graphics, turned away before the slower cast.
    if (t == typeid(Transform) || t == typeid(UiRect) || t == typeid(Button)) return nullptr;
    return dynamic_cast<const Graphic*>(k);
}

const PointerReceiver* asReceiver(const Component* k, const std::type_info& t) {
    if (t == typeid(Button)) return static_cast<const Button*>(k);
    if (t == typeid(Toggle)) return static_cast<const Toggle*>(k);
    if (t == typeid(InputField)) return static_cast<const InputField*>(k);
    if (t == typeid(Joystick)) return static_cast<const Joystick*>(k);
    if (t == typeid(TouchPad)) return static_cast<const TouchPad*>(k);
    if (t == typeid(DragArea)) return static_cast<const DragArea*>(k);
    return dynamic_cast<const PointerReceiver*>(k);
}

Parts partsOf(const SceneObject& o) {
    Parts p;
    for (const auto& c : o.components()) {
        const Component* k = c.get();
        const std::type_info& t = typeid(*k);
        if (t == typeid(Transform)) continue;
        // The branches exclude one another, so a component fills one role, with Graphic tested
        // first.
        if (const Graphic* g = asGraphic(k, t)) {
            p.anyGraphic = true;
            p.raycast = p.raycast || (g->enabled() && g->raycastTarget);
        } else if (const auto* u = as<UiRect>(k, t)) {
            p.rect = u;
        } else if (const auto* cv = as<Canvas>(k, t)) {
            p.canvas = cv;
        } else if (const PointerReceiver* r = asReceiver(k, t)) {
            if (!p.receiver && r->enabled()) p.receiver = r;
        }
    }
    return p;
}

// Pre-order over the visible tree of a root canvas: parents before children, children in sibling order, which
// is the drawing order (later on top).
template <class F>
void walk(SceneObject& o, const Rect& parentRect, const Rect& clip, float scale, bool root, F& visit) {
    // Returning here drops the whole subtree, and so does a disabled canvas, nested ones included.
    if (!o.activeInHierarchy()) return;
    const Parts parts = partsOf(o);
    if (parts.canvas && !parts.canvas->enabled()) return;
    Rect r = parentRect;
    // A root canvas spans the rectangle it is given, here the screen, so a UiRect on the same
    // object is ignored.
    const UiRect* u = root ? nullptr : parts.rect;
    if (u) r = u->layout(parentRect, scale);
    // Clips only shrink on the way down, since each is intersected with the one above. The
    // clipping object is held to its own rectangle as well.
    const Rect inner = u && u->clip ? clip.intersect(r) : clip;
    visit(o, parts, r, inner);
    for (Transform* child : o.transform().children()) walk(child->object(), r, inner, scale, false, visit);
}

// A control without any graphic is hit over its own rectangle.
bool takesRaycast(const Parts& p) { return p.raycast || (!p.anyGraphic && p.receiver); }

std::string typeName(const Component& c) { return c.type() ? c.type()->name : std::string("control"); }

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine), input_(engine.requireSystem<Input>()) {}

UiSystem& ui() { return Engine::current().requireSystem<UiSystem>(); }

void UiSystem::addCanvas(Canvas& c) {
    // Adding a canvas twice would walk it twice and draw its items twice.
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.emplace_back(&c);
}

void UiSystem::removeCanvas(Canvas& c) {
    // Entries whose canvas is already gone are swept out in the same pass.
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

std::vector<Canvas*> UiSystem::rootCanvases() const {
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& r : canvases_)
        if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
    // Lowest first, so the highest sortOrder is drawn last and on top. Equal orders fall back to
    // the serial, which keeps the result the same from frame to frame.
    std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->serial() < b->serial();
    });
    return out;
}

// Finds the topmost object that takes raycasts at p, by letting each later hit replace the earlier
// one. The point must lie in both the object's rectangle and its clip, so parts that are cut away
// take no hits. Null when nothing is hit.
SceneObject* UiSystem::hitTest(Vec2 p) const {
    const Rect screen = screenOf(engine_);
    SceneObject* top = nullptr;
    auto visit = [&](SceneObject& o, const Parts& parts, const Rect& r, const Rect& clip) {
        if (takesRaycast(parts) && clip.contains(p) && r.contains(p)) top = &o;
    };
    // The last hit in drawing order is the one on top.
    for (Canvas* c : rootCanvases()) walk(c->object(), screen, screen, c->scale(), true, visit);
    return top;
}

PointerReceiver* UiSystem::receiverOf(const SceneObject& o, bool includeDisabled) {
    // The nearest control wins, so a press on a caption reaches the button above it. A disabled
    // control is passed over and the search goes on upwards.
    for (const SceneObject* x = &o; x; x = x->parentObject()) {
        for (PointerReceiver* r : x->getComponents<PointerReceiver>())
            if (includeDisabled || r->enabled()) return r;
        // Tested after the receivers of this object, so a control on the root canvas itself is
        // still found.
        if (const Canvas* c = x->getComponent<Canvas>(); c && c->isRoot()) break;
    }
    return nullptr;
}

bool UiSystem::overUi(Vec2 screen) const { return hitTest(screen) != nullptr; }

PointerReceiver* UiSystem::receiverAt(Vec2 screen) const {
    SceneObject* top = hitTest(screen);
    return top ? receiverOf(*top) : nullptr;
}

// --- pointer routing

PointerEvent UiSystem::event(const Held& h, PointerPhase phase, Vec2 position) const {
    PointerEvent e;
    e.pointerId = h.pointer;
    e.phase = phase;
    e.position = position;
    // Motion since the last event of this pointer, so callers must build the event before they
    // update lastPosition.
    e.delta = position - h.lastPosition;
    e.pressPosition = h.pressPosition;
    e.pressed = h.receiver ? &h.receiver->object() : nullptr;
    return e;
}

void UiSystem::sampleInput() {
    // A control destroyed during its press is forgotten without a pointerUp.
    std::erase_if(held_, [](const Held& h) { return !h.receiver; });
    // A script press whose object was destroyed lifts its finger, as the hand would leave the glass.
    std::erase_if(scriptPresses_, [&](const auto& p) {
        if (p.first) return false;
        if (const Touch* t = input_.touch(p.second)) input_.touchEnded(p.second, t->position);
        return true;
    });
    // Must come before the moves below: TouchPad zeroes its axes here, and a move in this frame
    // then writes the new value over the zero.
    for (Held& h : held_)
        if (PointerReceiver* r = h.receiver.get(); r && r->isActiveAndEnabled())
            engine_.guarded(*r, "beforePointers", [r] { r->beforePointers(); });

    const Vec2 mouse = input_.mousePosition();
    if (input_.getMouseButtonDown(0))
        begin(Input::kMousePointer, mouse);
    else if (input_.getMouseButton(0))
        move(Input::kMousePointer, mouse);
    // Tested apart from the branches above, so a button pressed and let go within one frame still
    // gets its begin and its end.
    if (input_.getMouseButtonUp(0)) end(Input::kMousePointer, mouse, false);

    for (const Touch& t : input_.touches()) {
        switch (t.phase) {
            case TouchPhase::Began:
                begin(t.id, t.position);
                break;
            case TouchPhase::Moved:
                move(t.id, t.position);
                break;
            case TouchPhase::Ended:
                end(t.id, t.position, false);
                break;
            case TouchPhase::Canceled:
                end(t.id, t.position, true);
                break;
            case TouchPhase::Stationary:
                break;
        }
    }

    // Comes after the pointers, so a field focused by a click in this frame already receives the
    // frame's typing, and one that just lost focus does not.
    if (InputField* f = focused_.get()) {
        if (!f->isActiveAndEnabled() || !f->interactable)
            focus(nullptr);
        else
            engine_.guarded(*f, "typing", [&] { f->processTyping(input_); });
    }
}

void UiSystem::begin(int pointer, Vec2 position) {
    end(pointer, position, true);  // a pointer whose end we never saw
    PointerReceiver* r = receiverAt(position);
    // Placed before the checks below, so a press on empty space or on a control that is not
    // interactable also ends the edit.
    if (InputField* f = focused_.get(); f && f != r) focus(nullptr);  // a press elsewhere ends the edit
    if (!r || !r->isActiveAndEnabled() || !r->isInteractable()) return;
    // Press and last position start out equal, which makes the delta of the begin event zero.
    Held h{pointer, r, position, position};
    const PointerEvent e = event(h, PointerPhase::Begin, position);
    bool took = false;
    engine_.guarded(*r, "pointerDown", [&] { took = r->pointerDown(e); });
    // Stored only when pointerDown returned true; a refused pointer gets no moves and no end.
    if (took) held_.push_back(std::move(h));
}

void UiSystem::move(int pointer, Vec2 position) {
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.pointer == pointer; });
    // A pointer that nobody took, or one that has not moved, sends nothing.
    if (it == held_.end() || it->lastPosition == position) return;
    const PointerEvent e = event(*it, PointerPhase::Move, position);
    // Updated even if the control is inactive, so when it becomes active again its next delta does
    // not include the motion made meanwhile.
    it->lastPosition = position;
    PointerReceiver* r = it->receiver.get();
    if (r && r->isActiveAndEnabled()) engine_.guarded(*r, "pointerMove", [&] { r->pointerMove(e); });
}

void UiSystem::end(int pointer, Vec2 position, bool cancelled) {
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.pointer == pointer; });
    if (it == held_.end()) return;
    // Copied and erased before the callback, so a handler that leads back into the pointer code
    // finds this pointer already released, and no iterator into held_ outlives the call.
    const Held h = *it;
    held_.erase(it);
    PointerReceiver* r = h.receiver.get();
    if (!r) return;
    // The end goes to the control that took the press even if it was hidden meanwhile, so nothing stays held.
    const bool over = !cancelled && receiverAt(position) == r;
    const PointerEvent e = event(h, PointerPhase::End, position);
    engine_.guarded(*r, "pointerUp", [&] { r->pointerUp(e, over); });
}

void UiSystem::focus(InputField* field) {
    InputField* old = focused_.get();
    if (old == field) return;
    // Switched before the old field is told, so code run by its DeactivateInputField already sees
    // the new focus, and asking again for that same focus returns at once.
    focused_ = field;
    if (old) old->DeactivateInputField();
    if (field) {
        field->focused_ = true;
        // The caret starts after the last character, counted in characters and not bytes.
        field->caret_ = utf8Length(field->text);
    }
}

// --- scripts

std::string UiSystem::whyNotPressable(const SceneObject& o) const {
    // Gives the first reason that applies, or an empty string when a press at the object's centre
    // would reach its control. State comes before geometry, so a hidden object is reported as
    // inactive and not as covered.
    if (o.destroyed()) return "it is destroyed";
    if (!o.activeInHierarchy()) {
        const SceneObject* off = &o;
        while (off && off->activeSelf()) off = off->parentObject();
        // The climb stops at the nearest ancestor switched off by itself; only when that is a
        // parent is its path worth naming.
        if (!off || off == &o) return "it is inactive";
        return "it is inactive because " + off->path() + " is inactive";
    }
    if (!canvasOf(o)) return "it is not on a canvas";
    for (const SceneObject* x = &o; x; x = x->parentObject())
        if (const Canvas* c = x->getComponent<Canvas>(); c && !c->enabled())
            return "its canvas " + x->path() + " is disabled";
    // Searched with disabled controls included, to tell an object without a control from one whose
    // control is switched off.
    const PointerReceiver* any = receiverOf(o, true);
    if (!any)
        return "it has no control that takes a press (Button, Toggle, InputField, Joystick, TouchPad, "
               "DragArea)";
    const PointerReceiver* r = receiverOf(o, false);
    if (!r) return "its " + typeName(*any) + " is disabled";
    if (!r->isInteractable()) return "its " + typeName(*r) + " is not interactable";
    const Rect screen = screenOf(engine_);
    const Vec2 p = screenRectOf(o).center();
    if (!screen.contains(p))
        return fmt::format("it is off the screen (its centre is at ({}, {}) on a {}x{} screen)", p.x, p.y,
                           screen.width, screen.height);
    // Uses the same hit test as real pointers, so script presses obey overlap and clipping too.
    const SceneObject* top = hitTest(p);
    if (!top)
        return fmt::format("nothing at its centre ({}, {}) takes touches (raycastTarget off or clipped)", p.x,
                           p.y);
    // Compares controls, not objects: an icon lying over its own button leads to the same control
    // and does not count as covering it.
    if (receiverOf(*top) != r) return "it is covered by " + top->path();
    return {};
}

void UiSystem::tap(SceneObject& o) {
    // Throws before any touch is sent, so a failed tap leaves the input as it was.
    if (std::string why = whyNotPressable(o); !why.empty())
        throw UiError("cannot tap " + o.path() + ": " + why);
    const Vec2 p = screenRectOf(o).center();
    // A new id for each script touch keeps presses held at the same time apart.
    const int finger = nextScriptFinger_++;
    input_.touchBegan(finger, p);
    input_.touchEnded(finger, p);
}

void UiSystem::press(SceneObject& o) {
    // One script press per object, since release() looks the finger up by object and could not
    // tell two apart.
    for (auto& [ref, finger] : scriptPresses_)
        if (ref.get() == &o) throw UiError("cannot press " + o.path() + ": a script press already holds it");
    if (std::string why = whyNotPressable(o); !why.empty())
        throw UiError("cannot press " + o.path() + ": " + why);
    const int finger = nextScriptFinger_++;
    input_.touchBegan(finger, screenRectOf(o).center());
    // Remembered until release(), or until sampleInput finds the object destroyed and lifts the
    // finger itself.
    scriptPresses_.emplace_back(&o, finger);
}

void UiSystem::release(SceneObject& o) {
    auto it = std::find_if(scriptPresses_.begin(), scriptPresses_.end(),
                           [&](auto& p) { return p.first.get() == &o; });
    if (it == scriptPresses_.end())
        throw UiError("cannot release " + o.path() + ": no script press holds it");
    const int finger = it->second;
    scriptPresses_.erase(it);
    const Touch* t = input_.touch(finger);
    // Lifts the finger where it last was; the object's current centre serves only when Input no
    // longer knows the touch.
    input_.touchEnded(finger, t ? t->position : screenRectOf(o).center());
}

// --- drawing

std::vector<UiDrawItem> UiSystem::buildDrawList() const {
    std::vector<UiDrawItem> out;
    // The last call's canvas item count is a good guess for this one and saves regrowing the list.
    out.reserve(lastDrawCount_ + overlay_.size());
    const Rect screen = screenOf(engine_);
    const InputField* editing = focused_.get();
    for (Canvas* canvas : rootCanvases()) {
        const float scale = canvas->scale();
        const int order = canvas->sortOrder;
        auto visit = [&](SceneObject& o, const Parts& parts, const Rect& r, const Rect& clip) {
            if (!parts.anyGraphic || clip.width <= 0 || clip.height <= 0) return;  // nothing, or clipped away
            // The tint comes from the first enabled control on the same object, so graphics on
            // child objects keep their own colour.
            const Color tint = parts.receiver ? parts.receiver->tint() : Color::white();
            for (const auto& owned : o.components()) {
                Component& component = *owned;
                const Graphic* g = asGraphic(&component, typeid(component));
                // Invisible touch zones draw nothing.
                if (!g || !g->enabled() || g->color.a * tint.a <= 0) continue;
                UiDrawItem item;
                item.rect = r;
                item.clip = clip;
                item.color = g->color * tint;
                item.sortOrder = order;
                if (const auto* img = typeid(*g) == typeid(Image) ? static_cast<const Image*>(g) : nullptr) {
                    item.kind = UiDrawItem::Kind::Image;
                    item.texture = img->sprite;
                    item.fillMethod = img->fillMethod;
                    const float f = clamp01(img->fillAmount);
                    item.fillAmount = f;
                    // An empty fill has no area, so the image is skipped altogether.
                    if (f <= 0) continue;
                    // A straight fill is made by cutting the rectangle and its texture range
                    // alike, so the picture is cropped and not squeezed. At width 200, fill 0.25
                    // and origin 1, x moves by 150 and the width becomes 50, while the texture
                    // range keeps its last quarter.
                    if (f < 1 && img->fillMethod != FillMethod::Radial360) {
                        const bool across = img->fillMethod == FillMethod::Horizontal;
                        float& pos = across ? item.rect.x : item.rect.y;
                        float& len = across ? item.rect.width : item.rect.height;
                        float& uvPos = across ? item.uv.x : item.uv.y;
                        float& uvLen = across ? item.uv.width : item.uv.height;
                        if (img->fillOrigin == 1) {
                            pos += len * (1 - f);
                            uvPos += uvLen * (1 - f);
                        }
                        len *= f;
                        uvLen *= f;
                        // The rectangle is already cut, so the renderer must not apply the
                        // fraction again. A radial fill skips this block and passes its fraction
                        // on.
                        item.fillAmount = 1;
                    }
                    out.push_back(std::move(item));
                } else if (const auto* text = dynamic_cast<const Text*>(g)) {
                    item.kind = UiDrawItem::Kind::Text;
                    item.text = text->text;
                    // The font size is in canvas units and the item in pixels.
                    item.fontSize = static_cast<float>(text->fontSize) * scale;
                    item.alignment = text->alignment;
                    item.font = text->font;
                    item.wrap = text->wrap;
                    out.push_back(item);
                    // Only the label that the focused field writes into gets a caret.
                    if (editing && editing->textComponent.get() == text) {
                        // The caret: a thin bar after the characters before it.
                        const int a = static_cast<int>(text->alignment);
                        const float px = item.fontSize;
                        const float full = measureText(text->text, px, text->font).x;
                        // The caret counts characters while substr counts bytes, so utf8Offset
                        // converts, and a multibyte character is not split.
                        const float before =
                            measureText(std::string_view(text->text)
                                            .substr(0, utf8Offset(text->text, editing->caretPosition())),
                                        px, text->font)
                                .x;
                        float x = r.x, y = r.y;
                        // The remainder is the column (0 left, 1 centre, 2 right) and the quotient
                        // the row (0 upper, 1 middle, 2 lower). MiddleRight is 5: 5 % 3 = 2 moves
                        // the start right by the free width, and 5 / 3 = 1 lifts it by half the
                        // free height. With y pointing up, the lower row needs no shift.
                        if (a % 3 == 1) x += (r.width - full) * 0.5f;
                        if (a % 3 == 2) x += r.width - full;
                        if (a / 3 == 0) y += r.height - px;
                        if (a / 3 == 1) y += (r.height - px) * 0.5f;
                        UiDrawItem caret;
                        caret.kind = UiDrawItem::Kind::Image;
                        // The bar is 8% of the font size wide but at least one pixel: 1.6 at size
                        // 20, and 1 instead of 0.8 at size 10.
                        caret.rect = {x + before, y, std::max(1.0f, px * 0.08f), px};
                        caret.clip = clip;
                        caret.color = item.color;
                        caret.sortOrder = order;
                        out.push_back(std::move(caret));
                    }
                }
            }
        };
        walk(canvas->object(), screen, screen, scale, true, visit);
    }
    // Saved before the overlay is added, because the reserve above adds the overlay's size
    // separately.
    lastDrawCount_ = out.size();
    // Placed after the canvas items, in call order, so overlay items come last in the list.
    out.insert(out.end(), overlay_.begin(), overlay_.end());
    return out;
}

}  // namespace platform
