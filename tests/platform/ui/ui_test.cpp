/*
 * These tests build small canvases in code, feed them touches, mouse clicks and keys, and check
 * what the controls do. Input enters through the fixture's Input or through the UI system's tap,
 * press and release, and takes effect when a frame runs. The controls answer through bindings to
 * one shared Recorder, through virtual axes, or through their own fields. Tests of looks read the
 * draw list instead. Most layouts use a canvas at scale 1, so positions in the code are also
 * screen pixels with the origin at the bottom left.
 */
#include <gtest/gtest.h>

#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/gui.h"
#include "platform/ui/pointer_controls.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace platform {
// It has to be in Rect's own namespace for the test library to find it, and makes a failed
// comparison print four numbers.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
}  // namespace platform

namespace {

// Records what the bindings call, with their arguments.
struct Recorder : Component {
    // Each entry is the action's name followed by its argument, if it has one, in the order of the
    // calls. Comparing the whole list therefore also proves that nothing else was called.
    std::vector<Json> calls;
    void Pedal(float v) { calls.push_back({"Pedal", v}); }
    void Flag(bool v) { calls.push_back({"Flag", v}); }
    void Name(std::string v) { calls.push_back({"Name", v}); }
    void Hit() { calls.push_back({"Hit"}); }
    static void describe(TypeBuilder<Recorder>& t) {
        // These names are what bind() refers to, so they must match the strings used in the tests.
        t.action("Pedal", &Recorder::Pedal).action("Flag", &Recorder::Flag).action("Name", &Recorder::Name);
        t.action("Hit", &Recorder::Hit);
    }
};

// Keeps a copy of every drag event given to its object, for checking after the gesture is over.
struct DragLog : Component {
    std::vector<PointerEvent> events;
    void onDrag(const PointerEvent& e) override { events.push_back(e); }
};

class UiTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerUiTypes();
        // Recorder is known to the registry before an object gets one, since bindings reach its
        // methods by action name.
        Registry::instance().add<Recorder>("UiTestRecorder");
        recorder = &engine().createObject("Recorder").addComponent<Recorder>();
    }
    Input& in() { return engine().requireSystem<Input>(); }
    UiSystem& sys() { return engine().requireSystem<UiSystem>(); }

    // A canvas whose units are pixels on the fixture's 1280x720 screen unless asked otherwise.
    SceneObject& canvas(const char* name = "Canvas", int sortOrder = 0, Vec2 reference = {1280, 720}) {
        // With the default reference equal to the screen, one unit is one pixel. A reference of
        // 640x360 doubles everything.
        SceneObject& o = engine().createObject(name);
        Canvas& c = o.addComponent<Canvas>();
        c.sortOrder = sortOrder;
        c.referenceResolution = reference;
        return o;
    }
    SceneObject& element(SceneObject& parent, const char* name, Vec2 pos, Vec2 size, Vec2 anchor = {0, 0},
                         Vec2 pivot = {0, 0}) {
        SceneObject& o = engine().createObject(name, &parent.transform());
        UiRect& r = o.addComponent<UiRect>();
        // Both anchors are one point, so the size is exactly sizeDelta. With the defaults, pos is
        // the bottom-left corner measured from the parent's.
        r.anchorMin = r.anchorMax = anchor;
        r.pivot = pivot;
        r.sizeDelta = size;
        r.anchoredPosition = pos;
        return o;
    }
    // A 100x100 button at `pos` (bottom-left corner) with an image.
    Button& button(SceneObject& parent, const char* name, Vec2 pos) {
        SceneObject& o = element(parent, name, pos, {100, 100});
        // The button is found through its image: without a graphic that takes touches, neither a
        // finger nor a script can press it.
        o.addComponent<Image>();
        return o.addComponent<Button>();
    }
    Binding bind(const char* action, Json arg = nullptr) {
        Binding b;
        // Taken from the fixture when called, so bind() works only after SetUp has made the
        // recorder.
        b.component = recorder;
        b.action = action;
        b.arg = std::move(arg);
        return b;
    }
    // Sends one event and runs a frame, so the controls have reacted by the time it returns. A
    // phase other than Began or Moved lifts the finger. The id tells fingers apart and must stay
    // the same through a gesture.
    void touch(TouchPhase phase, Vec2 p, int id = 0) {
        if (phase == TouchPhase::Began)
            in().touchBegan(id, p);
        else if (phase == TouchPhase::Moved)
            in().touchMoved(id, p);
        else
            in().touchEnded(id, p);
        frames(1);
    }
    Recorder* recorder = nullptr;
};

TEST_F(UiTest, CanvasScalesWithTheScreenByItsMatchFactor) {
    struct Case {
        int w, h;
        Vec2 reference;
        float match;
        Canvas::ScaleMode mode;
        float scale;
    };
    // Match 0 follows the width, 1280 / 800 = 1.6, and match 1 the height, 720 / 600 = 1.2.
    // Halfway is their geometric mean, about 1.386, not the average of 1.4. The 400x300 row shows
    // that the scale may also fall below 1.
    const Case cases[] = {
        {1280, 720, {800, 600}, 0, Canvas::ScaleMode::ScaleWithScreenSize, 1.6f},
        {1280, 720, {800, 600}, 1, Canvas::ScaleMode::ScaleWithScreenSize, 1.2f},
        {1280, 720, {800, 600}, 0.5f, Canvas::ScaleMode::ScaleWithScreenSize, std::sqrt(1.6f * 1.2f)},
        {400, 300, {800, 600}, 0, Canvas::ScaleMode::ScaleWithScreenSize, 0.5f},
        {1280, 720, {800, 600}, 0, Canvas::ScaleMode::ConstantPixelSize, 2.0f},  // scaleFactor
    };
    for (const Case& c : cases) {
        engine().device().setScreenSize(c.w, c.h);
        SceneObject& o = canvas("C", 0, c.reference);
        Canvas& cv = *o.getComponent<Canvas>();
        cv.matchWidthOrHeight = c.match;
        cv.scaleMode = c.mode;
        // Set in every row, so the first four also show that this factor stays out of the
        // screen-size mode.
        cv.scaleFactor = 2;
        EXPECT_NEAR(cv.scale(), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        engine().destroyImmediate(o);
    }
}

TEST_F(UiTest, RectanglesFollowAnchorsPivotsAndCanvasScale) {
    SceneObject& c = canvas();
    auto rectOf = [&](Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 size, Vec2 pos) {
        SceneObject& o = element(c, "E", pos, size);
        UiRect& r = *o.getComponent<UiRect>();
        r.anchorMin = amin;
        r.anchorMax = amax;
        r.pivot = pivot;
        // Copied before the element is destroyed, so that cases leave nothing behind for the next.
        Rect out = r.screenRect();
        engine().destroyImmediate(o);
        return out;
    };
    const Vec2 mid{0.5f, 0.5f};
    // The anchor is the screen's middle, (640, 360), and the pivot takes off half the size: 640 -
    // 50 = 590 and 360 - 25 = 335.
    EXPECT_EQ(rectOf(mid, mid, mid, {100, 50}, {0, 0}), (Rect{590, 335, 100, 50}));
    EXPECT_EQ(rectOf({0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}), (Rect{10, 20, 100, 50}));
    // From the corner (1280, 720) the offset leads to (1270, 710), where the element's own
    // top-right corner goes.
    EXPECT_EQ(rectOf({1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}), (Rect{1170, 660, 100, 50}));
    // Between separate anchors the size is added to the span: 1280 - 20 = 1260 and 720 - 20 = 700,
    // centred with 10 left on each side.
    EXPECT_EQ(rectOf({0, 0}, {1, 1}, mid, {-20, -20}, {0, 0}), (Rect{10, 10, 1260, 700}));    // stretched
    EXPECT_EQ(rectOf({0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}), (Rect{0, 640, 1280, 80}));  // top bar

    // Nested, and under a scaled canvas: units become 2 pixels; an object without a rect fills its parent.
    engine().device().setScreenSize(1600, 1200);
    // 1600 / 800 and 1200 / 600 are both 2, so the match factor makes no difference here.
    SceneObject& scaled = canvas("Scaled", 0, {800, 600});
    SceneObject& panel = element(scaled, "Panel", {10, 20}, {100, 50});
    EXPECT_EQ(panel.getComponent<UiRect>()->screenRect(), (Rect{20, 40, 200, 100}));
    SceneObject& child = element(panel, "Child", {-5, 0}, {10, 10}, {1, 0.5f}, {1, 0.5f});
    // In units the anchor is the panel's right edge at half height, (110, 45). Five to the left,
    // with the pivot on the child's own right edge, it spans 95 to 105 and 40 to 50, then doubles.
    EXPECT_EQ(child.getComponent<UiRect>()->screenRect(), (Rect{190, 80, 20, 20}));
    SceneObject& bare = engine().createObject("Bare", &panel.transform());
    EXPECT_EQ(screenRectOf(bare), (Rect{20, 40, 200, 100}));
}

TEST_F(UiTest, HitTestTakesTheTopmostRaycastTarget) {
    SceneObject& low = canvas("Low", 0);
    SceneObject& high = canvas("High", 5);
    SceneObject& back = element(low, "Back", {0, 0}, {400, 400});
    back.addComponent<Image>();
    SceneObject& front = element(low, "Front", {0, 0}, {200, 200});  // later sibling: drawn above Back
    front.addComponent<Image>();
    SceneObject& inner = element(front, "Inner", {0, 0}, {100, 100});  // child: above its parent
    inner.addComponent<Image>();
    SceneObject& over = element(high, "Over", {50, 50}, {20, 20});
    over.addComponent<Image>();
    SceneObject& label = element(high, "Label", {0, 0}, {400, 400});
    label.addComponent<Text>().text = "caption";  // labels let touches through

    struct Case {
        Vec2 p;
        SceneObject* top;
    };
    // The rectangles overlap near the origin, and each point lies further out than the last, so it
    // leaves one more of them behind. The label covers the first four points on the higher canvas
    // and must not win any.
    const Case cases[] = {{{55, 55}, &over},
                          {{20, 20}, &inner},
                          {{150, 150}, &front},
                          {{300, 300}, &back},
                          {{500, 500}, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(sys().hitTest(c.p), c.top) << c.p.x << "," << c.p.y;

    // The same point is asked again as the layers above are removed in three ways: a graphic that
    // ignores touches, an inactive object and a disabled image.
    over.getComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(sys().hitTest({55, 55}), &inner);
    inner.setActive(false);
    EXPECT_EQ(sys().hitTest({55, 55}), &front);
    front.getComponent<Image>()->setEnabled(false);
    EXPECT_EQ(sys().hitTest({55, 55}), &back);
    high.getComponent<Canvas>()->sortOrder = -1;  // now below: its raycast label still lets through
    // The label now takes touches but its canvas lies below, so Back still wins. Raising the
    // canvas to 9 is what puts it on top.
    label.getComponent<Text>()->raycastTarget = true;
    EXPECT_EQ(sys().hitTest({55, 55}), &back);
    high.getComponent<Canvas>()->sortOrder = 9;
    EXPECT_EQ(sys().hitTest({55, 55}), &label);

    // Clipping: nothing outside a clipping parent is hit.
    SceneObject& clipper = element(low, "Clip", {600, 0}, {100, 100});
    clipper.getComponent<UiRect>()->clip = true;
    SceneObject& spill = element(clipper, "Spill", {0, 0}, {300, 100});
    spill.addComponent<Image>();
    EXPECT_EQ(sys().hitTest({650, 50}), &spill);
    // x = 750 lies within Spill, which reaches to 900, but beyond its parent's edge at 700.
    EXPECT_EQ(sys().hitTest({750, 50}), nullptr);
}

TEST_F(UiTest, ClickFiresOnlyOnReleaseOverTheSameButtonAndPressAndReleaseCarryTheirArguments) {
    SceneObject& c = canvas();
    Button& gas = button(c, "Gas", {0, 0});
    Button& brake = button(c, "Brake", {200, 0});
    gas.onPress = bind("Pedal", 1.0);
    gas.onRelease = bind("Pedal", 0.0);
    gas.onClick = bind("Hit");
    int brakeClicks = 0;
    // A listener in code stands beside the bindings and lets this button be counted apart from the
    // recorder.
    brake.clickListeners.push_back([&] { ++brakeClicks; });

    // Pressed on gas, slid onto brake, let go there: press and release of gas, no click anywhere.
    touch(TouchPhase::Began, {50, 50});
    EXPECT_TRUE(gas.pressed());
    // The finger belongs to the button it went down on, so moving over Brake neither presses Brake
    // nor ends the hold on Gas.
    touch(TouchPhase::Moved, {250, 50});
    touch(TouchPhase::Ended, {250, 50});
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}, {"Pedal", 0.0}}));
    EXPECT_EQ(brakeClicks, 0);

    // Pressed elsewhere and let go over brake: not a click either.
    touch(TouchPhase::Began, {600, 600});
    // Sliding onto a button with the finger already down does not press it, so letting go there
    // has no click to finish.
    touch(TouchPhase::Moved, {250, 50});
    touch(TouchPhase::Ended, {250, 50});
    EXPECT_EQ(brakeClicks, 0);

    // Down and up over gas, by the mouse this time.
    recorder->calls.clear();
    // Both events arrive before a frame runs, and neither may be lost. The small movement between
    // them still counts as a click, since the release is over the same button.
    in().mouseButtonDown(0, {40, 40});
    in().mouseButtonUp(0, {42, 41});
    frames(2);
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}, {"Pedal", 0.0}, {"Hit"}}));

    // A button hidden while held still gets its release (no pedal stays down) but no click.
    recorder->calls.clear();
    touch(TouchPhase::Began, {50, 50});
    gas.object().setActive(false);
    touch(TouchPhase::Ended, {50, 50});
    // The release must come although the object is inactive by then, or a car driven by this pedal
    // would keep accelerating.
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}, {"Pedal", 0.0}}));

    // Two fingers on one pedal: it is let go when the last one lifts.
    gas.object().setActive(true);
    recorder->calls.clear();
    touch(TouchPhase::Began, {50, 50}, 1);
    touch(TouchPhase::Began, {60, 60}, 2);
    touch(TouchPhase::Ended, {50, 50}, 1);
    // The second finger adds no second press, and lifting the first gives no release while the
    // other is still down.
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}}));
    touch(TouchPhase::Ended, {60, 60}, 2);
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}, {"Pedal", 0.0}, {"Hit"}}));
}

TEST_F(UiTest, ScriptsTapAsFingersDoAndAreToldWhyTheyCannot) {
    SceneObject& c = canvas();
    Button& buy = button(c, "Buy", {0, 0});
    buy.onPress = bind("Pedal", 1.0);
    buy.onClick = bind("Hit");
    // The press waits for the next frame and the release for the one after, so the two calls show
    // up one frame apart.
    sys().tap(buy.object());
    frames(1);
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}}));  // down this frame ...
    frames(1);
    EXPECT_EQ(recorder->calls.back(), Json({"Hit"}));  // ... click on the next, like a finger

    // Returns the reason for a refusal, or an empty string if the tap was accepted, in which case
    // the button really is being pressed.
    auto refusal = [&](SceneObject& o) -> std::string {
        try {
            sys().tap(o);
        } catch (const UiError& e) {
            return e.what();
        }
        return "";
    };
    SceneObject& panel = engine().createObject("Panel", &c.transform());
    Button& inside = button(panel, "Inside", {300, 0});
    panel.setActive(false);
    // The button itself is active. The message names the parent that was switched off, which is
    // where the cause lies.
    EXPECT_EQ(refusal(inside.object()),
              "cannot tap Canvas/Panel/Inside: it is inactive because Canvas/Panel is inactive");
    buy.interactable = false;
    EXPECT_EQ(refusal(buy.object()), "cannot tap Canvas/Buy: its Button is not interactable");
    // Each obstacle is removed before the next is set up, so that every message has a single
    // cause.
    buy.interactable = true;
    buy.setEnabled(false);
    EXPECT_EQ(refusal(buy.object()), "cannot tap Canvas/Buy: its Button is disabled");
    buy.setEnabled(true);
    // Made after Buy under the same canvas, so it is drawn above it and covers its centre.
    SceneObject& cover = element(c, "NoMoney", {0, 0}, {500, 500});
    cover.addComponent<Image>();
    EXPECT_EQ(refusal(buy.object()), "cannot tap Canvas/Buy: it is covered by Canvas/NoMoney");
    cover.getComponent<Image>()->raycastTarget = false;
    // Asks without tapping, so no finger is left on the button for the checks that follow.
    EXPECT_EQ(sys().whyNotPressable(buy.object()), "");
    buy.getComponent<Image>()->raycastTarget = false;
    EXPECT_NE(refusal(buy.object()).find("nothing at its centre (50, 50) takes touches"), std::string::npos);
    buy.getComponent<Image>()->raycastTarget = true;
    // The screen is 1280 pixels wide, so the whole button lies outside it.
    buy.getComponent<UiRect>()->anchoredPosition = {2000, 0};
    EXPECT_NE(refusal(buy.object()).find("off the screen"), std::string::npos);
    SceneObject& loose = engine().createObject("Loose");
    loose.addComponent<Button>();
    EXPECT_EQ(refusal(loose), "cannot tap Loose: it is not on a canvas");

    // A held press releases only once, and only what a script holds.
    buy.getComponent<UiRect>()->anchoredPosition = {0, 0};
    // Lets a frame pass before the record is cleared, so that the list below holds just this press
    // and release.
    frames(1);
    recorder->calls.clear();
    sys().press(buy.object());
    // Holding for several frames must not repeat the press: one "Pedal" call is expected at the
    // end.
    frames(3);
    EXPECT_TRUE(buy.pressed());
    sys().release(buy.object());
    frames(1);
    EXPECT_FALSE(buy.pressed());
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Pedal", 1.0}, {"Hit"}}));
    // The script's finger was lifted by the first release, so there is nothing left to let go of.
    EXPECT_THROW(sys().release(buy.object()), UiError);
}

TEST_F(UiTest, NonInteractableButtonsRefusePressesAndLookDisabled) {
    SceneObject& c = canvas();
    Button& b = button(c, "B", {0, 0});
    b.onPress = bind("Hit");
    b.interactable = false;
    touch(TouchPhase::Began, {50, 50});
    touch(TouchPhase::Ended, {50, 50});
    EXPECT_TRUE(recorder->calls.empty());
    auto items = sys().buildDrawList();
    // The button's image is the sole thing drawn, which makes item 0 the one whose colour is
    // checked.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].color, b.disabledColor);
    b.interactable = true;
    touch(TouchPhase::Began, {50, 50});
    // The finger is still down here; the pressed look is read during the hold.
    EXPECT_EQ(sys().buildDrawList()[0].color, b.pressedColor);
}

TEST_F(UiTest, JoystickWritesItsAxesWithinItsRangeAndSpringsBack) {
    SceneObject& c = canvas("Canvas", 0, {640, 360});  // scale 2: a range of 100 units is 200 pixels
    // The pivot is the knob's centre, so its rest position of 200 units is the pixel (400, 400).
    SceneObject& knob = element(c, "Knob", {200, 200}, {50, 50}, {0, 0}, {0.5f, 0.5f});
    knob.addComponent<Image>();
    Joystick& stick = knob.addComponent<Joystick>();
    Input& input = in();
    const Vec2 centre{400, 400};
    auto axes = [&] {
        return Vec2{input.virtualAxis("HorizontalJoystick"), input.virtualAxis("VerticalJoystick")};
    };

    touch(TouchPhase::Began, centre + Vec2{20, 0});
    // 20 of 200 pixels is 0.1 at the very first touch: the deflection is measured from the resting
    // point, not from where the finger landed.
    EXPECT_NEAR(axes().x, 0.1f, 1e-5f);
    touch(TouchPhase::Moved, centre + Vec2{100, -50});
    EXPECT_NEAR(axes().x, 0.5f, 1e-5f);
    EXPECT_NEAR(axes().y, -0.25f, 1e-5f);
    // The knob follows in canvas units: 100 and -50 pixels are 50 and -25 units from (200, 200).
    EXPECT_EQ(knob.getComponent<UiRect>()->anchoredPosition, Vec2(250, 175));
    touch(TouchPhase::Moved, centre + Vec2{900, 900});  // far outside: held at the rim
    EXPECT_NEAR(glm::length(axes()), 1.0f, 1e-4f);
    // On the diagonal the length is held to 1, so each axis gets the square root of one half,
    // about 0.707, rather than 1.
    EXPECT_NEAR(axes().x, std::sqrt(0.5f), 1e-4f);
    touch(TouchPhase::Ended, centre + Vec2{900, 900});
    EXPECT_EQ(axes(), Vec2(0, 0));
    EXPECT_EQ(knob.getComponent<UiRect>()->anchoredPosition, Vec2(200, 200));

    // One axis only, and disabling mid-drag kills it.
    stick.axesToUse = AxesToUse::OnlyVertical;
    stick.verticalAxis = "Throttle";
    touch(TouchPhase::Began, centre + Vec2{10, 10});
    EXPECT_NEAR(input.virtualAxis("Throttle"), 0.05f, 1e-5f);
    touch(TouchPhase::Moved, centre + Vec2{60, 300});
    // The sideways 60 pixels are dropped before the limit is applied. Held to a circle together
    // with them, the axis would stay just under 1.
    EXPECT_EQ(input.virtualAxis("Throttle"), 1.0f);
    EXPECT_EQ(input.virtualAxis("HorizontalJoystick"), 0.0f);
    // Disabling clears the axis and returns the knob at once, without a frame, and the finger
    // still down must not bring them back to life.
    stick.setEnabled(false);
    EXPECT_EQ(input.virtualAxis("Throttle"), 0.0f);
    touch(TouchPhase::Moved, centre + Vec2{0, 100});
    EXPECT_EQ(input.virtualAxis("Throttle"), 0.0f);
    EXPECT_EQ(knob.getComponent<UiRect>()->anchoredPosition, Vec2(200, 200));
}

TEST_F(UiTest, TouchPadWritesEachFramesMotionAndZeroAtRest) {
    SceneObject& c = canvas();
    SceneObject& pad = element(c, "Pad", {0, 0}, {640, 720});
    pad.addComponent<Image>();
    pad.addComponent<TouchPad>();
    Input& input = in();
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {130, 90});
    // A tenth for each pixel: 30 to the right and 10 down give 3 and -1.
    EXPECT_NEAR(input.virtualAxis("Camera X"), 3.0f, 1e-5f);
    // Read through getAxis this time, so ordinary axis reads must see the virtual axes too.
    EXPECT_NEAR(input.getAxis("Camera Y"), -1.0f, 1e-5f);
    frames(1);  // the finger rests
    // The axis holds one frame's motion and not a position, so it must fall to zero when the
    // finger stops, or a camera would keep turning.
    EXPECT_EQ(input.virtualAxis("Camera X"), 0.0f);
    touch(TouchPhase::Moved, {800, 90});  // off the pad: still its finger
    // 800 - 130 = 670 pixels since the last event, a tenth of which is 67.
    EXPECT_NEAR(input.virtualAxis("Camera X"), 67.0f, 1e-4f);
    // Lifted where it last was, so the release adds no motion of its own.
    touch(TouchPhase::Ended, {800, 90});
    EXPECT_EQ(input.virtualAxis("Camera X"), 0.0f);
}

TEST_F(UiTest, TogglePassesItsNewStateAndShowsItsMark) {
    SceneObject& c = canvas();
    SceneObject& o = element(c, "Music", {0, 0}, {100, 100});
    o.addComponent<Image>();
    SceneObject& mark = engine().createObject("Mark", &o.transform());
    Toggle& t = o.addComponent<Toggle>();
    t.graphic = &mark;
    t.onValueChanged = bind("Flag", false);  // the written argument gives way to the state
    // Starts the toggle off without calling the binding. A call here would appear as an extra
    // entry at the head of the list checked below.
    t.setIsOnWithoutNotify(false);
    EXPECT_FALSE(mark.activeSelf());
    sys().tap(o);
    frames(2);
    sys().tap(o);
    frames(2);
    // Off to on, then back: each tap reports the state after the change, not the one before it.
    EXPECT_EQ(recorder->calls, (std::vector<Json>{{"Flag", true}, {"Flag", false}}));
    EXPECT_FALSE(t.isOn);
    EXPECT_FALSE(mark.activeSelf());
    t.SetIsOn(true);
    // The mark changes within the call itself, with no frame run in between.
    EXPECT_TRUE(mark.activeSelf());
}

TEST_F(UiTest, InputFieldTypesWithinItsLimitAndReportsItsEdits) {
    SceneObject& c = canvas();
    SceneObject& o = element(c, "Name", {0, 0}, {300, 40});
    o.addComponent<Image>();
    SceneObject& label = element(o, "Label", {0, 0}, {300, 40});
    Text& shown = label.addComponent<Text>();
    SceneObject& hint = engine().createObject("Hint", &o.transform());
    InputField& field = o.addComponent<InputField>();
    field.textComponent = &shown;
    field.placeholder = &hint;
    // Counts characters, not bytes, as the accented letter below shows.
    field.characterLimit = 4;
    field.onValueChanged = bind("Name");
    field.onEndEdit = bind("Name");

    // No field has the focus, so this text is dropped and must not turn up once the field is
    // tapped.
    in().textInput("typed while not focused");
    frames(1);
    EXPECT_EQ(field.text, "");
    sys().tap(o);
    frames(2);
    ASSERT_TRUE(field.focused());
    in().textInput("h\xC3\xA9llo");  // "héllo": five characters, six bytes
    frames(1);
    // Four characters fit, which makes five bytes here. A limit in bytes would have cut the text
    // one letter earlier.
    EXPECT_EQ(field.text, "h\xC3\xA9ll");
    EXPECT_EQ(shown.text, field.text);
    EXPECT_FALSE(hint.activeSelf());
    // The caret steps from 4 to 3, so the backspace takes the third character and leaves the caret
    // at 2.
    in().keyTap("left");
    frames(2);
    in().keyTap("backspace");
    frames(2);
    EXPECT_EQ(field.text, "h\xC3\xA9l");
    EXPECT_EQ(field.caretPosition(), 2);
    // The caret is drawn last. At 7 pixels a character it stands at 14; counting the bytes before
    // it would give 21.
    EXPECT_EQ(sys().buildDrawList().back().rect.x, 7.0f * 2);  // caret after two 7-pixel characters
    in().keyTap("return");
    frames(2);
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(recorder->calls.back(), Json({"Name", "h\xC3\xA9l"}));

    // A press elsewhere ends the edit too; clearing the text brings the placeholder back.
    field.ActivateInputField();
    touch(TouchPhase::Began, {900, 600});
    // Any press outside the field takes the focus away, even one that lands on no control at all.
    EXPECT_FALSE(field.focused());
    field.SetText("");
    EXPECT_TRUE(hint.activeSelf());
}

TEST_F(UiTest, DragAreaHandsEveryDragToItsObject) {
    SceneObject& c = canvas();
    SceneObject& map = element(c, "Map", {0, 0}, {200, 200});
    map.addComponent<Image>();
    map.addComponent<DragArea>();
    // The area passes its drags on to the other components of the same object, so the log must sit
    // beside it.
    DragLog& log = map.addComponent<DragLog>();
    touch(TouchPhase::Began, {10, 10});
    touch(TouchPhase::Moved, {40, 20});
    // x = 300 is outside the 200-wide map, but the drag goes on because it began there.
    touch(TouchPhase::Moved, {300, 20});
    touch(TouchPhase::Ended, {300, 20});
    // One event for each touch call: the start, two moves and the end.
    ASSERT_EQ(log.events.size(), 4u);
    EXPECT_EQ(log.events[0].phase, PointerPhase::Begin);
    // The delta is counted from the previous event, (40 - 10, 20 - 10), while pressPosition stays
    // at the starting point throughout.
    EXPECT_EQ(log.events[1].delta, Vec2(30, 10));
    EXPECT_EQ(log.events[2].pressPosition, Vec2(10, 10));
    EXPECT_EQ(log.events[2].position, Vec2(300, 20));
    EXPECT_EQ(log.events[3].phase, PointerPhase::End);
    EXPECT_EQ(log.events[3].pressed, &map);
}

TEST_F(UiTest, DrawListIsBackToFrontWithLooksAppliedAndTheOverlayOnTop) {
    // Created first but with the higher order, so the list comes out right only if the canvases
    // are sorted and not taken as they were made.
    SceneObject& top = canvas("Top", 3, {640, 360});
    SceneObject& bottom = canvas("Bottom", 0, {640, 360});
    SceneObject& bar = element(bottom, "Bar", {0, 0}, {100, 10});
    Image& fill = bar.addComponent<Image>();
    fill.sprite = "ui/bar";
    fill.fillAmount = 0.25f;
    fill.color = Color(1, 0, 0, 1);
    SceneObject& title = element(top, "Title", {0, 0}, {100, 20});
    Text& text = title.addComponent<Text>();
    text.text = "Shop";
    text.fontSize = 10;
    text.alignment = TextAlignment::MiddleCenter;

    // Draws straight from code each frame, without a canvas. Such items belong to the overlay and
    // come after those of all canvases.
    struct Gui : Component {
        void onGui() override {
            gui::label(screenRect(), "16.7 ms (60 fps)",
                       {36, Color(0, 0, 0.5f, 1), TextAlignment::LowerCenter});
        }
    };
    engine().createObject("Fps").addComponent<Gui>();
    // The overlay is filled while a frame runs, so one must pass before the list is built.
    frames(1);
    auto items = sys().buildDrawList();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].texture, "ui/bar");
    EXPECT_EQ(items[0].rect, (Rect{0, 0, 50, 20}));  // a quarter of 200 pixels
    // The texture is cut by the same quarter as the rectangle, so the picture is cropped and not
    // squeezed.
    EXPECT_EQ(items[0].uv, (Rect{0, 0, 0.25f, 1}));
    EXPECT_EQ(items[1].text, "Shop");
    // Font sizes scale with the canvas as well: 10 units at scale 2.
    EXPECT_EQ(items[1].fontSize, 20);
    EXPECT_EQ(items[1].alignment, TextAlignment::MiddleCenter);
    EXPECT_EQ(items[2].text, "16.7 ms (60 fps)");
    EXPECT_EQ(items[2].rect, (Rect{0, 0, 1280, 720}));

    // Radial fills are left to the renderer; empty fills and hidden canvases draw nothing.
    fill.fillMethod = FillMethod::Radial360;
    EXPECT_EQ(sys().buildDrawList()[0].fillAmount, 0.25f);
    fill.fillAmount = 0;
    top.getComponent<Canvas>()->setEnabled(false);
    // A new frame replaces the overlay of the last one. If they piled up, two items would be left
    // instead of one.
    frames(1);
    EXPECT_EQ(sys().buildDrawList().size(), 1u);  // only this frame's overlay
}

TEST_F(UiTest, EveryUiTypeRoundTripsItsFieldsAndRunsItsPlainActions) {
    for (const char* name : {"Canvas", "UiRect", "Image", "Text", "Button", "Toggle", "InputField",
                             "Joystick", "TouchPad", "DragArea"}) {
        const TypeInfo* info = Registry::instance().find(name);
        // Stops here if a type is not registered, before the pointer is used.
        ASSERT_NE(info, nullptr) << name;
        SceneObject& a = engine().createObject(std::string("A") + name);
        auto made = info->create();
        const Component& madeRef = *made;
        // Taken through a reference to the base, this gives the component's real type. It must be
        // read before the pointer is moved away on the next line.
        const std::type_info& cpp = typeid(madeRef);
        Component& ca = a.attach(std::move(made), cpp);
        SceneObject& b = engine().createObject(std::string("B") + name);
        Component& cb = b.attach(info->create(), cpp);
        ResolveContext ctx;
        for (const FieldInfo& f : info->fields) {
            // What the first component saves is loaded into the second, and saving that one must
            // give the same value again. This catches a field whose two directions disagree.
            Json saved = f.access.save(&ca);
            f.access.load(&cb, saved, ctx);
            EXPECT_EQ(f.access.save(&cb), saved) << name << "." << f.name;
        }
        for (const ActionInfo& act : info->actions)
            if (act.arg == ArgKind::None) act.call(ca, nullptr, ctx);
    }
    // The actions ran on components with no canvas above them; a frame must still pass without an
    // error.
    frames(1);
}

}  // namespace
