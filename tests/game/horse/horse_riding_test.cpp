// Riding around the horse kit: the mount button's locks and the mount and dismount timelines, the button's
// visibility and blocking volumes, the gallop press stream, and the rein handles in the rider's hands.
#include <gtest/gtest.h>

#include "game/horse/horse_riding.h"
#include "game/horse/rein_handles.h"
#include "game/player/player_camera.h"
#include "platform/animation/animator.h"
#include "platform/input/input.h"
#include "platform/kits/horse.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::HorseControl;

namespace {

// ---------------------------------------------------------------- the mount button and its timelines

class HorseControlTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The riding panel is written active, so finding it hidden later proves that the control
        // hid it. The camera's distance 3.2 and height 1.7 are the on-foot framing that a dismount
        // must bring back.
        scene("Stable", R"(
          {"id": "player", "name": "Player", "components": [{"type": "Animator", "controller": "anim:character"}]},
          {"id": "cam", "name": "Cam", "components": [{"type": "Camera"},
           {"type": "PlayerCamera", "cameraDistance": 3.2, "targetOffset": [0, 1.7, 0]}]},
          {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"id": "sit", "name": "Sit", "components": [{"type": "UiRect"}, {"type": "Image"}, {"type": "Button"}]},
            {"id": "foot", "name": "Foot"}, {"id": "riding", "name": "Riding"}]},
          {"name": "Groom", "components": [{"type": "HorseControl", "Sit_button": "#sit",
            "Main_camera": "#cam:PlayerCamera", "Main_panel": "#foot", "Horse_panel": "#riding",
            "Player": "#player", "General_animator": "anim:character", "Horse_animator": "anim:rider"}]})");
        load("Stable");
        frames(1);
        // These pointers stay good for the whole test because the scene is loaded once, here.
        control = &component<HorseControl>("Groom");
        image = &component<Image>("Canvas/Sit");
        camera = &component<game::PlayerCamera>("Cam");
        animator = &component<Animator>("Player");
    }
    // The flag is static, so a test can set it although this scene holds no HorseController.
    void standing(bool s) { HorseController::stop = s; }
    std::string machine() const { return animator->controller().key(); }
    // Needs both halves of the switch: it is false on foot and also while both panels are shown or
    // both hidden.
    bool ridingPanel() { return object("Canvas/Riding").activeSelf() && !object("Canvas/Foot").activeSelf(); }

    HorseControl* control = nullptr;
    Image* image = nullptr;
    game::PlayerCamera* camera = nullptr;
    Animator* animator = nullptr;
};

// Mounting changes the animator and camera at once, the panels at about 1.5 s and the button at 2
// s. Dismounting brings the camera back at 1 s, the panels at about 1.5 s, and the animator and
// button at 2 s. The waits add up from the press and stop just before or just after each of these
// moments.
TEST_F(HorseControlTest, MountAndDismountFollowTheirTimelines) {
    EXPECT_FALSE(object("Canvas/Riding").activeSelf()) << "the riding panel starts hidden";
    // The button opens after 2 s of rest; the extra 0.1 s keeps the check clear of the exact
    // moment.
    seconds(2.1f);
    ASSERT_TRUE(image->raycastTarget) << "a horse at rest opens the button";

    // One method serves both ways: it mounts while sit_bool is false and dismounts while it is
    // true.
    control->Sit_up_down();
    EXPECT_TRUE(control->sit_bool);
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_EQ(machine(), "anim:rider");
    EXPECT_FLOAT_EQ(camera->targetOffset.y, 0.3f);
    EXPECT_FLOAT_EQ(camera->cameraDistance, 3.5f);
    // Stops at 1.4 s and then at 1.6 s, on either side of the panel switch.
    seconds(1.4f);
    EXPECT_FALSE(ridingPanel());
    seconds(0.2f);
    EXPECT_TRUE(ridingPanel());
    EXPECT_FALSE(image->raycastTarget);
    // 1.4 + 0.2 + 0.45 = 2.05 s since the press.
    seconds(0.45f);
    EXPECT_TRUE(image->raycastTarget) << "2 s after the press, the horse standing";

    control->Sit_up_down();
    EXPECT_FALSE(control->sit_bool);
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_FLOAT_EQ(camera->cameraDistance, 3.5f) << "the framing waits a second";
    // The camera has returned by 1.05 s while the riding panel is still up, so the two steps are
    // separate.
    seconds(1.05f);
    EXPECT_FLOAT_EQ(camera->targetOffset.y, 1.7f);
    EXPECT_FLOAT_EQ(camera->cameraDistance, 3.2f);
    EXPECT_TRUE(ridingPanel());
    // Now 1.55 s after the second press: the panels have changed, the animator and the button have
    // not.
    seconds(0.5f);
    EXPECT_FALSE(object("Canvas/Riding").activeSelf());
    EXPECT_TRUE(object("Canvas/Foot").activeSelf());
    EXPECT_EQ(machine(), "anim:rider") << "the on-foot machine comes back at 2 s";
    EXPECT_FALSE(image->raycastTarget);
    // Brings the total to 2.05 s, past the last step of the dismount.
    seconds(0.5f);
    EXPECT_EQ(machine(), "anim:character");
    EXPECT_TRUE(image->raycastTarget);
}

TEST_F(HorseControlTest, AMovingOrSwimmingHorseKeepsItsRider) {
    seconds(2.1f);
    control->Sit_up_down();
    seconds(2.1f);
    standing(false);  // moving, or swimming: the flag is false either way
    frames(1);
    EXPECT_FALSE(image->raycastTarget) << "locked while the horse moves";
    // This press must be refused outright, leaving sit_bool true.
    control->Sit_up_down();
    EXPECT_TRUE(control->sit_bool);
    // Longer than a whole dismount, so a timeline started by the refused press would have changed
    // the animator and the camera by now.
    seconds(2.5f);
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_EQ(machine(), "anim:rider");
    EXPECT_FLOAT_EQ(camera->cameraDistance, 3.5f);

    // Coming to rest opens the button 2 s later, not before.
    standing(true);
    // 1.9 s and then 2.1 s after coming to rest, on either side of the 2 s opening.
    seconds(1.9f);
    EXPECT_FALSE(image->raycastTarget);
    seconds(0.2f);
    EXPECT_TRUE(image->raycastTarget);
}

TEST_F(HorseControlTest, AHorseInTheAirKeepsItsRiderAsTheKitDoes) {
    // The kit refuses to let go of a rider in the air; the panels and camera must not go on foot without him.
    auto& horse = engine().createObject("Horse").addComponent<HorseController>();
    auto& rider = object("Player").addComponent<HorseRider>();
    seconds(2.1f);
    control->Sit_up_down();
    // Mounts the kit's rider as well, since pressing the button on the control is not enough here:
    // the refusal depends on the horse this rider sits on.
    ASSERT_TRUE(rider.mount(horse));
    seconds(2.1f);
    // Only the ground contact changes; the rest flag and the open button are asserted next, so
    // neither of them can explain the refusal.
    horse.grounded = false;
    ASSERT_TRUE(HorseController::stop) << "no movement input, in the air";
    ASSERT_TRUE(image->raycastTarget);
    control->Sit_up_down();
    EXPECT_TRUE(control->sit_bool);
    // A refused press starts nothing, so it must not lock the button either.
    EXPECT_TRUE(image->raycastTarget);
    horse.grounded = true;
    // The same press succeeds once the horse is down, which shows that being in the air was the
    // only obstacle.
    control->Sit_up_down();
    EXPECT_FALSE(control->sit_bool);
}

// The same change of flag that locks the button for a rider must leave it open while sit_bool is
// false.
TEST_F(HorseControlTest, OnFootTheHorsesMovingNeverLocksTheButton) {
    seconds(2.1f);
    standing(false);
    seconds(1);
    EXPECT_TRUE(image->raycastTarget);
    EXPECT_FALSE(control->sit_bool);
}

TEST_F(HorseControlTest, AJumpLocksForExactlyTwoSecondsAndPausesTheFrameLogic) {
    seconds(2.1f);
    control->Sit_up_down();
    seconds(2.1f);
    ASSERT_TRUE(image->raycastTarget);
    // Sets check_bool and closes the button; both must last until the 2 s are over.
    control->jump_turn();
    EXPECT_TRUE(control->check_bool);
    EXPECT_FALSE(image->raycastTarget);
    // The horse stands at once; the frame logic would queue openings, and must not.
    seconds(1.9f);
    EXPECT_FALSE(image->raycastTarget);
    // The rest flag is true all through the jump, which would normally queue an opening by this
    // name. A queued one could open the button at a time of its own.
    EXPECT_FALSE(control->isInvoking("Button_on"));
    // 1.9 + 0.15 = 2.05 s after the jump.
    seconds(0.15f);
    EXPECT_TRUE(image->raycastTarget);
    EXPECT_FALSE(control->check_bool);
}

TEST_F(HorseControlTest, TheJumpKeyLocksLikeTheJumpButtonOnlyWhileMounted) {
    seconds(2.1f);
    // The key is held across one frame so that the control's frame logic gets to see it.
    input().keyDown("space");
    frames(1);
    input().keyUp("space");
    EXPECT_FALSE(control->check_bool) << "on foot the key jumps the walker, not the horse";
    // Now mounted, the same key must do what jump_turn() does: set check_bool and close the button
    // for 2 s.
    control->Sit_up_down();
    seconds(2.1f);
    ASSERT_TRUE(image->raycastTarget);
    input().keyDown("space");
    frames(1);
    input().keyUp("space");
    EXPECT_TRUE(control->check_bool);
    EXPECT_FALSE(image->raycastTarget);
    seconds(2.1f);
    EXPECT_TRUE(image->raycastTarget);
}

// ---------------------------------------------------------------- the button's volumes

class HorseButtonVolumesTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The zone's box spans -2 to 2 in x and z and 0 to 2 in height, and its two components
        // share that one trigger. The player, the cart and the dog start 10 units away, outside
        // it, with gravity off so that they stay where a test puts them. The dog has the player's
        // tag but is on layer 21, which separates a check by tag from a check by layer.
        scene("Paddock", R"(
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
          {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"id": "sit", "name": "Sit", "components": [{"type": "UiRect"}, {"type": "Image"}, {"type": "Button"}]}]},
          {"name": "Zone", "components": [{"type": "Rigidbody", "isKinematic": true},
            {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [4, 2, 4]},
            {"type": "Horse_sit", "sit": "#sit"}, {"type": "Horse_button", "Horse_sit_button": "#sit"}]},
          {"name": "Player", "tag": "Player", "position": [10, 0, 0], "components": [
            {"type": "Rigidbody", "useGravity": false}, {"type": "CapsuleCollider", "center": [0, 1, 0]}]},
          {"name": "Cart", "layer": 20, "position": [-10, 0, 0], "components": [
            {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "center": [0, 1, 0]}]},
          {"name": "Dog", "tag": "Player", "layer": 21, "position": [0, 0, 10], "components": [
            {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "center": [0, 1, 0]}]})");
        load("Paddock");
        frames(2);
    }
    void moveTo(const std::string& name, Vec3 at) {
        object(name).transform().setPosition(at);
        // Setting the position is a jump, not a movement; the frames let physics notice the new
        // overlap and report it.
        frames(3);
    }
    bool shown() { return object("Canvas/Sit").activeSelf(); }
    // A press needs both flags, which different logic switches. Visibility is not part of it, so
    // this can be true while the button is hidden.
    bool pressable() {
        return component<Button>("Canvas/Sit").interactable && component<Image>("Canvas/Sit").raycastTarget;
    }
};

TEST_F(HorseButtonVolumesTest, ThePlayerNearTheHorseShowsTheButtonAndARiderInTheSaddleKeepsIt) {
    EXPECT_FALSE(shown());
    moveTo("Player", {1, 0, 0});
    EXPECT_TRUE(shown());
    // In the saddle the rider's collider is switched off: still beside the horse.
    component<CapsuleCollider>("Player").setEnabled(false);
    // Gives a false exit time to show: switching off a collider inside the zone must not count as
    // the player leaving.
    frames(3);
    EXPECT_TRUE(shown());
    // The collider has to be back on before the move, so that the player leaves the zone as a body
    // that is really detected.
    component<CapsuleCollider>("Player").setEnabled(true);
    frames(3);
    moveTo("Player", {10, 0, 0});
    EXPECT_FALSE(shown());
}

TEST_F(HorseButtonVolumesTest, ALayer20ObjectInsideBlocksTheButtonWhateverElseOpensIt) {
    // x 1 is inside the zone, which ends at x 2.
    moveTo("Cart", {1, 0, 0});
    EXPECT_FALSE(pressable());
    // The mount logic switching the image back on leaves the button itself switched off.
    component<Image>("Canvas/Sit").raycastTarget = true;
    frames(1);
    // Opening the image alone is not enough, because the block also holds the button's own
    // interactable flag.
    EXPECT_FALSE(component<Button>("Canvas/Sit").interactable);
    moveTo("Cart", {-10, 0, 0});
    EXPECT_TRUE(pressable());
    // The layer counts, by number; a tag does not.
    moveTo("Dog", {0, 0, 1});
    // The dog is inside the zone with the player's tag, yet on layer 21 it blocks nothing.
    EXPECT_TRUE(pressable());
}

// ---------------------------------------------------------------- the gallop press stream

using GallopTest = game_testing::GameTest;

TEST_F(GallopTest, PressesItsButtonOncePerFrameWhileActive) {
    scene("Track",
          R"({"name": "Hold", "active": false, "components": [{"type": "Gallop", "Name": "Gallop"}]})");
    load("Track");
    frames(1);
    Input& in = input();
    // Counts in how many of n frames the button reports a fresh press. The first test skips the
    // query while the button does not exist, as before the object is first active; the bool adds 0
    // or 1.
    auto downs = [&](int n) {
        int count = 0;
        for (int i = 0; i < n; ++i) {
            frames(1);
            count += in.hasVirtualButton("Gallop") && in.virtualButtonDown("Gallop");
        }
        return count;
    };
    EXPECT_EQ(downs(5), 0);
    object("Hold").setActive(true);
    // One frame for the change to take effect before counting starts; the same is done after
    // switching off.
    frames(1);
    // Ten in ten frames: a button merely held would report its press in the first frame only.
    EXPECT_EQ(downs(10), 10);
    object("Hold").setActive(false);
    frames(1);
    EXPECT_EQ(downs(5), 0);
}

// ---------------------------------------------------------------- rein handles

class ReinHandlesTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The animation files have to exist before the load below, because the scene names them as
        // controllers. The two states carry the tags Idle and Move, so a test can switch between
        // resting and walking.
        write("animation/test_horse.json", R"({"format": "marrowvale-anim/1", "layers": [{"default": "Idle",
            "states": [{"name": "Idle", "tag": "Idle", "length": 1}, {"name": "Walk", "tag": "Move", "length": 1}]}]})");
        // Bones by name: the left hand ends in a tip, the right hand has no child.
        write("animation/test_rider.json", R"({"format": "marrowvale-anim/1",
            "bones": {"LeftHand": "HandL", "RightHand": "HandR"},
            "layers": [{"default": "Ride", "states": [{"name": "Ride", "length": 1}]}]})");
        // The handles hang from the neck and the hands from the rider, in separate hierarchies, so
        // a handle can reach a hand only if the component puts it there.
        scene("Reins", R"(
          {"name": "Horse", "components": [{"type": "Animator", "controller": "anim:test_horse"},
            {"type": "HorseController"}, {"type": "IKStrides", "StrideHandle_L": "#horse/Neck/HandleL:Transform",
            "StrideHandle_R": "#horse/Neck/HandleR:Transform"}], "id": "horse",
           "children": [{"name": "Neck", "position": [0, 1.5, 1], "children": [
             {"name": "HandleL", "position": [0.1, 0.2, 0]}, {"name": "HandleR", "position": [-0.1, 0.2, 0]}]}]},
          {"name": "Rider", "position": [0, 1.7, 0], "components": [{"type": "Animator", "controller": "anim:test_rider"}],
           "children": [{"name": "HandL", "position": [0.2, 0, 0.4], "children": [{"name": "Tip", "position": [0, 0, 0.1]}]},
                        {"name": "HandR", "position": [-0.2, 0, 0.4]}]})");
        load("Reins");
        frames(1);
        horse = &component<HorseController>("Horse");
        horseAnimator = &component<Animator>("Horse");
        handleL = &object("Horse/Neck/HandleL").transform();
        handleR = &object("Horse/Neck/HandleR").transform();
    }
    // Gives the horse a rider directly, without going through a mount.
    void ride() { horse->riderAnimator = &component<Animator>("Rider"); }
    void walk(bool on) { horseAnimator->play(on ? "Walk" : "Idle", 0); }

    HorseController* horse = nullptr;
    Animator* horseAnimator = nullptr;
    Transform* handleL = nullptr;
    Transform* handleR = nullptr;
    // The handles' local positions as written in the scene above; the two must be changed
    // together.
    const Vec3 restL{0.1f, 0.2f, 0}, restR{-0.1f, 0.2f, 0};
};

TEST_F(ReinHandlesTest, EachHandleLiesInItsHandsPalmOrOnAChildlessHandItself) {
    ride();
    walk(true);
    frames(1);
    // The left hand is at z 0.4 and its tip at 0.5, so the palm is at 0.45; the right hand has no
    // tip and keeps 0.4.
    struct Case {
        const char* hand;
        Transform* handle;
        Vec3 palm;
    };
    // The rider stands at (0, 1.7, 0): the left palm is halfway to its tip, the right hand is its own palm.
    for (const Case& c :
         {Case{"left", handleL, {0.2f, 1.7f, 0.45f}}, Case{"right", handleR, {-0.2f, 1.7f, 0.4f}}}) {
        SCOPED_TRACE(c.hand);
        EXPECT_LT(distance(c.handle->position(), c.palm), 1e-4f);
    }
    // The hands move: the handles go with them in the same frame.
    object("Rider").transform().setPosition({1, 1.7f, 0});
    frames(1);
    // The rider moved by 1 in x, so the palm goes from 0.2 to 1.2 and the rest stays.
    EXPECT_LT(distance(handleL->position(), Vec3(1.2f, 1.7f, 0.45f)), 1e-4f);
}

TEST_F(ReinHandlesTest, IdlingEasesHomeAndNobodyRidingLeavesThemBe) {
    ride();
    walk(true);
    frames(1);
    // A copy in the neck's space, used as the place the handles must keep and later as the start
    // of the way home.
    const Vec3 inHand = handleL->localPosition;
    // Dismounted during a walk: the handles stay in the air where the hands left them.
    horse->riderAnimator = {};
    walk(false);
    // The horse idles, but without a rider even ten frames must not start the easing.
    frames(10);
    EXPECT_LT(distance(handleL->localPosition, inHand), 1e-5f);

    // A rider on an idling horse: each frame takes k = dt * 5 of the remaining way home.
    ride();
    const float dt = 1.0f / 60;
    // The step length is passed on because the expected share depends on it: 5 / 60 is one twelfth
    // of the way.
    frames(1, dt);
    const Vec3 expected = inHand + (restL - inHand) * (dt * 5);
    EXPECT_LT(distance(handleL->localPosition, expected), 1e-4f);
    // Each frame leaves 11/12 of the distance, so after 120 more about 0.00003 of it remains, far
    // below the tolerance.
    frames(120, dt);
    EXPECT_LT(distance(handleL->localPosition, restL), 1e-3f);
    EXPECT_LT(distance(handleR->localPosition, restR), 1e-3f);

    // Leaving idle puts them in the hands at once; a slow frame of 0.2 s snaps them home.
    walk(true);
    frames(1);
    // Shows that the handles really left home, so the snap checked next has a distance to cover.
    EXPECT_GT(distance(handleL->localPosition, restL), 0.1f);
    walk(false);
    // 0.2 * 5 = 1, the whole remaining way in a single frame.
    frames(1, 0.2f);
    EXPECT_LT(distance(handleL->localPosition, restL), 1e-5f);
    EXPECT_LT(distance(handleR->localPosition, restR), 1e-5f);
}

}  // namespace
