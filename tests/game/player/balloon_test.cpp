// The balloon: boarding and leaving, and what a button held while leaving leaves behind.
#include <gtest/gtest.h>

#include "game/player/balloon.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::MyController;

namespace {

// Flies a heavy balloon over flat ground by calling the controller's button methods directly, then
// reads its flags and its body's velocity. In_Ballon comes before a direction press, a direction
// lasts until its Break call or Out_Ballon, and time passes only through frames() and seconds().
// Both pointers are looked up once the scene has loaded and belong to that scene, so a test that
// loads another must fetch them again.
class BalloonTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Meadow", R"(
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
          {"id": "player", "name": "Player", "tag": "Player", "position": [5, 0, 0],
           "components": [{"type": "Rigidbody"}, {"type": "CapsuleCollider", "center": [0, 1, 0]}]},
          {"id": "cam", "name": "Cam", "position": [0, 3, -8], "components": [{"type": "Camera"}]},
          {"id": "balloon", "name": "Balloon", "tag": "Ballon", "position": [0, 0.1, 0],
           "components": [{"type": "Rigidbody", "mass": 20000, "constraints": ["FreezeRotation"]},
                          {"type": "BoxCollider", "center": [0, 0.1, 0], "size": [2, 0.2, 2]},
                          {"type": "MyController", "player": "#player", "sitpoint": "#seat", "cam": "#cam",
                           "ballonpanel": "#panel", "out_button": "#out"}],
           "children": [{"id": "seat", "name": "Seat", "position": [0, 0.3, 0]}]},
          {"id": "panel", "name": "Panel", "active": false}, {"id": "out", "name": "Out", "active": false})");
        load("Meadow");
        frames(2);
        balloon = &component<MyController>("Balloon");
        body = &component<Rigidbody>("Balloon");
    }
    MyController* balloon = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(BalloonTest, LeavingWithAButtonHeldLeavesNoFlightBehind) {
    // Each direction, held while leaving, for a balloon that must then stand still and take the next press.
    using Press = void (MyController::*)();
    // Pointers to the five direction methods let one loop put each through the same steps.
    const Press presses[] = {&MyController::D_Up, &MyController::D_Down, &MyController::D_Left,
                             &MyController::D_Right, &MyController::D_Forward};
    for (Press press : presses) {
        balloon->In_Ballon();
        (balloon->*press)();
        seconds(1);
        // Proof that the press worked; without it a balloon that never moved would pass the
        // standstill checks below.
        ASSERT_GT(magnitude(body->velocity()), 1) << "flying before leaving";
        balloon->Out_Ballon();
        // No Break call was made, so leaving must itself clear the held direction.
        EXPECT_FALSE(balloon->go_up || balloon->go_down || balloon->go_left || balloon->go_right ||
                     balloon->go_forward);
        EXPECT_FALSE(balloon->ind_click);
        EXPECT_EQ(balloon->arag, Vec3(0));
        seconds(1);
        EXPECT_LT(magnitude(body->velocity()), 0.5f) << "parked, it stays put";
        // A null parent means the player no longer hangs on the balloon and would not be carried
        // along by it.
        EXPECT_EQ(object("Player").transform().parent(), nullptr);
        // Back aboard, nothing flies by itself and a fresh press is taken.
        balloon->In_Ballon();
        const Vec3 at = object("Balloon").transform().position();
        seconds(1);
        EXPECT_LT(distance(object("Balloon").transform().position(), at), 0.05f) << "no flight by itself";
        balloon->D_Forward();
        EXPECT_TRUE(balloon->go_forward) << "the press is taken";
        // Releases the direction by its own button this time, so the next round starts with
        // nothing held.
        balloon->D_Forward_Break();
        balloon->Out_Ballon();
        seconds(1);
    }
}

TEST_F(BalloonTest, FullSpeedAfterAHundredFramesAndASecondDirectionIsRefused) {
    balloon->In_Ballon();
    balloon->D_Forward();
    balloon->D_Up();  // refused while Forward holds the lock
    EXPECT_FALSE(balloon->go_up);
    frames(50);
    // Half way after 50 frames, about 0.01 a frame, which puts the full value at a hundred.
    EXPECT_NEAR(magnitude(balloon->arag), 0.5f, 0.02f);
    frames(60);
    // 110 frames have passed, so the build-up is over and the speed must stand at its top of 6.
    EXPECT_NEAR(magnitude(body->velocity()), 6, 0.05f);
    // The height is still the starting 0.1; had the refused Up press been kept, the balloon would
    // have climbed.
    EXPECT_NEAR(object("Balloon").transform().position().y, 0.1f, 0.05f) << "forward keeps the height";
}

}  // namespace
