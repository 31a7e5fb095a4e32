// The hub's readers' contract, per control mode, and the exam course's rules that the scripted plays cannot
// reach: the pedals refusing fingers before the start, and bodies that are not vehicles.
#include <gtest/gtest.h>

#include "game/vehicles/driving_exam.h"
#include "game/vehicles/game_control.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::ControlMode;
using game::GameControl;

namespace {

// Loads the exam scene for each test and works its hub from three sides: fingers on the HUD, keys
// and axes, and static fields written by hand. The outcome is read back through the hub's static
// readers, or from the exam's mistake count when a zone is entered. Those fields and counters are
// statics shared by whoever reads them, so the order of steps within a test matters. The pedals
// take a finger only after the Start tap, so a test that wants them down taps it first.
class DriveHubTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SceneManager::of(engine()).loadNow("ToExam");
        frames(2);
        hub = engine().find("DriveHud/Hub")->getComponent<GameControl>();
        // The static readers go through manager, so a test that changes this hub's mode must hold
        // the same object.
        ASSERT_EQ(GameControl::manager.get(), hub);
    }
    // Finds inactive objects too, which the check on the hidden TestFinish panel relies on. A
    // missing path throws with its name instead of leaving a null to dereference.
    SceneObject& at(const char* path) {
        SceneObject* o = engine().find(path, true);
        if (!o) throw std::runtime_error(std::string("no ") + path);
        return *o;
    }
    GameControl* hub = nullptr;
};

TEST_F(DriveHubTest, TouchReadersTakeTheHubFieldsAndTheForwardPedalWins) {
    ASSERT_EQ(hub->controlMode, ControlMode::touch);
    ui().tap(at("ExamHud/Start"));
    frames(3);
    ui().press(at("DriveHud/Canvas/Gas"));
    ui().press(at("DriveHud/Canvas/Brake"));
    ui().press(at("DriveHud/Canvas/SteerRight"));
    ui().press(at("DriveHud/Canvas/Boost"));
    frames(1);
    auto d = GameControl::driveInput();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->accel, 1);
    EXPECT_EQ(d->steerTarget, 1);
    // steer takes the current steering and returns the next: 0 moves one step of 0.07 toward the
    // target 1, while 0.98 would reach 1.05 and is held at 1.
    EXPECT_FLOAT_EQ(d->steer(0), 0.07f);
    EXPECT_FLOAT_EQ(d->steer(0.98f), 1);
    EXPECT_TRUE(d->shift);
    EXPECT_FALSE(d->brake);

    ui().release(at("DriveHud/Canvas/Gas"));
    frames(1);
    EXPECT_EQ(GameControl::driveInput()->accel, -1);  // only the reverse pedal left

    // With no entry button pressed, touch mode already reads as a request to get out;
    // GetInVehicle2 turns the request round.
    EXPECT_FALSE(GameControl::entryRequest().getIn);
    EXPECT_TRUE(GameControl::entryRequest().getOut);
    hub->GetInVehicle2();
    EXPECT_TRUE(GameControl::entryRequest().getIn);

    input().setVirtualAxis("HorizontalJoystick", 0.5f);
    input().setVirtualAxis("Camera Y", -0.25f);
    EXPECT_EQ(*GameControl::moveInput(), Vec2(0.5f, 0));
    EXPECT_EQ(*GameControl::lookInput(), Vec2(0, -0.25f));

    // A jump is taken exactly once (the on-foot jump button's action; the exam's screen has none).
    hub->Jumping();
    frames(2);
    // The flag outlives the two frames until a reader takes it, and taking clears it, so the
    // second call gets nothing.
    EXPECT_TRUE(GameControl::takeJump());
    EXPECT_FALSE(GameControl::takeJump());
    EXPECT_FALSE(GameControl::jump);
}

TEST_F(DriveHubTest, SimpleReadersTakeTheEngineAxesAndKeys) {
    hub->controlMode = ControlMode::simple;
    GameControl::accelFwd = 1;  // touch values are ignored in this mode
    GameControl::jump = true;
    input().keyDown("w");
    input().keyDown("left");
    input().keyDown("left shift");
    input().keyDown("space");
    input().keyDown("f");
    // After forty frames space and F count as held, not pressed, which is what the checks below
    // tell apart.
    frames(40);
    auto d = GameControl::driveInput();
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d->accel, 1);
    EXPECT_FLOAT_EQ(d->steerTarget, -1);
    // The step is 0.1 in this mode, against 0.07 for touch: from 0 toward -1 gives -0.1.
    EXPECT_FLOAT_EQ(d->steer(0), -0.1f);
    EXPECT_TRUE(d->brake);
    EXPECT_TRUE(d->shift);
    // F held is no request: only the frame it goes down is, so a held key never seats and unseats at once.
    EXPECT_FALSE(GameControl::entryRequest().getIn);
    EXPECT_FALSE(GameControl::entryRequest().getOut);
    EXPECT_FLOAT_EQ(GameControl::moveInput()->y, 1);
    EXPECT_FALSE(GameControl::takeJump());  // held, not pressed this frame
    EXPECT_TRUE(GameControl::jump);         // the touch flag is left for a touch reader
    // The keys need a frame in the up state, or pressing them again would not be a new press.
    input().keyUp("space");
    input().keyUp("f");
    frames(1);
    input().keyDown("space");
    input().keyDown("f");
    frames(1);
    EXPECT_TRUE(GameControl::takeJump());
    // One press of F raises both requests; the reader leaves it to its caller to pick the one that
    // fits.
    EXPECT_TRUE(GameControl::entryRequest().getIn);
    EXPECT_TRUE(GameControl::entryRequest().getOut);
}

TEST_F(DriveHubTest, WithoutAValidModeOrHubReadersTakeNothing) {
    GameControl::accelFwd = 1;
    GameControl::jump = true;
    GameControl::driving = true;
    // The hub must survive the first round, since that round sets its mode; destroying it comes
    // last.
    for (bool hubGone : {false, true}) {
        SCOPED_TRACE(hubGone ? "no hub" : "mode 0");
        if (hubGone) {
            engine().destroy(hub->object());
            frames(1);
        } else {
            hub->controlMode = static_cast<ControlMode>(0);
        }
        EXPECT_EQ(GameControl::mode(), 0);
        EXPECT_FALSE(GameControl::driveInput());
        EXPECT_FALSE(GameControl::moveInput());
        EXPECT_FALSE(GameControl::lookInput());
        EXPECT_FALSE(GameControl::takeJump());
        EXPECT_FALSE(GameControl::entryRequest().getIn);
        EXPECT_FALSE(GameControl::entryRequest().getOut);
        // A refused takeJump must not use up the flag, so it is still set for the second round.
        EXPECT_TRUE(GameControl::jump);
    }
}

TEST_F(DriveHubTest, ThePlayersVehicleInputFollowsTheHubOneStepAtATime) {
    ASSERT_EQ(hub->controlMode, ControlMode::touch);
    GameControl::accelBack = -1;
    GameControl::steerAmount = 1;
    GameControl::brake = true;
    // Carries the steering from call to call: each write starts from the value left by the one
    // before, 0 to 0.07 to 0.14.
    game::VehicleInput in;
    ASSERT_TRUE(GameControl::writePlayerInput(in));
    ASSERT_TRUE(GameControl::writePlayerInput(in));
    EXPECT_EQ(in.accel, -1);
    EXPECT_FLOAT_EQ(in.steer, 0.14f);  // two steps toward the target
    EXPECT_TRUE(in.brake);
    EXPECT_FALSE(in.shift);
    // No valid mode: no new input, the last values stay.
    hub->controlMode = static_cast<ControlMode>(0);
    // Changed before the refused call, so a brake that still reads true proves nothing was
    // written.
    GameControl::brake = false;
    EXPECT_FALSE(GameControl::writePlayerInput(in));
    EXPECT_FLOAT_EQ(in.steer, 0.14f);
    EXPECT_TRUE(in.brake);
}

TEST_F(DriveHubTest, KeypadZeroFlipsOnlyAValidMode) {
    // A value that is neither touch nor simple must come through the key press as it was, not be
    // turned into one of them.
    hub->controlMode = static_cast<ControlMode>(3);
    input().keyDown("[0]");
    frames(2);
    EXPECT_EQ(static_cast<int>(hub->controlMode), 3);
}

TEST_F(DriveHubTest, PedalsRefuseFingersUntilTheExamStarts) {
    EXPECT_THROW(ui().press(at("DriveHud/Canvas/Gas")), UiError);
    EXPECT_THROW(ui().press(at("DriveHud/Canvas/Brake")), UiError);
    EXPECT_EQ(GameControl::accelFwd, 0);
    EXPECT_NO_THROW(ui().press(at("DriveHud/Canvas/SteerLeft")));  // only the pedals wait
    ui().tap(at("ExamHud/Start"));
    frames(3);
    EXPECT_NO_THROW(ui().press(at("DriveHud/Canvas/Gas")));
    frames(1);
    EXPECT_EQ(GameControl::accelFwd, 1);
}

TEST_F(DriveHubTest, OnlyVehiclesTriggerTheCourse) {
    SceneObject& car = at("ExamCar");
    // Player has to come first: the mistake count is not reset between rounds, so a count of 1
    // from Vehicle would spoil the expected 0.
    for (const char* tag : {"Player", "Vehicle"}) {
        SCOPED_TRACE(tag);
        car.tag = tag;
        // Put down just short of the first cone and rolled through it.
        car.transform().setPosition({0, 1.2f, 17});
        frames(1);
        car.getComponent<Rigidbody>()->setVelocity({0, 0, 14});
        seconds(1);
        // Shows that the car really passed the cone, so a count of 0 cannot come from stopping
        // short of it.
        EXPECT_GT(car.transform().position().z, 21);
        EXPECT_EQ(game::TestDriveControl::mistake, std::string(tag) == "Vehicle" ? 1 : 0);
    }
}

TEST_F(DriveHubTest, ZonesHitWithinTwoSecondsCountOnce) {
    // Two separate zones, because the grace period is shared between them and not kept by each
    // zone.
    auto* first = engine().find("Course/Kerb1")->getComponent<game::TestDriveControl>();
    auto* second = engine().find("Course/Kerb2")->getComponent<game::TestDriveControl>();
    struct Case {
        float apart;
        int counted;
    } cases[] = {{1.5f, 1}, {2.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        // Clears the count of the round before. With 1.5 s between entries the second falls inside
        // the two seconds and the count stays 1; with 2.5 s it reaches 2.
        game::TestDriveControl::resetStatics();
        first->vehicleEntered();
        seconds(c.apart);
        second->vehicleEntered();
        EXPECT_EQ(game::TestDriveControl::mistake, c.counted);
        seconds(2.1f);  // the grace period of the last count runs out before the next case
    }
}

TEST_F(DriveHubTest, AFinishAfterAFailureChangesNothingAndAZoneAtThreeCountsNoMore) {
    auto* zone = engine().find("Course/Kerb1")->getComponent<game::TestDriveControl>();
    auto* fin = engine().find("Course/Finish")->getComponent<game::TestDriveControl>();
    // Entries 2.1 s apart each fall outside the grace period, so three of them make three
    // mistakes.
    for (int i = 0; i < 3; ++i) {
        zone->vehicleEntered();
        seconds(2.1f);
    }
    EXPECT_TRUE(game::TestDriveControl::ind);
    // The grace period has run out here as well, so it is the limit of three that keeps the count
    // from rising.
    zone->vehicleEntered();
    EXPECT_EQ(game::TestDriveControl::mistake, 3);
    fin->vehicleEntered();
    EXPECT_FALSE(at("ExamHud/TestFinish").activeSelf());
    // Reaching the finish after failing neither shows the finish panel nor grants the licence.
    EXPECT_EQ(hub->testdriving, 0);
}

}  // namespace
