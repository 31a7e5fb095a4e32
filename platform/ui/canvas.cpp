/*
 * Works out where UI objects lie on the screen, in pixels. A rectangle is computed on request by
 * climbing from the object to its root canvas, which stands for the whole screen, and applying
 * each UiRect on the way back down. No rectangle is stored, so a changed anchor or screen size
 * shows in the next call. Canvases are also registered with UiSystem while enabled, and text is
 * measured through a replaceable hook.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_system.h"

namespace platform {

Rect Rect::intersect(const Rect& o) const {
    Vec2 lo = glm::max(min(), o.min());
    // Keeps the upper corner from falling below the lower one. For spans 0..10 and 20..30, lo is
    // 20 and hi becomes max(20, 10) = 20: an empty rectangle, not one of negative width.
    Vec2 hi = glm::max(lo, glm::min(max(), o.max()));
    return fromMinMax(lo, hi);
}

namespace {
TextMeasure& measureHook() {
    static TextMeasure hook;
    return hook;
}
}  // namespace

void setTextMeasure(TextMeasure measure) { measureHook() = std::move(measure); }

Vec2 measureText(std::string_view utf8, float fontSizePixels, const std::string& font) {
    if (measureHook()) return measureHook()(utf8, fontSizePixels, font);
    // Without a hook, each character counts as half the font size wide, on a single line: 4
    // characters at 20 pixels give 40 by 20.
    return {static_cast<float>(utf8Length(utf8)) * fontSizePixels * 0.5f, fontSizePixels};
}

Canvas::Canvas() {
    static uint64_t next = 0;
    serial_ = ++next;
}

void Canvas::onEnable() { object().engine().requireSystem<UiSystem>().addCanvas(*this); }

void Canvas::onDisable() {
    // Unlike onEnable, this accepts that there is no UiSystem.
    if (UiSystem* ui = object().engine().system<UiSystem>()) ui->removeCanvas(*this);
}

bool Canvas::isRoot() const {
    const SceneObject* p = object().parentObject();
    // The search starts at the parent because getComponentInParent also looks at the object it is
    // called on, where it would find this canvas itself.
    return !p || !p->getComponentInParent<Canvas>();
}

const Canvas& Canvas::rootCanvas() const {
    const Canvas* root = this;
    // Climbs to the top without stopping at the first canvas, so the outermost one wins.
    for (const SceneObject* p = object().parentObject(); p; p = p->parentObject())
        if (const Canvas* c = p->getComponent<Canvas>()) root = c;
    return *root;
}

float Canvas::scale() const {
    const Canvas& root = rootCanvas();
    if (root.scaleMode == ScaleMode::ConstantPixelSize) return std::max(root.scaleFactor, 1e-4f);
    const Device& d = object().engine().device();
    const Vec2 ref = glm::max(root.referenceResolution, Vec2{1, 1});
    // Averaging logarithms blends the two ratios by multiplication. With a reference of 800x600
    // and a screen of 1600x600, w is 1 and h is 0; a match of 0.5 gives 2^0.5, about 1.41. The
    // lower limits of 1 keep zero sizes out of the division and the logarithm.
    float w = std::log2(std::max(1, d.screenWidth()) / ref.x);
    float h = std::log2(std::max(1, d.screenHeight()) / ref.y);
    return std::exp2(lerp(w, h, root.matchWidthOrHeight));
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("scaleMode", &Canvas::scaleMode).field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).field("scaleFactor", &Canvas::scaleFactor);
    t.field("sortOrder", &Canvas::sortOrder);
}

Rect UiRect::layout(const Rect& parent, float scale) const {
    const Vec2 lo = parent.min() + anchorMin * parent.size();
    const Vec2 hi = parent.min() + anchorMax * parent.size();
    // With equal anchors the size is sizeDelta alone; with anchors apart, sizeDelta is added to
    // the span. In a parent 800 wide, anchors 0 and 1, pivot 0.5, sizeDelta -20 and scale 1 give a
    // width of 780 starting at 400 - 390 = 10.
    const Vec2 size = (hi - lo) + sizeDelta * scale;
    const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition * scale;
    const Vec2 min = pivotAt - size * pivot;
    return {min.x, min.y, size.x, size.y};
}

Rect UiRect::screenRect() const { return screenRectOf(object()); }

void UiRect::describe(TypeBuilder<UiRect>& t) {
    t.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot);
    t.field("sizeDelta", &UiRect::sizeDelta).field("anchoredPosition", &UiRect::anchoredPosition);
    t.field("clip", &UiRect::clip);
}

Canvas* canvasOf(const SceneObject& o) { return o.getComponentInParent<Canvas>(); }

namespace {
Rect rectIn(const SceneObject& o, const Rect& screen) {
    // The recursion ends here: a root canvas is the whole screen even if it carries a UiRect. A
    // nested canvas is laid out like any other element.
    if (const Canvas* c = o.getComponent<Canvas>(); c && c->isRoot()) return screen;
    const SceneObject* p = o.parentObject();
    const Rect parent = p ? rectIn(*p, screen) : screen;
    const UiRect* r = o.getComponent<UiRect>();
    if (!r) return parent;
    const Canvas* c = canvasOf(o);
    return r->layout(parent, c ? c->scale() : 1.0f);
}
}  // namespace

Rect screenRectOf(const SceneObject& o) {
    const Device& d = o.engine().device();
    return rectIn(o, {0, 0, static_cast<float>(d.screenWidth()), static_cast<float>(d.screenHeight())});
}

Rect screenRect() {
    // Uses the current engine, whereas screenRectOf asks the engine its object belongs to.
    const Device& d = Engine::current().device();
    return {0, 0, static_cast<float>(d.screenWidth()), static_cast<float>(d.screenHeight())};
}

}  // namespace platform
