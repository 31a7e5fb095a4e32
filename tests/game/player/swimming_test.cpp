// Swimming in the harbour: the water puts the player at the surface with the crawl, a higher camera and a
// faster stride, and leaving it (or GetCar) gives the walker back.
#include <gtest/gtest.h>

#include "game/player/player_camera.h"
#include "game/player/ship.h"
#include "game/player/third_person_character.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::SwimmingAnimator;
using game::ThirdPersonCharacter;

namespace {

// A quay at 20 m beside a harbour whose surface is at 17.7 m, as in the city.
class SwimmingTest : public game_testing::GameTest {
  protected:
    // The heights fit together. The quay's top is 19.5 + 0.5 = 20, the hidden floor's top is 17.2
    // + 0.5 = 17.7, and the water volume reaches from 15.9 to 18.0, so a body resting on the floor
    // is inside the trigger. Along x the quay ends at -70 and the water begins at -50, so the
    // player starts well clear of it.
    void SetUp() override {
        GameTest::SetUp();
        scene("Harbour", R"(
          {"name": "Quay", "layer": "Ground", "position": [-100, 19.5, 0], "scale": [60, 1, 60],
           "components": [{"type": "BoxCollider"}]},
          {"name": "Volume", "layer": "Water", "position": [0, 16.95, 0],
           "components": [{"type": "BoxCollider", "size": [100, 2.1, 100], "isTrigger": true},
                          {"type": "SwimmingAnimator", "General": "anim:character", "Swimming": "anim:swimming",
                           "Player": "#player", "Jump_button": "#jump", "Main_camera": "#cam:PlayerCamera"}]},
          {"name": "SwimFloor", "layer": "Water", "position": [0, 17.2, 0],
           "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                          {"type": "BoxCollider", "size": [100, 1, 100]}]},
          {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [-100, 23, -10],
           "components": [{"type": "Camera"}, {"type": "PlayerCamera", "targetOffset": [0, 1.7, 0]}]},
          {"name": "Hub", "components": [{"type": "GameControl", "controlMode": "touch"}]},
          {"id": "jump", "name": "Jump"},
          {"id": "player", "template": "Player/Player", "position": [-100, 20, 0]},
          {"name": "Crate", "position": [-100, 30, 20],
           "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})");
        load("Harbour");
        frames(2);
    }
    Transform& player() { return object("Player").transform(); }
    ThirdPersonCharacter& walker() { return component<ThirdPersonCharacter>("Player"); }
    // The height the camera aims at above its target, not the camera's own position: 1.7 on land
    // as the scene sets it, 2.2 in the water.
    float cameraHeight() { return component<game::PlayerCamera>("Main Camera").targetOffset.y; }
    const SwimmingAnimator& water() { return component<SwimmingAnimator>("Volume"); }

    // Entering the water changes these five things together. A change to the swimming state must
    // keep this list and the one in expectWalking in step.
    void expectSwimming() {
        EXPECT_EQ(walker().m_MoveSpeedMultiplier, 2.5f);
        EXPECT_EQ(cameraHeight(), 2.2f);
        EXPECT_FALSE(object("Jump").activeSelf());
        EXPECT_FALSE(component<AudioSource>("Player").enabled());
        EXPECT_EQ(component<Animator>("Player").controller(), water().Swimming);
    }
    void expectWalking() {
        // The walker's own multiplier has to come back, not a neutral 1.
        EXPECT_EQ(walker().m_MoveSpeedMultiplier, 1.3f);
        EXPECT_EQ(cameraHeight(), 1.7f);
        EXPECT_TRUE(object("Jump").activeSelf());
        EXPECT_TRUE(component<AudioSource>("Player").enabled());
        EXPECT_EQ(component<Animator>("Player").controller(), water().General);
    }
};

TEST_F(SwimmingTest, EnteringAtAnyHeightSwimsAtTheSurfaceAndLeavingWalksAgain) {
    // Just under the surface, at the hidden floor's top and from deep down.
    for (float height : {17.95f, 17.7f, 16.0f}) {
        SCOPED_TRACE(height);
        // Uneven x and z show that only the height is corrected and the player is not moved to
        // some fixed spot.
        const Vec3 at{12.5f, height, -7.25f};
        player().setPosition(at);
        frames(1);
        // Exact after a single frame, even from 1.7 m below: the player is placed at the surface
        // and does not drift up to it.
        EXPECT_FLOAT_EQ(player().position().y, 17.7f);
        EXPECT_FLOAT_EQ(player().position().x, at.x);
        EXPECT_FLOAT_EQ(player().position().z, at.z);
        expectSwimming();
        // Just above the quay's top and far outside the volume, so the trigger is left.
        player().setPosition({-100, 20.1f, 0});
        frames(2);
        expectWalking();
    }
}

TEST_F(SwimmingTest, AFallIntoTheWaterFloatsAtTheSurface) {
    // Off the quay, and from a helicopter's height.
    for (float height : {20.0f, 60.0f}) {
        SCOPED_TRACE(height);
        player().setPosition({5, height, 5});
        // From 60 m the fall to the surface is 42.3 m, about 2.9 seconds under ordinary gravity,
        // which leaves time to settle.
        seconds(5);
        EXPECT_NEAR(player().position().y, 17.7f, 0.02f);
        EXPECT_TRUE(walker().m_IsGrounded) << "a swimmer moves like a walker on the ground";
        expectSwimming();
        player().setPosition({-100, 20.1f, 0});
        frames(2);
    }
}

TEST_F(SwimmingTest, TheCrawlCoversTwoAndAHalfTimesItsOwnPace) {
    player().setPosition({0, 17.8f, 0});
    seconds(0.5f);
    input().setVirtualAxis("VerticalJoystick", 1);  // the camera looks along +z
    // A second of run-up, so that the start of the stroke does not lower the measured average.
    seconds(1);
    const Vec3 from = player().position();
    seconds(2);
    const Vec3 moved = player().position() - from;
    // Distance over 2 seconds gives the speed: 1.2 x 2.5 = 3 m/s. Only x and z count, so bobbing
    // adds nothing.
    EXPECT_NEAR(std::hypot(moved.x, moved.z) / 2, 1.2f * 2.5f, 0.3f);
    EXPECT_NEAR(player().position().y, 17.7f, 0.02f);
    // A virtual axis keeps its value until it is set again.
    input().setVirtualAxis("VerticalJoystick", 0);
}

TEST_F(SwimmingTest, GetCarEndsSwimmingInTheWaterAndOtherBodiesChangeNothing) {
    seconds(1.5f);  // the crate falls into the water
    expectWalking();
    EXPECT_NEAR(player().position().y, 20, 0.1f);
    player().setPosition({3, 17.8f, 3});
    frames(2);
    expectSwimming();
    // Called while the player is still inside the volume; the walker must be back at once, with no
    // frame in between.
    component<SwimmingAnimator>("Volume").GetCar();
    expectWalking();
    seconds(0.5f);
    expectWalking();  // still in the water: only a new entry swims again
}

}  // namespace
