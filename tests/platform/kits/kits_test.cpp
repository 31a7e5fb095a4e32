// Clocks, the timeline player, the navigation marker and the options display.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/animation/animator.h"
#include "platform/core/content.h"
#include "platform/kits/clocks.h"
#include "platform/kits/nav_marker.h"
#include "platform/kits/options_display.h"
#include "platform/kits/register_kits.h"
#include "platform/kits/timeline_player.h"
#include "platform/render/render_components.h"
#include "platform/ui/canvas.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;

class KitsTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerKitsTypes();
    }
    // Makes a new object with a Text on each call, even for a name used before, so labels are
    // never shared between clocks.
    Text& label(const std::string& name) { return engine().createObject(name).addComponent<Text>(); }
    std::vector<std::string> log;  // outlives the engine, which TearDown frees
};

// ---------------------------------------------------------------- clocks

struct CarryCase {
    // The start time; `eh`, `em` and `es` are the hours, minutes and seconds expected after
    // advancing by `seconds`.
    int h, m, s;
    ClockDirection dir;
    float seconds;
    int eh, em, es;
};

TEST_F(KitsTest, DigitalClockCarriesAndBorrowsBetweenGroups) {
    // 23:59:59 plus one second wraps to 00:00:00, but a backward clock stops at zero: 2 s minus 5
    // s gives 0 and does not wrap to the evening before. In the last row 30 + 3600.5 is 3630.5 s,
    // shown as 01:00:30 with the half second cut off.
    const CarryCase cases[] = {
        {0, 0, 59, ClockDirection::Forward, 1, 0, 1, 0},
        {0, 59, 59, ClockDirection::Forward, 1, 1, 0, 0},
        {23, 59, 59, ClockDirection::Forward, 1, 0, 0, 0},
        {0, 1, 0, ClockDirection::Backward, 1, 0, 0, 59},
        {1, 0, 0, ClockDirection::Backward, 1, 0, 59, 59},
        {0, 0, 2, ClockDirection::Backward, 5, 0, 0, 0},
        {0, 0, 30, ClockDirection::Forward, 3600.5f, 1, 0, 30},
    };
    for (const CarryCase& c : cases) {
        auto& clock = engine().createObject("Clock").addComponent<DigitalClock>();
        clock.hoursGroup = &label("H");
        clock.minutesGroup = &label("M");
        clock.secondsGroup = &label("S");
        clock.direction = c.dir;
        clock.setTime(c.h, c.m, c.s);
        clock.advance(c.seconds);
        // Names the failing row in the output, since the checks below are the same lines for each
        // case.
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << " +" << c.seconds);
        EXPECT_EQ(clock.hours(), c.eh);
        EXPECT_EQ(clock.minutes(), c.em);
        EXPECT_EQ(clock.seconds(), c.es);
        // Numbers are padded to two digits, so 0 must appear as "00".
        EXPECT_EQ(clock.secondsGroup->text, fmt::format("{:02}", c.es));
        EXPECT_EQ(clock.minutesGroup->text, fmt::format("{:02}", c.em));
        EXPECT_EQ(clock.hoursGroup->text, fmt::format("{:02}", c.eh));
    }
}

TEST_F(KitsTest, DigitalClockRunsOnGameTimeWithSpeedAndBlinkingSeparator) {
    auto& clock = engine().createObject("Clock").addComponent<DigitalClock>();
    clock.minutesGroup = &label("M");
    clock.secondsGroup = &label("S");
    SceneObject& colon = engine().createObject("Colon");
    clock.separators = {Ref<SceneObject>(colon)};
    // 74 minutes is accepted as it stands: with no hours group there is nowhere to carry to, and
    // one more second makes 75:00, not 01:15:00.
    clock.setTime(0, 74, 59);
    frames(1);
    EXPECT_TRUE(colon.activeSelf());
    // The separator is visible in the first half of each second and hidden in the second half; the
    // 20 frames after this bring it into the next visible half.
    frames(40);  // past half a second
    EXPECT_FALSE(colon.activeSelf());
    frames(20);
    // Without an hours group the minutes carry on past 59.
    EXPECT_EQ(clock.minutesGroup->text, "75");
    EXPECT_EQ(clock.secondsGroup->text, "00");
    EXPECT_TRUE(colon.activeSelf());

    clock.blink = false;
    // At speed 60 a second of game time moves the clock by a minute, so the following 60 frames
    // take it from 75 to 76. With blinking off the separator stays visible throughout.
    clock.speed = 60;
    frames(60);
    EXPECT_EQ(clock.minutesGroup->text, "76");
    EXPECT_TRUE(colon.activeSelf());
}

TEST_F(KitsTest, AnalogClockTurnsItsHandsClockwise) {
    auto& clock = engine().createObject("Clock").addComponent<AnalogClock>();
    SceneObject& hour = engine().createObject("Hour");
    SceneObject& minute = engine().createObject("Minute");
    SceneObject& second = engine().createObject("Second");
    clock.hourHand = &hour;
    clock.minuteHand = &minute;
    clock.secondHand = &second;
    // At 3:15 the hour hand stands a quarter of the way from 3 to 4: 3.25 / 12 * 360 = 97.5
    // degrees clockwise, read as 262.5. The minute hand's 90 degrees clockwise read as 270.
    clock.setTime(3, 15, 0);
    // Hands point up at rest; clockwise on screen is a negative turn about z.
    EXPECT_NEAR(hour.transform().localEulerAngles().z, 360 - (3.25f / 12) * 360, 1e-2);
    EXPECT_NEAR(minute.transform().localEulerAngles().z, 270, 1e-2);
    clock.speed = -60;  // backward, a minute per second
    // 15 s at speed -60 take off 900 s, so 3:15 becomes 3:00 and the minute hand is upright again.
    clock.advance(15);
    EXPECT_NEAR(minute.transform().localEulerAngles().z, 0, 1e-2);
    EXPECT_NEAR(clock.totalSeconds(), 3 * 3600, 1e-3);
}

// ---------------------------------------------------------------- timeline

// Notes every activation, so the test sees the order steps fired in.
struct Witness : Component {
    // Null until the test assigns it after addComponent, so activations before that go unrecorded.
    // It is a plain pointer, and the vector must outlive the component because onDisable may still
    // write to it.
    std::vector<std::string>* log = nullptr;
    void onEnable() override {
        if (log) log->push_back("on " + object().name);
    }
    void onDisable() override {
        if (log) log->push_back("off " + object().name);
    }
};

TEST_F(KitsTest, TimelineFiresStepsInTimeOrder) {
    SceneObject& wardrobe = engine().createObject("Wardrobe");
    // Children are created below the wardrobe, the object that will hold the player, and start in
    // the given state so that each step makes a visible change.
    auto child = [&](const std::string& name, bool active) -> SceneObject& {
        SceneObject& o = engine().createObject(name, &wardrobe.transform(), active);
        o.addComponent<Witness>().log = &log;
        return o;
    };
    SceneObject& door = child("Door", false);
    SceneObject& light = child("Light", true);
    SceneObject& panel = child("Panel", false);
    // The figure stands outside the wardrobe's hierarchy, so a step's target name is not limited
    // to the player's children.
    engine().createObject("Figure").addComponent<Animator>().setController("anim:walker");
    // Drops whatever building the scene may have logged, so the list below holds playback events
    // only.
    log.clear();

    // The steps are deliberately out of order: Panel at 1.0 comes before Door at 0. Order of time
    // decides, not order in the file.
    auto seq = Sequence::parse(R"({"duration": 2, "steps": [
        {"time": 1.0, "target": "Panel", "do": "activate"},
        {"time": 0.0, "target": "Door", "do": "activate"},
        {"time": 0.5, "target": "Light", "do": "deactivate"},
        {"time": 0.5, "target": "Figure", "do": "setFloat", "parameter": "Forward", "value": 0.75},
        {"time": 1.5, "target": "Door", "do": "deactivate"}]})",
                               "test.json");
    ASSERT_EQ(seq->duration, 2.0f);
    auto& player = wardrobe.addComponent<TimelinePlayer>();
    player.play(AssetRef<Sequence>(seq));
    EXPECT_TRUE(door.activeSelf()) << "steps at time 0 fire as play starts";
    // Between the steps at 0.5 and the one at 1.0: the light is off and the float set, while the
    // panel must still be hidden.
    seconds(0.6f);
    EXPECT_FALSE(light.activeSelf());
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FLOAT_EQ(engine().find("Figure")->getComponent<Animator>()->getFloat("Forward"), 0.75f);
    // About 1.6 s in, past the last step at 1.5 but short of the stated duration of 2, so the
    // player has nothing left to fire and still counts as playing.
    seconds(1.0f);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_FALSE(door.activeSelf());
    EXPECT_TRUE(player.isPlaying()) << "the sequence lasts 2 s";
    seconds(0.5f);
    EXPECT_FALSE(player.isPlaying());
    // The setFloat step changes no activation and so leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"on Door", "off Light", "on Panel", "off Door"}));

    // Stopped early, later steps never fire; playing again starts over.
    panel.setActive(false);
    player.Play();
    seconds(0.2f);
    player.Stop();
    // 0.2 + 1.5 s would pass all the steps had the player gone on. The last entry is still the
    // door from time 0, so nothing fired after Stop().
    seconds(1.5f);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(log.back(), "on Door");
    EXPECT_EQ(player.time(), 0.0f);
}

TEST_F(KitsTest, SequenceFilesAreCheckedStepByStep) {
    // `where` is the path of the faulty value inside the JSON, with steps counted from 0, so
    // "/steps/1/value" is the second step.
    struct Bad {
        const char* text;
        const char* where;
    };
    // Covered are an unknown action, a missing time, a number where setBool needs a boolean, a
    // missing state for "play", and steps that aren't an array. A bad second step after a good
    // first one shows that the index is tracked.
    const Bad bad[] = {
        {R"({"steps": [{"time": 0, "do": "explode"}]})", "/steps/0/do"},
        {R"({"steps": [{"do": "activate"}]})", "/steps/0/time"},
        {R"({"steps": [{"time": 0, "do": "activate"}, {"time": 1, "do": "setBool", "parameter": "p", "value": 2}]})",
         "/steps/1/value"},
        {R"({"steps": [{"time": 0, "do": "play"}]})", "/steps/0/state"},
        {R"({"steps": 3})", "/steps"},
    };
    for (const Bad& b : bad) {
        try {
            Sequence::parse(b.text, "open.json");
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const AssetError& e) {
            // The file name passed to parse and the path must stand together in the message, so
            // that an author can go straight to the faulty value.
            EXPECT_NE(std::string(e.what()).find(std::string("open.json: ") + b.where), std::string::npos)
                << e.what();
        }
    }
    // A missing sequence raises the same exception type as a malformed one, so callers need a
    // single handler.
    EXPECT_THROW(AssetRef<Sequence>::load("seq:no_such_sequence"), AssetError);
}

TEST_F(KitsTest, TimelinePlaysASequenceFileNamedInItsField) {
    testing_support::TempDir dir;
    // Writing through ofstream doesn't create missing folders, so the folder has to come first.
    // The unnamed stream below closes at the end of its statement, so the file is complete before
    // anything loads it.
    std::filesystem::create_directories(dir.path() / "sequences");
    std::ofstream(dir.path() / "sequences/door_open.json")
        << R"({"steps": [{"time": 0.25, "target": "Door", "do": "deactivate"}]})";
    content().addRoot(dir.path());
    SceneObject& wardrobe = engine().createObject("Wardrobe");
    SceneObject& door = engine().createObject("Door", &wardrobe.transform());
    auto& player = wardrobe.addComponent<TimelinePlayer>();
    const TypeInfo* type = Registry::instance().find("TimelinePlayer");
    // Sets the field by reflection from a JSON string, the way a scene file would; "seq:door_open"
    // resolves to sequences/door_open.json under the new content root.
    type->field("sequence")->access.load(&player, Json("seq:door_open"), ResolveContext());
    // Set after the component was added, yet still honoured, because playback begins with the
    // first frame.
    player.playOnAwake = true;
    frames(1);
    EXPECT_TRUE(player.isPlaying());
    // The file gives no duration, so the time of its last step, 0.25, is used.
    EXPECT_FLOAT_EQ(player.duration(), 0.25f);
    seconds(0.3f);
    EXPECT_FALSE(door.activeSelf());
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(KitsTest, CountdownShowsTheSecondItIsIn) {
    auto& clock = engine().createObject("Clock").addComponent<DigitalClock>();
    clock.secondsGroup = &label("S");
    clock.direction = ClockDirection::Backward;
    clock.setTime(0, 0, 5);
    // 4.8 s remain and the display reads 05: a countdown rounds up, where a forward clock cuts the
    // fraction off. Zero therefore appears only when the time is really over.
    clock.advance(0.2f);
    EXPECT_EQ(clock.secondsGroup->text, "05");
    // Replaces the seconds instead of adding to them: 7 - 6 leaves 1, and one more second reaches
    // 0 and finishes the clock.
    clock.setSeconds(7);  // as a mission adds time
    EXPECT_EQ(clock.secondsGroup->text, "07");
    clock.advance(6.0f);
    EXPECT_EQ(clock.secondsGroup->text, "01");
    EXPECT_FALSE(clock.finished());
    clock.advance(1.0f);
    EXPECT_EQ(clock.secondsGroup->text, "00");
    EXPECT_TRUE(clock.finished());
}

// ---------------------------------------------------------------- marker

struct PlaceCase {
    // x and y are screen pixels, z the depth in front of the camera; a negative z is a point
    // behind it.
    Vec3 screen;
    bool onScreen;
    Vec2 position;
    float angle;
};

TEST_F(KitsTest, MarkerPlacementOnAndOffScreen) {
    const Rect area{0, 0, 1280, 720};
    // With a margin of 40 the marker may sit up to 600 sideways and 320 up or down from the centre
    // (640, 360). In the last row the offset (1200, 600) is halved to (600, 300), which keeps its
    // direction, and the angle is atan(0.5) = 26.565 degrees. A point behind the camera has its
    // offset mirrored first: 100 to the right becomes the left edge at 180 degrees.
    const PlaceCase cases[] = {
        {{300, 200, 10}, true, {300, 200}, 0},
        {{2000, 360, 10}, false, {1240, 360}, 0},  // right of the screen: on the right edge
        {{640, -500, 10}, false, {640, 40}, -90},  // below
        {{740, 360, -5}, false, {40, 360}, 180},   // behind, a little right: mirrored, so on the left edge
        {{640, 360, -5}, false, {640, 40}, -90},   // straight behind: the bottom edge
        {{640 + 1200, 360 + 600, 10}, false, {640 + 600, 360 + 300}, 26.565f},  // the corner's diagonal
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y << "," << c.screen.z);
        MarkerPlacement p = placeMarker(c.screen, area, 40);
        EXPECT_EQ(p.onScreen, c.onScreen);
        EXPECT_NEAR(p.position.x, c.position.x, 0.5f);
        EXPECT_NEAR(p.position.y, c.position.y, 0.5f);
        // The angle is only compared for markers at the edge, where it turns an arrow toward the
        // target.
        if (!c.onScreen) {
            EXPECT_NEAR(p.angle, c.angle, 0.01f);
        }
    }
}

TEST_F(KitsTest, MarkerFollowsItsObjectWithRadiusAndDistance) {
    SceneObject& cam = engine().createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.addComponent<Camera>();
    SceneObject& canvas = engine().createObject("Canvas");
    // Keeps one canvas unit equal to one pixel, so the anchored position can be compared with
    // screen coordinates directly.
    canvas.addComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    SceneObject& icon = engine().createObject("Icon", &canvas.transform());
    auto& rect = icon.addComponent<UiRect>();
    SceneObject& text = engine().createObject("Distance", &icon.transform());
    auto& distance = text.addComponent<Text>();

    SceneObject& home = engine().createObject("Home");
    // Straight ahead of the camera at 5 units: near enough to fall within the marker's radius, and
    // projected to the exact middle of the screen.
    home.transform().setPosition({0, 0, 5});
    auto& marker = home.addComponent<NavMarker>();
    marker.indicator = &rect;
    marker.distanceText = &distance;
    frames(1);
    EXPECT_FALSE(icon.activeSelf()) << "closer than the radius";
    // Turns off the hiding at close range, so the same position now shows the icon and its
    // distance.
    marker.ignoreRadius = true;
    marker.showDistance = true;
    frames(1);
    ASSERT_TRUE(icon.activeSelf());
    EXPECT_NEAR(rect.anchoredPosition.x, 640, 0.5f);
    EXPECT_NEAR(rect.anchoredPosition.y, 360, 0.5f);
    EXPECT_EQ(distance.text, "5 m");

    home.transform().setPosition({0, 0, -20});  // behind the camera
    frames(1);
    EXPECT_FALSE(icon.activeSelf()) << "off screen without the off-screen indicator";
    marker.offScreen = true;
    frames(1);
    ASSERT_TRUE(icon.activeSelf());
    EXPECT_FALSE(marker.placement().onScreen);
    // Directly behind the camera there is no sideways direction to follow, so the icon goes to the
    // bottom edge, 40 from the border.
    EXPECT_NEAR(rect.anchoredPosition.y, 40, 0.5f);
    EXPECT_EQ(distance.text, "20 m");

    // With its object inactive the marker no longer updates, so the icon has to be hidden as part
    // of being disabled and can't be left to a later update.
    home.setActive(false);
    frames(1);
    EXPECT_FALSE(icon.activeSelf()) << "a hidden marker hides its indicator";
}

// ---------------------------------------------------------------- options display

TEST_F(KitsTest, OptionsDisplayStepsThroughOptionsAndCleansUp) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "resources/Preview");
    // Each preview file carries its option's name, so preview()->name tells which template was
    // built.
    for (const char* n : {"Red", "Blue"})
        std::ofstream(dir.path() / "resources/Preview" / (std::string(n) + ".json"))
            << R"({"name": ")" << n << R"("})";
    content().addRoot(dir.path());

    SceneObject& shelf = engine().createObject("Shelf");
    auto& display = shelf.addComponent<OptionsDisplay>();
    display.options = {"Red", "Blue", "Plain"};
    // Paired with `options` by index and one shorter, which leaves "Plain" with a label but no
    // preview.
    display.previews = {"Preview/Red", "Preview/Blue"};
    display.label = &label("Label");
    frames(1);
    ASSERT_NE(display.preview(), nullptr);
    EXPECT_EQ(display.preview()->name, "Red");
    EXPECT_EQ(display.label->text, "Red");
    display.Next();
    frames(1);
    EXPECT_EQ(display.label->text, "Blue");
    // Counted after a frame: one child means the preview for "Blue" took the place of "Red" and
    // was not added beside it.
    EXPECT_EQ(shelf.transform().childCount(), 1) << "the old preview is gone";
    display.Next();
    EXPECT_EQ(display.preview(), nullptr) << "no template for the third option";
    // The third call goes from index 2 past the end of the three options and comes back to 0.
    display.Next();
    EXPECT_EQ(display.selected, 0) << "wraps around";

    // Removes the preview and empties the label, leaving the shelf as it was before the display
    // first ran.
    display.CleanUp();
    frames(1);
    EXPECT_EQ(shelf.transform().childCount(), 0);
    EXPECT_EQ(display.label->text, "");
    EXPECT_EQ(display.selected, 0);
}

}  // namespace
