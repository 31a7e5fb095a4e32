// The reward and goal triggers as things come and go, the clock set-up a ClockTimer hands its displays, and
// what turns to the player's view on foot and at the wheel.
#include <gtest/gtest.h>

#include "game/missions/checkpoints.h"
#include "game/missions/presentation.h"
#include "game/police/ai_vehicle.h"
#include "platform/kits/clocks.h"
#include "platform/kits/nav_marker.h"
#include "platform/render/render_components.h"
#include "platform/ui/canvas.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// Fixture with three trigger boxes, for the truck's end, the walker's end and a goal, and one
// mover for each, told apart by tag. Tests place a mover in a box and look at which panels are on.
class RewardTriggerTest : public game_testing::GameTest {
  protected:
    // The boxes are 4 wide and 20 apart along x, while the movers wait at z -30 to -50, so at the
    // start nobody touches a trigger and no two triggers overlap.
    void SetUp() override {
        GameTest::SetUp();
        scene("Triggers", R"(
            {"id": "truckPanel", "name": "TruckReward", "active": false},
            {"id": "footPanel", "name": "FootReward", "active": false},
            {"id": "notice", "name": "Notice"}, {"id": "next", "name": "Next", "active": false, "position": [5, 0, 5]},
            {"id": "arrow", "name": "Arrow", "components": [{"type": "LookAtTargetController"}]},
            {"name": "TruckEnd", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
              {"type": "GetReward_truck", "RewardPanel": "#truckPanel"}]},
            {"name": "FootEnd", "position": [20, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true,
              "size": [4, 4, 4]}, {"type": "GetReward", "RewardPanel": "#footPanel"}]},
            {"name": "Goal", "position": [40, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true,
              "size": [4, 4, 4]}, {"type": "Goal", "obj": "#next", "panel": "#notice", "arrow": "#arrow:LookAtTargetController"}]},
            {"name": "Truck", "tag": "Truck", "position": [0, 0, -30], "components": [{"type": "Rigidbody",
              "isKinematic": true, "useGravity": false}, {"type": "BoxCollider"}]},
            {"name": "Walker", "tag": "Target", "position": [0, 0, -40], "components": [{"type": "Rigidbody",
              "isKinematic": true, "useGravity": false}, {"type": "BoxCollider"}]},
            {"name": "Puck", "tag": "Udar", "position": [0, 0, -50], "components": [{"type": "Rigidbody",
              "isKinematic": true, "useGravity": false}, {"type": "SphereCollider"}]})");
        load("Triggers");
        frames(2);
    }
    // Places the object directly; the three frames let enter and exit reactions happen before the
    // next check.
    void move(const std::string& who, Vec3 p) {
        object(who).transform().setPosition(p);
        frames(3);
    }
    bool on(const std::string& n) { return object(n).activeSelf(); }
};

// Follows one sequence in which positions carry over from step to step, so moving or removing a
// step changes what the later ones prove.
TEST_F(RewardTriggerTest, TheTrucksPanelFollowsTheTruckTheWalkersStaysAndAGoalShowsTheWay) {
    EXPECT_FALSE(on("Notice")) << "a goal's notice starts hidden";
    move("Walker", {0, 0, 0});
    EXPECT_FALSE(on("TruckReward")) << "the truck's destination waits for the truck";
    // The walker is still in the box, so it is the truck's entry that opens the panel. When the
    // truck leaves, the panel must close although the walker has stayed.
    move("Truck", {0, 0, 0});
    EXPECT_TRUE(on("TruckReward"));
    move("Truck", {0, 0, -30});
    EXPECT_FALSE(on("TruckReward"));
    // This also takes the walker out of the truck's box.
    move("Walker", {20, 0, 0});
    EXPECT_TRUE(on("FootReward"));
    move("Walker", {0, 0, -40});
    EXPECT_TRUE(on("FootReward")) << "the mission's reward closes it, not leaving";

    move("Puck", {40, 0, 0});
    EXPECT_TRUE(on("Notice"));
    EXPECT_TRUE(on("Next"));
    // Compares addresses: the arrow must aim at the transform of the object the goal has just
    // switched on.
    EXPECT_EQ(&*component<game::LookAtTargetController>("Arrow").Target, &object("Next").transform());
    // The notice was on three frames after the goal and must be gone 1.1 seconds later, so it
    // hides by itself while the puck is still in the box.
    seconds(1.1f);
    EXPECT_FALSE(on("Notice"));
}

class ClockTimerTest : public game_testing::GameTest {};

// Builds a clock by hand, enables it, lets it run, then disables and enables it again to see which
// settings are handed over at which moment.
TEST_F(ClockTimerTest, HandsItsDisplaysTheStartSpeedAndDirectionEachTimeItIsEnabled) {
    SceneObject& root = engine().createObject("Clock");
    // Kept inactive while it is built, so that the timer is first enabled when its values are set
    // and both displays are already its children.
    root.setActive(false);
    auto& timer = root.addComponent<game::ClockTimer>();
    timer.initialHoursValue = 1;
    timer.initialMinutesValue = 2;
    timer.initialSecondsValue = 30;
    timer.clockSpeed = 2;
    timer.reverse = true;
    timer.pointFlicker = false;
    SceneObject& digitalObj = engine().createObject("Digital", &root.transform());
    auto& digital = digitalObj.addComponent<DigitalClock>();
    for (const char* g : {"H", "M", "S"}) {
        auto& label = engine().createObject(g, &digitalObj.transform()).addComponent<Text>();
        (g[0] == 'H'   ? digital.hoursGroup
         : g[0] == 'M' ? digital.minutesGroup
                       : digital.secondsGroup) = &label;
    }
    auto& analog = engine().createObject("Analog", &root.transform()).addComponent<AnalogClock>();
    root.setActive(true);
    frames(1);
    EXPECT_EQ(digital.direction, ClockDirection::Backward);
    EXPECT_FALSE(digital.blink);
    EXPECT_FLOAT_EQ(digital.speed, 2);
    // The two displays take direction differently: the digital one has speed 2 and a separate
    // Backward, while the hands get it as the sign, -2.
    EXPECT_FLOAT_EQ(analog.speed, -2);
    // The start 1:02:30 is 3600 + 120 + 30 = 3750 seconds. One frame of 1/60 second at speed 2,
    // running backwards, takes off 2/60.
    EXPECT_NEAR(digital.totalSeconds(), 3750 - 2.0 / 60, 0.05);
    timer.clockSpeed = 3;  // the digital display follows at once; the hands only on the next enable
    frames(1);
    EXPECT_FLOAT_EQ(digital.speed, 3);
    EXPECT_FLOAT_EQ(analog.speed, -2);
    // Runs the clocks well away from the start time, the digital one by about 15 seconds at speed
    // 3, so that finding 1:02:30 again proves a reset.
    seconds(5);
    root.setActive(false);
    root.setActive(true);
    // No frame has run since the object was switched back on, so the reset must happen in the
    // enabling itself, not in a later update.
    EXPECT_EQ(digital.hours(), 1) << "enabled again: back to the start time";
    EXPECT_EQ(digital.minutes(), 2);
    EXPECT_EQ(digital.seconds(), 30);
    EXPECT_NEAR(analog.totalSeconds(), 3750, 0.05);
    EXPECT_FLOAT_EQ(analog.speed, -3);
}

// A timer with no clocks beneath it must get through its frames and leave both handles empty.
TEST_F(ClockTimerTest, WithNoDisplayItDoesNothing) {
    auto& timer = engine().createObject("Bare").addComponent<game::ClockTimer>();
    frames(2);
    EXPECT_FALSE(timer.digitalClock);
    EXPECT_FALSE(timer.analogicClock);
}

class PlayersViewTest : public game_testing::GameTest {};

// Runs the same check on foot and at the wheel, with exactly one of the two cameras active each
// time.
TEST_F(PlayersViewTest, BillboardsAndTheWayMarkerLookThroughTheChaseCameraWhileTheFollowCameraIsOff) {
    SceneObject& follow = engine().createObject("Main Camera");
    follow.tag = "MainCamera";
    // The cameras stand on opposite sides so that facing the wrong one is noticed. Seen from the
    // billboard, the two directions have a dot product of 340 / 468, about 0.73, far below the
    // 0.999 asked for.
    follow.transform().setPosition({-8, 2, -10});
    follow.addComponent<Camera>();
    SceneObject& chase = engine().createObject("VehicleCamera");
    chase.transform().setPosition({8, 2, -10});
    chase.addComponent<Camera>();
    // The chase camera has no MainCamera tag; this field is where the test makes it known to the
    // game.
    engine().createObject("Traffic").addComponent<game::AIContoller>().vehicleCamera = &chase;
    SceneObject& billboard = engine().createObject("Checkpoint");
    billboard.transform().setPosition({0, 0, 10});
    billboard.addComponent<game::LookAtCameraBehaviour>();
    SceneObject& canvas = engine().createObject("Canvas");
    canvas.addComponent<Canvas>();
    auto& icon = engine().createObject("Icon", &canvas.transform()).addComponent<UiRect>();
    SceneObject& home = engine().createObject("Home");
    home.transform().setPosition({0, 0, 10});
    home.addComponent<NavMarker>().indicator = &icon;
    for (bool driving : {false, true}) {
        follow.setActive(!driving);
        chase.setActive(driving);
        frames(2);
        // Unit vector from the billboard at (0, 0, 10) to the active camera. The dot product below
        // is near 1 only if the billboard's forward points towards that camera, not away from it.
        const Vec3 toView =
            glm::normalize((driving ? chase : follow).transform().position() - Vec3(0, 0, 10));
        EXPECT_GT(glm::dot(billboard.transform().forward(), toView), 0.999f)
            << (driving ? "at the wheel" : "on foot");
        EXPECT_TRUE(icon.object().activeSelf()) << (driving ? "at the wheel" : "on foot") << ": no marker";
    }
}

}  // namespace
