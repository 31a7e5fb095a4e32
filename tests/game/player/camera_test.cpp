// The city camera rig: wall avoidance by its line-of-sight mask, pitch limits, and the speed-driven lean.
#include <gtest/gtest.h>

#include "game/player/player_camera.h"
#include "game/vehicles/drive_vehicle.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::PlayerCamera;

namespace {

class CameraRigTest : public game_testing::GameTest {
  protected:
    // The target at the origin, the camera behind it looking along +z, and a wall 1.5 m behind the pivot.
    void rigScene(const std::string& mask, const std::string& targetBody = "", const std::string& more = "") {
        scene("Rig", R"(
          {"id": "target", "name": "Target", "components": [)" +
                         targetBody + R"(]},
          {"id": "wall", "name": "Wall", "active": false, "position": [0, 1.7, -1.5],
           "components": [{"type": "BoxCollider", "size": [4, 4, 0.2]}]},
          {"name": "Hub", "components": [{"type": "GameControl", "controlMode": "touch"}]},
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.7, -5],
           "components": [{"type": "Camera"}, {"type": "PlayerCamera", "target": "#target:Transform",
             "cameraDistance": 3.2, "targetOffset": [0, 1.7, 0], "lineOfSightMask": )" +
                         mask + R"(}]})" + more);
        load("Rig");
        seconds(2);
    }
    Transform& camera() { return object("Main Camera").transform(); }
    PlayerCamera& rig() { return component<PlayerCamera>("Main Camera"); }
};

TEST_F(CameraRigTest, AWallInTheMaskPullsTheCameraInFrontOfItAtOnce) {
    struct Case {
        const char* mask;
        float z;  // camera's z with the wall in place
    };
    // In front of the wall's face (-1.4) by the fixed 0.1; or the full 3.2 back (less the same 0.1).
    const Case cases[] = {{R"(["Default"])", -1.3f}, {"[]", -3.1f}, {R"(["Ground", "Player"])", -3.1f}};
    for (const Case& c : cases) {
        rigScene(c.mask);
        EXPECT_NEAR(camera().position().z, -3.1f, 0.01f) << c.mask;
        object("Wall").setActive(true);
        frames(1);
        EXPECT_NEAR(camera().position().z, c.z, 0.01f) << c.mask;
        EXPECT_NEAR(camera().position().y, 1.7f, 0.01f) << c.mask;
        object("Wall").setActive(false);
        frames(1);
        EXPECT_LT(camera().position().z, -1.35f) << c.mask << ": glides back out, never jumps";
    }
}

TEST_F(CameraRigTest, HandedBackBesideAVehicleTheRigLooksTheWayItFaces) {
    // The car just left lies across the view right behind the player, facing +x.
    rigScene("[]", R"({"type": "DriveVehicle"})",
             R"(, {"name": "Car", "position": [0, 0, -2], "rotation": [0, 90, 0],
                  "components": [{"type": "CarComponents"}]})");
    auto handBack = [&] {
        object("Main Camera").setActive(false);
        frames(1);
        object("Main Camera").setActive(true);
        seconds(1);
    };
    auto& driver = component<game::DriveVehicle>("Target");
    driver.carComponents = &component<game::CarComponents>("Car");
    handBack();
    EXPECT_NEAR(camera().position().z, -3.1f, 0.01f) << "the player is not getting out: the view stays";

    driver.gettingOnCar = true;
    driver.setEnabled(false);  // holds the sequence where it is: the car here has no seat to play it to
    handBack();
    EXPECT_NEAR(camera().position().x, -3.1f, 0.05f) << "behind the player as the car faces";
    EXPECT_NEAR(camera().position().z, 0, 0.05f);
}

TEST_F(CameraRigTest, PitchStaysWithinItsLimitsAndInputBeyondThemIsLost) {
    rigScene("[]");
    input().setVirtualAxis("Camera Y", -1);  // look down hard
    seconds(2);
    EXPECT_FLOAT_EQ(rig().y, 60);
    input().setVirtualAxis("Camera Y", 1);
    frames(10);  // 3 degrees a frame back up from the limit, nothing stored beyond it
    EXPECT_NEAR(rig().y, 30, 1e-3f);
    input().setVirtualAxis("Camera Y", 0);
}

TEST_F(CameraRigTest, LeansWithTheTargetsSpeedAndNotWithoutABody) {
    rigScene("[]");
    EXPECT_NEAR(camera().eulerAngles().z, 0, 1e-4f);
    rigScene("[]", R"({"type": "Rigidbody", "useGravity": false})");
    component<Rigidbody>("Target").setVelocity({0, 0, 10});
    frames(1);
    seconds(1);
    // A steady lean of -0.125 degrees per unit of speed.
    EXPECT_NEAR(rig().zSmooth, -1.25f, 0.02f);
}

}  // namespace
