/*
 * Feeds raw device events into the input system and checks what game code reads back after whole
 * frames have run. Keys, pointer moves, touches and virtual button presses are queued between
 * frames, and the next frame() step turns them into the held, down and up states or axis values
 * that the getters report. Virtual axes and the gyro switch are the exceptions here, as they show
 * without a frame in between. Each test gets its own fixture, but within a test the state carries
 * over from step to step, so the order of events and frames is part of what is checked. The last
 * two tests cover the parsing of axis settings and the reflected static field that scripts use.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/core/reflection.h"
#include "platform/input/register_input.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class InputTest : public testing_support::EngineTest {
  protected:
    // Looked up on each call instead of being cached, so no test holds on to a reference from an
    // engine that is gone.
    Input& in() { return engine().requireSystem<Input>(); }
    struct Keys {
        bool held, down, up;
    };
    // The braces fill Keys in declaration order: held, down, up. All three reads happen with no
    // frame between them, so they describe the same sample.
    Keys keys(const char* k) { return {in().getKey(k), in().getKeyDown(k), in().getKeyUp(k)}; }
};

// "Horizontal" of the shipped project: sensitivity 3, gravity 3, snap. Frames of 0.1 s.
TEST_F(InputTest, KeyboardAxisSmoothsTowardTargetFallsBackAndSnapsOnReversal) {
    // A null `down` or `up` means no event in that step. `value` is the smoothed axis and `raw`
    // the unsmoothed target, both read after the step's single frame.
    struct Step {
        const char* down;
        const char* up;
        float value, raw;
    };
    // One frame moves the value by 3 * 0.1 = 0.3. The fourth step would reach 1.2 and is clamped
    // to 1, and after the release gravity takes it down by the same 0.3 to 0.7 and 0.4. The last
    // step lets go of "a" while "d" is still held, so the axis heads right again from 0.
    const Step steps[] = {
        {"right", nullptr, 0.3f, 1}, {nullptr, nullptr, 0.6f, 1}, {nullptr, nullptr, 0.9f, 1},
        {nullptr, nullptr, 1.0f, 1}, {nullptr, "right", 0.7f, 0}, {nullptr, nullptr, 0.4f, 0},
        {"a", nullptr, -0.3f, -1},  // snap: the reversal starts from 0, not from 0.4
        {"d", nullptr, 0.0f, 0},    // both ways held: no target, gravity pulls -0.3 to 0
        {nullptr, "a", 0.3f, 1},
    };
    int i = 0;
    // The steps form one continuous run: each expected value builds on the one before, so rows
    // can't be reordered or dropped on their own.
    for (const Step& s : steps) {
        if (s.down) in().keyDown(s.down);
        if (s.up) in().keyUp(s.up);
        frames(1, 0.1f);
        EXPECT_NEAR(in().getAxis("Horizontal"), s.value, 1e-4f) << "step " << i;
        // The raw value is a whole -1, 0 or 1 and is compared exactly, while the smoothed one
        // gathers rounding errors and needs a tolerance.
        EXPECT_EQ(in().getAxisRaw("Horizontal"), s.raw) << "step " << i;
        ++i;
    }
    // Smoothing runs on real time, so a paused game still steers its menus.
    engine().time().timeScale = 0;
    // "d" is still down from the last step, so one more frame takes the axis from 0.3 to 0.6 even
    // though the time scale is 0.
    frames(1, 0.1f);
    EXPECT_NEAR(in().getAxis("Horizontal"), 0.6f, 1e-4f);
}

TEST_F(InputTest, KeysAreDownHeldAndUpOnceEachAndQuickTapsSpanTwoFrames) {
    // Pressed as "F9" and read as "f9": both spellings must reach the same key.
    in().keyDown("F9");
    frames(1);
    EXPECT_TRUE(keys("f9").held && keys("f9").down && !keys("f9").up);
    frames(1);
    EXPECT_TRUE(keys("f9").held && !keys("f9").down);
    in().keyDown("f9");  // auto-repeat is not a new press
    frames(1);
    EXPECT_FALSE(keys("f9").down);
    in().keyUp("f9");
    frames(1);
    EXPECT_TRUE(!keys("f9").held && keys("f9").up);
    frames(1);
    EXPECT_FALSE(keys("f9").up);

    // A press and release between two frames: never lost, never both in one frame.
    in().keyTap("escape");
    // The tap is spread out: this frame shows the press with the key held, and the next one shows
    // the release.
    frames(1);
    EXPECT_TRUE(keys("escape").down && keys("escape").held && !keys("escape").up);
    frames(1);
    EXPECT_TRUE(keys("escape").up && !keys("escape").held);

    // A second tap queued behind the first waits its turn.
    in().keyTap("c");
    in().keyTap("c");
    // Two taps are four changes, so with one change per frame they need four frames, and the fifth
    // is slack. Had the second tap merged with the first, the count would be 1.
    int downs = 0;
    for (int f = 0; f < 5; ++f) {
        frames(1);
        downs += in().getKeyDown("c");
    }
    EXPECT_EQ(downs, 2);
}

TEST_F(InputTest, BackendKeyNamesBecomeTheGameNames) {
    // Left is the name as the backend reports it, right the name the game asks for. Case is
    // folded, outer spaces are dropped, and two spellings may map to one name, as "PageUp" and
    // "Page Up" do.
    const std::pair<const char*, const char*> names[] = {
        {"Keypad 0", "[0]"},          {"PageUp", "page up"},          {"Page Up", "page up"},
        {"Left Shift", "left shift"}, {"Right Shift", "right shift"}, {"Return", "return"},
        {"Keypad Enter", "enter"},    {"AC Back", "escape"},          {"U", "u"},
        {" Space ", "space"}};
    for (auto& [from, to] : names) EXPECT_EQ(Input::keyName(from), to) << from;
    // The conversion is also part of keyDown itself, so callers pass the backend's name unchanged.
    in().keyDown("Keypad 0");
    frames(1);
    EXPECT_TRUE(in().getKey("[0]"));
}

TEST_F(InputTest, MouseAxesFollowPointerMotionAndTheWheel) {
    in().pointerMoved({100, 100});
    frames(1);
    EXPECT_EQ(in().getAxis("Mouse X"), 0);  // the first position is no motion
    // Both moves fall in one frame and add up: from (100, 100) to (110, 95) is 10 right and 5
    // down. The expected 1.0 and -0.5 are those distances times 0.1, and the wheel's 2 becomes 0.2
    // in the same way.
    in().pointerMoved({104, 98});
    in().pointerMoved({110, 95});
    in().wheel({0, 2});
    frames(1);
    EXPECT_NEAR(in().getAxis("Mouse X"), 1.0f, 1e-5f);
    EXPECT_NEAR(in().getAxisRaw("Mouse Y"), -0.5f, 1e-5f);
    EXPECT_NEAR(in().getAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    EXPECT_EQ(in().mousePosition(), Vec2(110, 95));
    // Motion belongs to the frame it arrived in. With no new event the axes drop straight to 0,
    // without the gradual return a key axis has.
    frames(1);
    EXPECT_EQ(in().getAxis("Mouse X"), 0);
    EXPECT_EQ(in().getAxis("Mouse ScrollWheel"), 0);
}

TEST_F(InputTest, JumpIsAButtonOfItsKey) {
    // No button is set up here: "Jump" and its key come from the project's own axis settings.
    in().keyDown("space");
    frames(1);
    EXPECT_TRUE(in().getButtonDown("Jump"));
    EXPECT_TRUE(in().getButton("Jump"));
    frames(1);
    EXPECT_FALSE(in().getButtonDown("Jump"));
    in().keyUp("space");
    frames(1);
    EXPECT_TRUE(in().getButtonUp("Jump"));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesOneChangePerFrame) {
    in().touchBegan(3, {10, 10});
    in().touchMoved(3, {12, 10});  // moves before the first frame only move the new touch
    frames(1);
    // Asserted, because the lines below dereference touch(3). The 3 is the id given to touchBegan,
    // not an index, since there is only one touch.
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(in().touch(3)->phase, TouchPhase::Began);
    EXPECT_EQ(in().touch(3)->position, Vec2(12, 10));
    in().touchMoved(3, {20, 15});
    frames(1);
    EXPECT_EQ(in().touch(3)->phase, TouchPhase::Moved);
    // The delta is measured from the position shown in the frame before, (12, 10), so (20, 15)
    // gives (8, 5).
    EXPECT_EQ(in().touch(3)->deltaPosition, Vec2(8, 5));
    frames(1);
    EXPECT_EQ(in().touch(3)->phase, TouchPhase::Stationary);
    in().touchEnded(3, {21, 15});
    frames(1);
    EXPECT_EQ(in().touch(3)->phase, TouchPhase::Ended);
    // An ended touch stays readable for the one frame that reports Ended and is gone in the next.
    frames(1);
    EXPECT_EQ(in().touchCount(), 0);

    // Began and ended together, then the id reused: each seen for a frame of its own.
    in().touchBegan(0, {1, 1});
    in().touchEnded(0, {1, 1});
    in().touchBegan(0, {5, 5});
    std::vector<TouchPhase> seen;
    for (int f = 0; f < 4; ++f) {
        frames(1);
        // touch() gives null for an id that is not active, so a frame without the touch would
        // leave the list shorter than the four phases expected.
        if (auto* t = in().touch(0)) seen.push_back(t->phase);
    }
    // The second touch is neither moved nor ended, which is why the fourth frame reads Stationary.
    EXPECT_EQ(seen, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began,
                                             TouchPhase::Stationary}));
}

TEST_F(InputTest, ReleaseAllLiftsEverythingHeld) {
    in().keyDown("w");
    in().mouseButtonDown(0, {5, 5});
    in().touchBegan(1, {5, 5});
    frames(1);
    // One held input of each kind is down at this point. Keys and mouse buttons get an ordinary
    // release at the next frame, but the touch reads Canceled instead of Ended, so game code can
    // tell an interruption from a lifted finger.
    in().releaseAll();
    frames(1);
    EXPECT_TRUE(in().getKeyUp("w"));
    EXPECT_TRUE(in().getMouseButtonUp(0));
    EXPECT_EQ(in().touch(1)->phase, TouchPhase::Canceled);
}

TEST_F(InputTest, VirtualButtonsShowPressesAtTheNextSampleWhateverTheUpdateOrder) {
    // Pressed and released within one frame, as a control that pulses a button every frame does.
    in().pressVirtualButton("Mount");
    in().releaseVirtualButton("Mount");
    EXPECT_FALSE(in().virtualButtonDown("Mount"));
    frames(1);
    EXPECT_TRUE(in().virtualButtonDown("Mount"));
    // Unlike a key tap, which is spread over two frames, a virtual press and release made in one
    // frame show both edges in the same sample.
    EXPECT_TRUE(in().virtualButtonUp("Mount"));
    frames(1);
    EXPECT_FALSE(in().virtualButtonDown("Mount"));

    in().pressVirtualButton("Gallop");
    frames(1);
    EXPECT_TRUE(in().virtualButtonDown("Gallop") && in().virtualButton("Gallop"));
    in().pressVirtualButton("Gallop");  // pressing a held button is no new press
    frames(1);
    EXPECT_TRUE(!in().virtualButtonDown("Gallop") && in().virtualButton("Gallop"));
    in().releaseVirtualButton("Gallop");
    frames(1);
    EXPECT_TRUE(in().virtualButtonUp("Gallop") && !in().virtualButton("Gallop"));
    EXPECT_TRUE(in().getButtonUp("Gallop"));  // names the project lacks fall back to the registry

    // A virtual axis reads back at once, through both getters and with no frame in between, while
    // virtual buttons wait for the next sample.
    in().setVirtualAxis("Camera X", 0.25f);
    EXPECT_EQ(in().virtualAxis("Camera X"), 0.25f);
    EXPECT_EQ(in().getAxis("Camera X"), 0.25f);
    EXPECT_EQ(in().virtualAxis("never set"), 0);

    // Asked twice on purpose: an unknown name reads 0 each time but is logged only once, so a
    // script polling it every frame doesn't flood the log.
    EXPECT_EQ(in().getAxis("Horizonta"), 0);
    EXPECT_EQ(in().getAxis("Horizonta"), 0);
    EXPECT_EQ(engine().log().count("no axis or button named \"Horizonta\""), 1);
}

TEST_F(InputTest, GyroRecentreTakesTheCurrentAttitudeAsNeutral) {
    const Quat tilted = euler(30, 40, 0);
    in().gyroAttitude(tilted);
    frames(1);
    EXPECT_EQ(in().attitude(), kIdentity);  // disabled reads neutral
    in().setGyroEnabled(true);
    // No frame runs after the switch is turned on: the attitude delivered while it was off was
    // kept and is readable immediately.
    EXPECT_LT(angle(in().attitude(), tilted), 0.01f);
    in().recenter();
    EXPECT_LT(angle(in().attitude(), kIdentity), 0.01f);
    // The new turn is multiplied on the right, so taking the neutral `tilted` off from the left
    // leaves just euler(0, 10, 0).
    in().gyroAttitude(tilted * euler(0, 10, 0));
    frames(1);
    EXPECT_LT(angle(in().attitude(), euler(0, 10, 0)), 0.01f);
}

TEST_F(InputTest, MalformedAxesAreRefusedWithTheAxisNamed) {
    const std::pair<const char*, const char*> bad[] = {
        {R"({"name": "Throttle", "type": "pedal"})", "unknown axis type \"pedal\""},
        {R"({"name": "Throttle", "type": "keys"})", "needs at least one key"},
        {R"({"name": "Look", "type": "mouse", "axis": "z"})", "\"x\", \"y\" or \"wheel\""},
        {R"({"name": "Throttle", "positive": "w", "gravity": "fast"})", "\"gravity\" must be a number"},
        {R"({"type": "keys", "positive": "w"})", "needs a \"name\""},
    };
    for (auto& [text, message] : bad) {
        try {
            AxisSettings::fromJson(nlohmann::json::parse(text), "inputAxes[7]");
            // Reached only when fromJson accepts the bad text; a throw skips it.
            ADD_FAILURE() << text;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            // The second argument of fromJson says where the entry sits in its file, and the
            // message must repeat it, as the name alone can't locate an entry that has none.
            EXPECT_NE(std::string(e.what()).find("inputAxes[7]"), std::string::npos) << e.what();
        }
    }
}

TEST_F(InputTest, GyroSwitchIsAStaticScriptsReach) {
    registerInputTypes();
    // Registering again must do no harm, since several callers may each ask for the types.
    registerInputTypes();
    const StaticFieldInfo* f = findStatic("Input", "gyroEnabled");
    ASSERT_NE(f, nullptr);
    // A static field has no owning object, so null is passed. The write has to reach the running
    // input system, which the next line checks, and saving reads the same state back.
    f->access.load(nullptr, true, ResolveContext{});
    EXPECT_TRUE(in().gyroEnabled());
    EXPECT_EQ(f->access.save(nullptr), true);
}

}  // namespace
