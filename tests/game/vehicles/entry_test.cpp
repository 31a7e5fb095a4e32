// Getting in and out of a car and onto a bike, the chase camera's views and the dashboard that swaps with
// the on-foot controls.
#include <gtest/gtest.h>

#include "game/player/third_person_character.h"
#include "game/police/ai_vehicle.h"
#include "game/vehicles/cam_far.h"
#include "game/vehicles/drive_vehicle.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/game_ui.h"
#include "game/vehicles/vehicle_camera.h"
#include "game/vehicles/vehicle_control.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/kits/motion_blur.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_components.h"
#include "platform/ui/graphics.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::AIVehicle;
using game::DriveVehicle;
using game::GameControl;
using game::VehicleCamera;
using game::VehicleStatus;

namespace {

// Puts a player on foot beside a parked car and bike, then follows entry, driving and exit through
// everything they touch. A request comes from the hub's button actions or the F key, DriveVehicle
// carries the player through it, and the result is read from the player's status, the vehicle's
// AIVehicle status, the two cameras and the HUD panels. The player must stand at a vehicle's
// handle before asking to get in. Climbing in and out takes time, so tests wait on a condition
// with a time limit rather than for a fixed number of frames.
class EntryTest : public game_testing::GameTest {
  protected:
    // Ground, a touch hub with the licence, the two cameras, a HUD with both panels, the player and two
    // vehicles from their templates.
    void SetUp() override {
        GameTest::SetUp();
        // Stored before the scene loads, so the licence is already there when the hub starts up.
        prefs().setInt("testdriving", 1);
        // The scene starts in the on-foot state: the chase camera, its blur, the vehicle controls
        // and the dashboard are off, and entering has to switch them on. The player is kinematic
        // and without gravity, so physics does not move it from where a test puts it. The bike
        // stands 20 units from the car, which keeps the two handles well apart.
        scene("Yard", R"(
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
          {"id": "player", "name": "Player", "tag": "Player", "layer": "Player", "position": [-8, 0, 0],
           "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                          {"type": "CapsuleCollider", "center": [0, 1, 0]}, {"type": "ThirdPersonUserControl"},
                          {"type": "DriveVehicle"}]},
          {"id": "follow", "name": "Follow", "components": [{"type": "Camera"}]},
          {"id": "chase", "name": "Chase", "active": false,
           "components": [{"type": "Camera"}, {"type": "VehicleCamera"}, {"type": "CamFar"},
                          {"type": "MotionBlur", "enabled": false}]},
          {"name": "Traffic", "components": [{"type": "AIContoller", "player": "#player:Transform",
                                              "playerCamera": "#follow", "vehicleCamera": "#chase"}]},
          {"name": "Hud", "components": [{"type": "Canvas"},
             {"type": "GameControl", "controlMode": "touch", "getInVehicle": "#getIn"},
             {"type": "GameUI", "panels": {"tachometer": "#dash", "vehicleControl": "#veh", "playerControl": "#foot"},
              "vehicleUI": {"speedText": "#speed:Text", "gearText": "#gear:Text", "nitro_button": "#nitro",
                            "tachometerNeedle": "#needle:Image", "barShiftGUI": "#bar:Image"}}],
           "children": [
             {"id": "foot", "name": "Foot", "children": [{"id": "getIn", "name": "GetIn", "active": false}]},
             {"id": "veh", "name": "Veh", "active": false, "children": [{"id": "nitro", "name": "Nitro"}]},
             {"id": "dash", "name": "Dash", "active": false, "children": [
               {"id": "speed", "name": "Speed", "components": [{"type": "UiRect"}, {"type": "Text"}]},
               {"id": "gear", "name": "Gear", "components": [{"type": "UiRect"}, {"type": "Text"}]},
               {"id": "needle", "name": "Needle", "components": [{"type": "UiRect"}, {"type": "Image"}]},
               {"id": "bar", "name": "Bar", "components": [{"type": "UiRect"}, {"type": "Image"}]}]}]},
          {"name": "Car", "template": "Car/Chevrolet", "position": [0, 1.2, 0]},
          {"name": "Bike", "template": "Car/SportBike2", "position": [0, 1.2, 20]})");
        load("Yard");
        frames(2);
        player = &object("Player");
        drive = player->getComponent<DriveVehicle>();
        hub = GameControl::manager.get();
        chase = object("Chase").getComponent<VehicleCamera>();
        // The vehicles are created at height 1.2 and drop onto their suspension; handle and seat
        // positions are steady only after that.
        seconds(1);  // the vehicles settle
    }
    // Stands the player in the vehicle's handle trigger.
    void walkToHandle(const std::string& vehicle) {
        // The handle is a child of the vehicle, so its position is read afresh and stays right
        // after the vehicle has moved. The frames that follow let the trigger notice the player.
        player->transform().setPosition(object(vehicle + "/Handle").transform().position());
        frames(3);
    }
    // True for a car or a bike, and false while the player is still climbing on, so it marks the
    // end of an entry.
    bool seated() const {
        return drive->playerCarStatus == game::PlayerCarStatus::Sit ||
               drive->playerBikeStatus == game::PlayerBikeStatus::Sit;
    }
    // Steps a frame at a time until done holds, and returns the seconds run. A result below limit
    // means the condition came true; otherwise the loop ran out of time. If done already holds, it
    // returns 0 without running a frame.
    template <class F>
    float runUntil(F done, float limit) {
        float t = 0;
        while (t < limit && !done()) {
            frames(1);
            t += 1.0f / 60;
        }
        return t;
    }

    SceneObject* player = nullptr;
    DriveVehicle* drive = nullptr;
    GameControl* hub = nullptr;
    VehicleCamera* chase = nullptr;
};

TEST_F(EntryTest, ACarIsEnteredThroughItsDoorDrivenAndLeftStandingUpright) {
    SceneObject& car = object("Car");
    auto* ai = car.getComponent<AIVehicle>();
    ASSERT_EQ(ai->vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_FALSE(object("Hud/Foot/GetIn").activeSelf()) << "no handle near";
    walkToHandle("Car");
    EXPECT_TRUE(object("Hud/Foot/GetIn").activeSelf()) << "the handle shows the button";
    EXPECT_FALSE(drive->sitbool) << "standing at a handle changes nothing else";
    hub->GetInVehicle();
    frames(1);
    EXPECT_FALSE(object("Hud/Foot/GetIn").activeSelf()) << "the entry took the button";
    // A get-out request while climbing in waits until the player sits.
    GameControl::driving = false;
    frames(10);
    EXPECT_TRUE(drive->gettingOnCar);
    // Puts the request back before the player sits; left at false, the waiting get-out request
    // would be acted on once seated.
    GameControl::driving = true;
    EXPECT_LT(runUntil([&] { return seated(); }, 10), 10);
    frames(40);
    EXPECT_EQ(ai->vehicleStatus, VehicleStatus::Player);
    EXPECT_LT(distance(player->transform().position(), object("Car/Seat").transform().position()), 0.01f);
    // This flag belongs to the car and tells of an AI driver in the seat, not of the player; it is
    // separate from GameControl::driving.
    EXPECT_FALSE(car.getComponent<game::CarComponents>()->driving);
    EXPECT_TRUE(chase->isActiveAndEnabled());
    EXPECT_FALSE(object("Follow").activeSelf());
    EXPECT_EQ(chase->target.get(), &car.transform());
    EXPECT_TRUE(object("Hud/Veh").activeSelf()) << "vehicle controls";
    EXPECT_FALSE(object("Hud/Foot").activeSelf()) << "on-foot controls hidden";
    EXPECT_TRUE(object("Hud/Dash").activeSelf());
    EXPECT_TRUE(object("Hud/Veh/Nitro").activeSelf()) << "a car with nitro shows its button";
    EXPECT_EQ(object("Hud/Dash/Gear").getComponent<Text>()->text, "N") << "standing still";

    // Drive off: the player rides in the seat, the dashboard counts.
    GameControl::accelFwd = 1;
    seconds(3);
    EXPECT_GT(car.transform().position().z, 8);
    // The tolerance is wider than for the parked car above, as the seat is now moving.
    EXPECT_LT(distance(player->transform().position(), object("Car/Seat").transform().position()), 0.05f);
    EXPECT_GT(std::stoi(object("Hud/Dash/Speed").getComponent<Text>()->text), 20);
    EXPECT_NE(object("Hud/Dash/Gear").getComponent<Text>()->text, "N");
    GameControl::accelFwd = 0;
    // The reverse pedal works against the forward run before the player asks to leave, and is let
    // go so that no pedal is down during the exit.
    GameControl::accelBack = -1;
    seconds(3);
    GameControl::accelBack = 0;

    hub->GetOutVehicle();
    // gettingOnCar stays set during the climb out too, and its fall marks the end of the exit.
    EXPECT_LT(runUntil([&] { return !drive->gettingOnCar; }, 10), 10);
    frames(1);
    EXPECT_EQ(ai->vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_FALSE(drive->sitbool);
    // The player must be detached, or it would go on moving with the car.
    EXPECT_EQ(player->transform().parent(), nullptr);
    EXPECT_LT(distance(player->transform().position(), object("Car/Handle").transform().position()), 0.05f);
    EXPECT_NEAR(player->transform().up().y, 1, 1e-4) << "upright";
    EXPECT_TRUE(object("Follow").activeSelf());
    EXPECT_FALSE(chase->isActiveAndEnabled());
    EXPECT_TRUE(object("Hud/Foot").activeSelf());
    EXPECT_FALSE(object("Hud/Veh").activeSelf());
    EXPECT_FALSE(object("Hud/Dash").activeSelf());
    EXPECT_TRUE(player->getComponent<game::ThirdPersonUserControl>()->enabled());
    // Left by the player, the car takes no input and stands still.
    GameControl::accelFwd = 1;
    // Measured with the forward pedal held down, so standing still shows that the EmptyOn status
    // cuts the car off from the pedals.
    Vec3 left = car.transform().position();
    seconds(2);
    EXPECT_LT(distance(car.transform().position(), left), 0.1f);
}

TEST_F(EntryTest, TheAIDriverIsThrownOutLimpAndGoneTenSecondsLater) {
    // Both rounds use the same car and player, so each has to end with the player outside and on
    // foot again.
    for (bool cries : {true, false}) {
        SCOPED_TRACE(cries ? "with cries" : "an empty cry list");
        SceneObject& car = object("Car");
        auto* seats = car.getComponent<game::CarComponents>();
        SceneObject& body = engine().createObject("Driver", &car.transform());
        auto& limb = body.addComponent<Rigidbody>();
        // A seated driver is kinematic with its collider off; the throw must reverse both, or the
        // body would neither fall nor touch the ground.
        limb.isKinematic = true;
        auto& shape = body.addComponent<CapsuleCollider>();
        shape.setEnabled(false);
        body.addComponent<AudioSource>();
        seats->driver = body.transform();
        seats->driving = true;
        // Emptied in both rounds, so the second runs with no clip to choose from and must throw
        // the driver out in silence.
        seats->deathSoundClips.clear();
        if (cries) seats->deathSoundClips.push_back(AssetRef<AudioClip>::load("clip:tone/300/0.5"));
        frames(2);
        EXPECT_LT(distance(body.transform().position(), object("Car/Seat").transform().position()), 1e-3)
            << "held in the seat";
        walkToHandle("Car");
        // The tests zero this timer before a request that follows closely on another, as happens
        // here in the second round. The first test leaves several seconds between its requests and
        // does not touch it.
        hub->drivingTimer = 0;
        hub->GetInVehicle();
        runUntil([&] { return !seats->driving; }, 10);
        frames(1);
        // A Ref turns false when its object is destroyed, while the plain reference body would
        // dangle. After the ten seconds only thrown may be used.
        Ref<SceneObject> thrown = &body;
        EXPECT_FALSE(seats->driver);
        EXPECT_EQ(body.transform().parent(), nullptr);
        EXPECT_FALSE(limb.isKinematic);
        EXPECT_TRUE(shape.enabled());
        EXPECT_EQ(body.getComponent<AudioSource>()->isPlaying(), cries);
        // The two waits bracket the limit: the body is still there about 9.5 s after the throw and
        // gone at about 10.5 s.
        seconds(9.5f);
        EXPECT_TRUE(thrown);
        seconds(1);
        EXPECT_FALSE(thrown) << "gone after 10 s";
        // Out again for the next round.
        runUntil([&] { return seated(); }, 10);
        frames(40);
        hub->drivingTimer = 0;
        hub->GetOutVehicle();
        runUntil([&] { return !drive->gettingOnCar; }, 10);
    }
}

TEST_F(EntryTest, AnInstantSeatSitsAtOnceAndLeavesAtTheHandle) {
    // The handle's tag selects the kind of entry, so it is changed before the player reaches the
    // trigger. This kind sets gettingOnCar_inst and skips the climb.
    object("Car/Handle").tag = "HandleTrigger2";
    walkToHandle("Car");
    hub->GetInVehicle();
    // Two frames are enough here, where the door entry is given up to ten seconds.
    frames(2);
    EXPECT_TRUE(drive->gettingOnCar_inst);
    EXPECT_LT(distance(player->transform().position(), object("Car/Seat").transform().position()), 1e-3);
    EXPECT_EQ(object("Car").getComponent<AIVehicle>()->vehicleStatus, VehicleStatus::Player);
    hub->drivingTimer = 0;
    hub->GetOutVehicle();
    frames(2);
    EXPECT_FALSE(drive->gettingOnCar_inst);
    EXPECT_FALSE(drive->sitbool);
    EXPECT_LT(distance(player->transform().position(), object("Car/Handle").transform().position()), 1e-3);
    EXPECT_EQ(object("Car").getComponent<AIVehicle>()->vehicleStatus, VehicleStatus::EmptyOn);
}

TEST_F(EntryTest, KeyboardModeActsOnAFreshPressOfF) {
    hub->controlMode = game::ControlMode::simple;
    walkToHandle("Car");
    input().keyDown("f");
    frames(1);
    EXPECT_TRUE(drive->gettingOnCar);
    // Held down all the way in, F is no request to get out.
    EXPECT_LT(runUntil([&] { return seated(); }, 10), 10);
    // Two more seconds with F still down would show a seat that is left again by the same key
    // press.
    seconds(2);
    EXPECT_EQ(drive->playerCarStatus, game::PlayerCarStatus::Sit);
    // A frame with the key up is needed for the next keyDown to count as a new press.
    input().keyUp("f");
    frames(1);
    input().keyDown("f");
    frames(1);
    // The status changes as soon as the request is taken, well before the player stands outside.
    EXPECT_EQ(drive->playerCarStatus, game::PlayerCarStatus::OutCar);
}

TEST_F(EntryTest, ABikeIsMountedAndItsRiderSeesNoNitroButton) {
    walkToHandle("Bike");
    hub->GetInVehicle();
    EXPECT_LT(runUntil([&] { return seated(); }, 10), 10);
    frames(40);
    EXPECT_TRUE(drive->gettingOnBike);
    EXPECT_EQ(object("Bike").getComponent<AIVehicle>()->vehicleStatus, VehicleStatus::Player);
    EXPECT_EQ(chase->target.get(), &object("Bike").transform());
    EXPECT_TRUE(object("Hud/Veh").activeSelf());
    // The panel around it is on, so the button is hidden by its own flag; in the car test the same
    // button is shown.
    EXPECT_FALSE(object("Hud/Veh/Nitro").activeSelf());
}

TEST_F(EntryTest, CameraViewsCycleAndStayInRangeAcrossVehicles) {
    // The car has three extra views: 1, 2, 3, 0 ...
    walkToHandle("Car");
    hub->GetInVehicle();
    runUntil([&] { return seated(); }, 10);
    frames(2);
    // Three extra views make four positions, since 0 is the ordinary chase view and view n uses
    // entry n - 1. Five switches from 0 therefore give 1, 2, 3, 0, 1.
    ASSERT_EQ(chase->cameraSwitchView.size(), 3u);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        hub->CameraSwitch();
        seen.push_back(chase->Switch);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
    // View 3 is the third entry's fixed spot.
    hub->CameraSwitch();
    // The second of two switches, taking the index from 1 to 3.
    hub->CameraSwitch();
    frames(2);
    EXPECT_LT(distance(chase->transform().position(), object("Car/Views/Side").transform().position()),
              0.01f);
    // The next vehicle has one extra view: the index is brought into range.
    GameControl::driving = false;
    hub->drivingTimer = 0;
    hub->GetOutVehicle();
    runUntil([&] { return !drive->gettingOnCar; }, 10);
    // Cut to one view before the player mounts, so that the bike hands the camera the short list.
    // The index left at 3 by the car is then too high and comes down to 1, the last valid one.
    object("Bike").getComponent<game::BikeComponents>()->cameraViewSetting.cameraViews.resize(1);
    hub->drivingTimer = 0;
    walkToHandle("Bike");
    hub->GetInVehicle();
    runUntil([&] { return seated(); }, 10);
    frames(1);
    EXPECT_EQ(chase->Switch, 1);
    hub->CameraSwitch();
    // With one extra view the cycle is 0, 1, so the next switch wraps round.
    EXPECT_EQ(chase->Switch, 0);
}

TEST_F(EntryTest, ChaseViewIsPulledInFrontOfAWallButNotInTheFarView) {
    SceneObject& wall = engine().createObject("Wall");
    // The wall stands between the car near z 0 and the spot 8 units behind it where the camera
    // would otherwise be.
    wall.transform().setPosition({0, 3, -4});
    wall.addComponent<BoxCollider>().size = {6, 8, 0.3f};
    chase->target = object("Car").transform();
    chase->distance = 8;
    chase->lineOfSightMask = LayerMask{1};
    // Nobody gets in during this test, so the camera is switched on by hand, after its target,
    // distance and mask are in place.
    object("Chase").setActive(true);
    frames(30);
    const float carZ = object("Car").transform().position().z;
    EXPECT_GT(chase->transform().position().z, -4 - 0.01f) << "in front of the wall";
    EXPECT_LT(chase->transform().position().z, carZ);
    chase->Switch = 1;
    frames(30);
    // Beyond -7 the camera is well behind the wall at -4, so this view is not pulled in.
    EXPECT_LT(chase->transform().position().z, -7) << "the far view sees through";
}

TEST_F(EntryTest, NeedleAndNitroWidenTheView) {
    EXPECT_FLOAT_EQ(game::GameUI::needleAngle(0), -175);
    EXPECT_FLOAT_EQ(game::GameUI::needleAngle(5300), 90);
    // A straight line through the first two points would give 275 degrees at 9000; the needle
    // stops at 90 instead.
    EXPECT_FLOAT_EQ(game::GameUI::needleAngle(9000), 90);
    // While the followed car's nitro runs the view widens by half a degree a frame, with blur.
    chase->target = object("Car").transform();
    object("Chase").setActive(true);
    auto* model = object("Car").getComponent<game::DriveModel>();
    auto* cam = object("Chase").getComponent<Camera>();
    // A known starting angle, so that the single frame below must give exactly 60.5.
    cam->fieldOfView = 60;
    model->nitro_fx = true;
    frames(1);
    model->nitro_fx = true;
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.5f);
    // The scene creates the blur switched off, so finding it on shows that the nitro did it.
    EXPECT_TRUE(object("Chase").getComponent<MotionBlur>()->enabled());
}

}  // namespace
