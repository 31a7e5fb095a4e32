// The walking character on a city-sized floor: moves relative to the camera, grounding after a fall, and
// the on-screen joystick, the keys and the look pad of a shipped on-foot HUD.
#include <gtest/gtest.h>

#include <cmath>

#include "game/player/player_camera.h"
#include "game/player/third_person_character.h"
#include "game/vehicles/game_control.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/canvas.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::ThirdPersonCharacter;
using game::ThirdPersonUserControl;

namespace {

// Puts the shipped player template on a large flat floor and steers it through the same virtual
// axes, keys and touches that a player uses, then checks where it went and what its body, animator
// and sound did. The scene's camera has no rig of its own, so it keeps the angles a test gives it.
// A test calls walkScene() or loads another scene first, sets the input, and lets time pass with
// frames() or seconds(). Input stays set until it is changed, so tests put it back to zero.
class WalkingTest : public game_testing::GameTest {
  protected:
    // A floor the size of the city's, a camera, a touch-mode hub and the shipped player template.
    void walkScene(float dropHeight = 0, const std::string& more = "") {
        // The extra text goes in before the floor, so an object passed in "more" must end with a
        // comma. The floor's top is at 19.5 + 0.5 = 20, the height at which the player stands.
        scene("Walk", more + R"(
          {"name": "Floor", "layer": "Ground", "position": [0, 19.5, 380], "scale": [1700, 1, 600],
           "components": [{"type": "BoxCollider"}]},
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 23, 370],
           "components": [{"type": "Camera"}]},
          {"name": "Hub", "components": [{"type": "GameControl", "controlMode": "touch"}]},
          {"template": "Player/Player", "position": [0, )" +
                          std::to_string(20 + dropHeight) + R"(, 380]})");
        load("Walk");
        frames(2);
    }
    Transform& camera() { return object("Main Camera").transform(); }
    Transform& player() { return object("Player").transform(); }
    ThirdPersonCharacter& character() { return component<ThirdPersonCharacter>("Player"); }
    ThirdPersonUserControl& control() { return component<ThirdPersonUserControl>("Player"); }
    void stick(float h, float v) {
        input().setVirtualAxis("HorizontalJoystick", h);
        input().setVirtualAxis("VerticalJoystick", v);
    }
};

TEST_F(WalkingTest, LandsAfterAFallAndStaysOnTheGround) {
    walkScene(0.6f);
    seconds(1.5f);
    EXPECT_TRUE(character().m_IsGrounded);
    EXPECT_NEAR(player().position().y, 20, 0.02f);
    // Being on the ground is not enough: the animator must have left its falling state too.
    EXPECT_EQ(component<Animator>("Player").currentStateName(), "Grounded");
}

TEST_F(WalkingTest, WalksWhereTheCameraLooks) {
    struct Case {
        float cameraYaw, cameraPitch, h, v;
        Vec3 way;  // the flat world direction the walk must take
    };
    // About 0.707, the x or z part of a unit vector at 45 degrees.
    const float d = std::sqrt(0.5f);
    // With the camera turned 90 degrees it looks along +x and its right is -z, so a stick to the
    // right must walk to {0, 0, -1}. At 30 degrees with the stick back, the way is minus (sin 30,
    // cos 30), or {-0.5, 0, -0.866}.
    const Case cases[] = {{0, 10, 0, 1, {0, 0, 1}},    {90, 10, 0, 1, {1, 0, 0}},
                          {90, 40, 1, 0, {0, 0, -1}},  {180, 0, 1, 0, {-1, 0, 0}},
                          {-45, 20, 0, 1, {-d, 0, d}}, {30, 10, 0, -1, {-0.5f, 0, -0.866f}},
                          {0, 10, 1, 1, {d, 0, d}}};
    for (const Case& c : cases) {
        // Loaded again for each case, so the walker starts from the same place and heading.
        walkScene();
        camera().setEulerAngles({c.cameraPitch, c.cameraYaw, 0});
        const Vec3 start = player().position();
        stick(c.h, c.v);
        seconds(2.5f);
        const std::string at = "camera yaw " + std::to_string(c.cameraYaw) + ", input " +
                               std::to_string(c.h) + "/" + std::to_string(c.v);
        // The wanted move is flat whatever the camera's pitch; a diagonal stick is no faster than a straight
        // one.
        EXPECT_NEAR(control().m_Move.y, 0, 1e-4f) << at;
        Vec3 moved = player().position() - start;
        moved.y = 0;
        // 0.97 allows about 14 degrees, since the path includes the turn at the start. The final
        // heading below is held to about 8 degrees.
        EXPECT_GT(glm::dot(glm::normalize(moved), c.way), 0.97f) << at;
        EXPECT_GT(glm::dot(player().forward(), c.way), 0.99f) << at;
        // The body goes at the animation's own pace times the scenes' multiplier.
        Vec3 body = component<Rigidbody>("Player").velocity();
        body.y = 0;
        const float pace = glm::length(component<Animator>("Player").velocity());
        // Guards the next check, which would also hold if body and animation both stood still.
        EXPECT_GT(pace, 1) << at;
        EXPECT_NEAR(glm::length(body), pace * 1.3f, 0.05f * pace) << at;
        stick(0, 0);
    }
}

TEST_F(WalkingTest, FootstepsSoundOnlyWhileWalkingAndNeverTheSameClipTwiceInARow) {
    struct Case {
        std::vector<std::string> clips;
        bool sounds;
    };
    // No clips must mean silence without an error, and a single clip has to repeat. The rule
    // against repeats can apply only from two clips on.
    const Case cases[] = {{{}, false},
                          {{"clip:tone/140/0.09"}, true},
                          {{"clip:tone/140/0.09", "clip:tone/110/0.09"}, true},
                          {{"clip:tone/140/0.09", "clip:tone/110/0.09", "clip:tone/90/0.09"}, true}};
    for (const Case& c : cases) {
        walkScene();
        ThirdPersonCharacter& walker = character();
        // The template brings its own sounds, which would mix with the case's.
        walker.m_FootstepSounds.clear();
        for (auto& key : c.clips) walker.m_FootstepSounds.push_back(AssetRef<AudioClip>::load(key));
        auto& source = component<AudioSource>("Player");
        seconds(1);
        EXPECT_FALSE(source.isPlaying()) << "standing still";

        stick(0, 1);
        std::vector<std::string> played;
        // This value moves on with each step taken, so a change in it is how the loop below
        // notices a step.
        float step = walker.m_NextStep;
        for (int i = 0; i < 240; ++i) {
            frames(1);
            if (walker.m_NextStep == step) continue;
            step = walker.m_NextStep;
            // An empty string stands for a step without sound, so silent steps are counted as
            // well.
            played.push_back(source.isPlaying() && source.clip ? source.clip.key() : "");
        }
        stick(0, 0);
        // At least seven steps, or the comparisons below would prove little.
        ASSERT_GT(played.size(), 6u) << c.clips.size() << " clips";
        for (size_t i = 1; i < played.size(); ++i) {
            EXPECT_EQ(!played[i].empty(), c.sounds) << c.clips.size() << " clips, step " << i;
            if (c.clips.size() > 1) {
                EXPECT_NE(played[i], played[i - 1]) << c.clips.size() << " clips, step " << i;
            }
        }
        seconds(1);
        EXPECT_FALSE(source.isPlaying()) << "standing still again";
    }
}

// The slab's underside is at 21.5, which is 1.5 over the floor, and it spans z from 381.5 to
// 384.5. The standing capsule of 1.8 does not fit beneath it and the crouched one of 0.9 does. The
// walker starts at z 380, in the open.
TEST_F(WalkingTest, UnderALowCeilingTheWalkerStaysCrouchedAndCannotJump) {
    // A slab 1.5 m up over the ground just ahead: room for a crouch, not for a standing walker.
    walkScene(0, R"({"name": "Ceiling", "position": [0, 22.0, 383],
                     "components": [{"type": "BoxCollider", "size": [4, 1, 3]}]},)");
    input().keyDown("c");
    frames(5);
    EXPECT_TRUE(character().m_Crouching);
    EXPECT_NEAR(component<CapsuleCollider>("Player").height, 0.9f, 1e-4f);
    stick(0, 1);
    // Walks to the middle of the slab. The limit of 600 frames turns a stuck walker into a failed
    // assertion instead of an endless loop.
    for (int i = 0; i < 600 && player().position().z < 383; ++i) frames(1);
    ASSERT_GE(player().position().z, 383) << "a crouched walker walks";
    stick(0, 0);
    // From here only the ceiling can keep the walker down, as the key is up.
    input().keyUp("c");
    seconds(0.5f);
    EXPECT_TRUE(character().m_Crouching) << "the ceiling keeps the walker down";
    EXPECT_NEAR(component<CapsuleCollider>("Player").height, 0.9f, 1e-4f);

    // A static flag that outlives the walker's refusal: if it were not taken now, the jump would
    // happen later, on standing up.
    game::GameControl::jump = true;  // the touch jump button
    seconds(0.5f);
    EXPECT_FALSE(game::GameControl::jump) << "the request is taken";
    EXPECT_TRUE(character().m_IsGrounded) << "but a walker kept crouched does not jump";
    EXPECT_NEAR(player().position().y, 20, 0.02f);

    stick(0, 1);
    // Time enough to pass the slab's far edge at 384.5 at a crouched pace.
    seconds(1.5f);
    stick(0, 0);
    seconds(0.3f);
    EXPECT_FALSE(character().m_Crouching) << "out from under it, the walker stands up";
    EXPECT_NEAR(component<CapsuleCollider>("Player").height, 1.8f, 1e-4f);
    // In the open now, so the held key is the only thing that can forbid the jump.
    input().keyDown("c");
    frames(3);
    game::GameControl::jump = true;
    seconds(0.3f);
    EXPECT_TRUE(character().m_IsGrounded) << "nor one holding the crouch key";
    input().keyUp("c");
    seconds(0.3f);
    game::GameControl::jump = true;
    // Short on purpose: the walker must still be in the air when it is checked.
    seconds(0.2f);
    EXPECT_FALSE(character().m_IsGrounded) << "a standing one jumps";
}

TEST_F(WalkingTest, WithoutACameraTheWorldAxesLeadAndAWarningSaysWhy) {
    // No camera here, and the player is turned by 135 degrees so that its own right differs from
    // the world's +x. Walking along +x then shows that the world's axes lead, not the walker's.
    scene("Walk", R"(
      {"name": "Floor", "layer": "Ground", "position": [0, -0.5, 0], "scale": [100, 1, 100],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Hub", "components": [{"type": "GameControl", "controlMode": "touch"}]},
      {"template": "Player/Player", "rotation": [0, 135, 0]})");
    load("Walk");
    frames(2);
    EXPECT_TRUE(
        logged("Warning: no main camera found. Third person character needs a Camera tagged "
               "\"MainCamera\", for camera-relative controls."));
    stick(1, 0);
    seconds(2);
    EXPECT_GT(glm::dot(player().forward(), Vec3{1, 0, 0}), 0.99f);
    EXPECT_GT(player().position().x, 3);
}

TEST_F(WalkingTest, TheOnFootHudsJoystickKeysAndLookPadDriveTheWalkerAndTheCamera) {
    load("ToGarage");
    frames(3);
    ASSERT_EQ(game::GameControl::mode(), 2);  // touch
    Input& in = input();

    // A finger on the knob, dragged up and to the right beyond its range.
    SceneObject& knob = object("OnFootHud/WalkControls/Joystick/Knob");
    // Taken before the drag, because the knob moves with the finger.
    const Vec2 centre = screenRectOf(knob).center();
    in.touchBegan(0, centre);
    // The press needs a frame of its own, so that the knob has hold of the finger before it moves.
    frames(1);
    in.touchMoved(0, centre + Vec2{400, 400});
    frames(2);
    auto move = game::GameControl::moveInput();
    ASSERT_TRUE(move);
    // The drag goes equally far both ways and is cut to length 1, so each axis reads 0.707 and not
    // 1.
    EXPECT_NEAR(move->x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(move->y, std::sqrt(0.5f), 1e-3f);
    in.touchEnded(0, centre + Vec2{400, 400});
    frames(2);
    EXPECT_EQ(*game::GameControl::moveInput(), Vec2(0));

    // The keyboard feeds the same axes in touch mode.
    in.keyDown("w");
    in.keyDown("a");
    seconds(0.5f);
    // Two keys give the full (-1, 1), not cut to length 1 as the knob's value is.
    EXPECT_EQ(*game::GameControl::moveInput(), Vec2(-1, 1));
    EXPECT_GT(object("Player").transform().position().z, 0.5f);
    in.keyUp("w");
    in.keyUp("a");
    seconds(0.5f);
    EXPECT_EQ(*game::GameControl::moveInput(), Vec2(0));

    // A drag on the open screen turns the camera.
    auto& rig = component<game::PlayerCamera>("Main Camera");
    const float yaw = rig.x;
    // A point to the side of the controls, given as a share of the screen so that it holds at
    // other sizes.
    const Vec2 open{engine().device().screenWidth() * 0.6f, engine().device().screenHeight() * 0.6f};
    in.touchBegan(1, open);
    frames(1);
    // Ten moves of 20 pixels, a frame apart, as a real drag arrives; the last ends at 200, where
    // the finger is lifted.
    for (int i = 1; i <= 10; ++i) {
        in.touchMoved(1, open + Vec2{20.0f * i, 0});
        frames(1);
    }
    in.touchEnded(1, open + Vec2{200, 0});
    frames(2);
    EXPECT_GT(rig.x, yaw + 10);
}

}  // namespace
