/*
 * Turns the state held by DesktopScreens into UI objects under one root canvas: a strip for each
 * banner and, while something full-screen is showing, a panel over the whole canvas. sync rebuilds
 * the whole tree when the screens' revision differs from the one last built, then refreshes the
 * countdown and close button, which change with time. A press on the close button goes straight to
 * DesktopScreens, and the view catches up at a later sync.
 */
#include "platform/services/desktop_view.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/services/desktop_screens.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace platform {

namespace {

constexpr int kAboveEverything = 30000;
// Ad sizes are density-independent points; the reference screen is about two pixels to a point.
constexpr float kPointsToCanvas = 2.0f;

// Anchors are fractions of the parent. Where both anchors meet on an axis, the size is the extent
// itself; where they span the parent, it is added to that span, so 0 fills it and -16 leaves 8
// units on each side of a centred child.
SceneObject& child(SceneObject& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                   Vec2 size, Vec2 position = {0, 0}) {
    SceneObject& o = engine().createObject(name, &parent.transform());
    auto& r = o.addComponent<UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.sizeDelta = size;
    r.anchoredPosition = position;
    return o;
}

Text& label(SceneObject& o, const std::string& text, int size, TextAlignment alignment, Color color) {
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = alignment;
    t.color = color;
    return t;
}

// The result serves as both anchors and the pivot of a strip, so BottomRight, {1, 0}, puts the
// strip's own corner on the canvas corner. A value outside the enum gives top centre.
Vec2 bannerAnchor(AdPosition p) {
    switch (p) {
        case AdPosition::Top:
            return {0.5f, 1};
        case AdPosition::Bottom:
            return {0.5f, 0};
        case AdPosition::TopLeft:
            return {0, 1};
        case AdPosition::TopRight:
            return {1, 1};
        case AdPosition::BottomLeft:
            return {0, 0};
        case AdPosition::BottomRight:
            return {1, 0};
        case AdPosition::Center:
            return {0.5f, 0.5f};
    }
    return {0.5f, 1};
}

}  // namespace

// The flag is cleared before the destroy, so a click listener that still exists while its object
// waits to be freed does nothing.
DesktopScreensView::~DesktopScreensView() {
    *alive_ = false;
    // At engine shutdown the objects are gone before the services: the Ref is empty then.
    if (SceneObject* o = root_.get(); o && Engine::exists()) engine().destroy(*o);
}

// refresh runs on every call because the seconds left change without a rebuild. built_ starts with
// all bits set, so the first call normally finds a difference and builds.
void DesktopScreensView::sync() {
    if (screens_.revision() != built_) rebuild();
    refresh();
}

void DesktopScreensView::rebuild() {
    // Noted before the early return below, so a state with nothing to show counts as built and is
    // not rebuilt on each sync.
    built_ = screens_.revision();
    if (SceneObject* old = root_.get()) {
        old->setActive(false);  // gone from the screen now, freed at the end of the frame
        engine().destroy(*old);
    }
    // The old objects exist until the end of the frame, so the references are emptied by hand;
    // refresh then skips them when the new state has no panel.
    root_.reset();
    countdown_.reset();
    close_.reset();
    auto banners = screens_.banners();
    if (screens_.showing() == DesktopScreens::Kind::None && banners.empty()) return;

    Engine& e = engine();
    SceneObject* rootObject = nullptr;
    {
        Engine::BuildScope build(e);
        SceneObject& root = e.createObject("ServicesScreen");
        auto& canvas = root.addComponent<Canvas>();
        canvas.referenceResolution = {1280, 720};
        canvas.matchWidthOrHeight = 0.5f;
        canvas.sortOrder = kAboveEverything;

        for (auto& b : banners) {
            // A 320 by 50 point banner becomes a strip of 640 by 100 canvas units.
            Vec2 a = bannerAnchor(b.position);
            SceneObject& strip = child(root, "Banner", a, a, a,
                                       {static_cast<float>(b.size.width) * kPointsToCanvas,
                                        static_cast<float>(b.size.height) * kPointsToCanvas});
            strip.addComponent<Image>().color = Color(0.98f, 0.78f, 0.18f, 1);
            SceneObject& caption = child(strip, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-16, 0});
            label(caption, b.text, 22, TextAlignment::MiddleCenter, Color(0.1f, 0.1f, 0.1f, 1));
        }

        if (screens_.showing() != DesktopScreens::Kind::None) {
            SceneObject& panel = child(root, "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
            // Takes every touch: nothing under a full-screen advertisement can be pressed.
            panel.addComponent<Image>().color = Color(0.06f, 0.08f, 0.13f, 0.97f);
            label(child(panel, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {-80, 90}, {0, -60}), screens_.title(), 52,
                  TextAlignment::MiddleCenter, Color::white());
            label(child(panel, "Body", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-160, 120}, {0, 80}),
                  screens_.text(), 30, TextAlignment::MiddleCenter, Color(0.85f, 0.88f, 0.95f, 1));
            const auto& rows = screens_.rows();
            for (size_t i = 0; i < rows.size(); ++i) {
                // Rows are 40 high and 44 apart, which leaves a gap of 4: row 0 sits at -170, row
                // 2 at -258.
                float y = -170.0f - 44.0f * static_cast<float>(i);
                SceneObject& row = child(panel, "Row", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {760, 40}, {0, y});
                label(child(row, "Label", {0, 0}, {0.75f, 1}, {0, 0.5f}, {0, 0}), rows[i].label, 26,
                      TextAlignment::MiddleLeft, Color::white());
                label(child(row, "Value", {0.75f, 0}, {1, 1}, {1, 0.5f}, {0, 0}), rows[i].value, 26,
                      TextAlignment::MiddleRight, Color(0.98f, 0.78f, 0.18f, 1));
            }
            countdown_ = &label(child(panel, "Countdown", {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {0, 40}), "",
                                26, TextAlignment::MiddleCenter, Color(0.85f, 0.88f, 0.95f, 1));

            SceneObject& close = child(panel, "Close", {1, 1}, {1, 1}, {1, 1}, {96, 96}, {-24, -24});
            close.addComponent<Image>().color = Color(0.9f, 0.9f, 0.9f, 1);
            auto& button = close.addComponent<Button>();
            // The listener captures the flag weakly and the screens by pointer, not the view
            // itself. Once the view is gone, either the lock fails or the flag reads false.
            std::weak_ptr<bool> alive = alive_;
            DesktopScreens* screens = &screens_;
            button.clickListeners.push_back([alive, screens] {
                if (auto a = alive.lock(); a && *a) screens->close();
            });
            close_ = &button;
            label(child(close, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}), "X", 48,
                  TextAlignment::MiddleCenter, Color(0.1f, 0.1f, 0.1f, 1));
        }
        root.keepAcrossLoads();
        rootObject = &root;
    }
    e.activateTree(*rootObject);
    root_ = rootObject;
}

void DesktopScreensView::refresh() {
    if (Button* b = close_.get()) b->interactable = screens_.canClose();
    if (Text* t = countdown_.get()) {
        // Rounded up, so 4.2 seconds reads 5 and 0.3 still reads 1.
        int left = static_cast<int>(std::ceil(screens_.secondsLeft()));
        std::string text;
        if (left > 0) {
            // An unearned reward takes precedence over the close countdown, even when the screen
            // can already be closed.
            if (screens_.showing() == DesktopScreens::Kind::Rewarded && !screens_.rewardEarned())
                text = fmt::format("Reward in {} s", left);
            else if (!screens_.canClose())
                text = fmt::format("Close in {} s", left);
            else
                text = fmt::format("{} s", left);
        } else if (screens_.rewardEarned()) {
            text = "Reward earned";
        }
        t->text = std::move(text);
    }
}

}  // namespace platform
