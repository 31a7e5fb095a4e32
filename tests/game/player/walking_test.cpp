// The walking character on a plain floor: camera-relative moves, grounding after a fall, and the
// footstep pick.
#include <gtest/gtest.h>

#include "game/player/third_person_character.h"
#include "game/vehicles/game_control.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::ThirdPersonCharacter;
using game::ThirdPersonUserControl;

namespace {

class WalkingTest : public game_testing::GameTest {
  protected:
    // A floor the size of the city's, a camera and the shipped player template dropped from `height`.
    void walkScene(const std::string& mode = "simple", float height = 0) {
        scene("Walk", R"(
          {"name": "Floor", "layer": "Ground", "position": [0, 19.5, 380], "scale": [1700, 1, 600],
           "components": [{"type": "BoxCollider"}]},
          {"id": "camera", "name": "Main Camera", "tag": "MainCamera", "position": [0, 23, 370],
           "components": [{"type": "Camera"}]},
          {"name": "DriveHud", "components": [{"type": "GameControl", "controlMode": ")" +
                          mode + R"("}]},
          {"id": "player", "template": "Player/Player", "position": [0, )" +
                          std::to_string(20 + height) + R"(, 380]})");
        load("Walk");
        frames(2);
    }
    Transform& camera() { return object("Main Camera").transform(); }
    SceneObject& player() { return object("Player"); }
    ThirdPersonCharacter& character() { return *player().getComponent<ThirdPersonCharacter>(); }
};

TEST_F(WalkingTest, LandsAndStaysOnTheGroundAfterAFall) {
    walkScene("simple", 0.6f);
    seconds(1.5f);
    EXPECT_TRUE(character().m_IsGrounded);
    EXPECT_NEAR(player().transform().position().y, 20, 0.02f);
}

}  // namespace
