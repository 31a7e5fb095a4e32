// The scene-return store: exit points, the one instance kept across loads, the position file, the unload list
// and the city placement done by the camera rigs.
#include <gtest/gtest.h>

#include <fstream>

#include "game/player/player_camera.h"
#include "game/state/save.h"
#include "game/state/save_system.h"
#include "platform/storage/database.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::SaveSystem;

namespace {

// Compares each axis on its own, so a failure names the axis; the tolerance absorbs float
// rounding.
void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// Brings a heading into the signed range the exit points use: 333 becomes 333 - 360 = -27, while
// 180 stays 180.
float yaw(const Transform& t) {
    float y = t.eulerAngles().y;
    return y > 180 ? y - 360 : y;
}

// Each test starts with a live store from the Entry scene and then sets its fields by hand, in
// place of walking through a door. Later scenes replace Entry but not the store, so what a test
// sets is still pending when city() loads.
class SaveSystemTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Entry", R"({"name": "Return", "components": [{"type": "SaveSystem"}]})");
        load("Entry");
    }
    // Valid once SetUp has loaded Entry, since the instance comes from that scene's component.
    SaveSystem& store() { return *SaveSystem::instance; }

    // A city with the player, the rig and a store at level `lvl`.
    void city(int lvl, const std::string& rig = "PlayerCamera") {
        // The level must be stored before the load, because the placement done at the scene's
        // start depends on it.
        prefs().setInt("lvl", lvl);
        scene("City", R"(
            {"id": "store", "name": "Store", "components": [{"type": "Save"}]},
            {"id": "player", "name": "Player", "tag": "Player", "position": [5, 20, 5], "rotation": [0, 33, 0]},
            {"name": "Main Camera", "tag": "MainCamera", "rotation": [10, 0, 0],
             "components": [{"type": ")" +
                          rig + R"(", "target": "#player:Transform"}]})");
        load("City");
        frames(1);
    }
};

// The same door position and heading go in for each row. The four known names ignore them and give
// fixed points; other names step 2 aside in x and turn round, so x 10 becomes 12 and heading 10
// becomes 190.
TEST_F(SaveSystemTest, FourInteriorsReturnAtTheirExitPointsAndOtherDoorsBesideTheDoor) {
    struct Case {
        const char* level;
        Vec3 pos;
        float rot;
    } cases[] = {{"ToHome", {510, 20.187f, 298.43f}, -27},
                 {"ToGarage", {-737.65f, 20.58f, 229.37f}, 6},
                 {"ToPolice", {679.2f, 20.197f, 561.9f}, -121.2f},
                 {"ToExam", {-698.17f, 20, 205.39f}, -80},
                 {"toGarage", {12, 3, 4}, 190},  // names compare exactly
                 {"Shop", {12, 3, 4}, 190}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The level comes first because setPos and setRot choose their result by it.
        store().level = c.level;
        store().setPos({10, 3, 4});
        store().setRot(10);
        expectNear(store().getPos(), c.pos);
        EXPECT_FLOAT_EQ(store().getRot(), c.rot);
        // setRot turns the camera's heading along with the player's.
        EXPECT_FLOAT_EQ(store().getCam_rot(), c.rot);
    }
}

TEST_F(SaveSystemTest, FirstInstanceLivesForTheRunAndLaterOnesRemoveThemselves) {
    SaveSystem* first = &store();
    store().level = "ToGarage";
    scene("Other", R"({"name": "Return2", "components": [{"type": "SaveSystem"}]})");
    scenes().loadScene("Other");
    frames(2);
    // The first instance's object outlives the scene it came from, while the later one is gone
    // within two frames and leaves the level untouched.
    EXPECT_EQ(SaveSystem::instance.get(), first);
    EXPECT_EQ(store().level, "ToGarage");
    EXPECT_EQ(engine().find("Return2"), nullptr);
    EXPECT_NE(engine().find("Return"), nullptr);
}

TEST_F(SaveSystemTest, PositionFileRoundTripsAndTheHomeRecordLoadsItsFixedPoint) {
    store().pos = {1, 2, 3};
    store().rot = 45;
    store().level = "Shop";
    store().Save();
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "marrowvale" / "playerInfo.dat"));
    // Both fields are changed after saving to tell them apart: loading sets saved again but leaves
    // cam_rot at 7, as the camera heading is not restored from the file.
    store().saved = false;
    store().cam_rot = 7;
    store().Load();
    expectNear(store().pos, {3, 2, 3});  // x + 2, as every return beside a door
    EXPECT_FLOAT_EQ(store().rot, 45);
    EXPECT_TRUE(store().saved);
    EXPECT_FLOAT_EQ(store().cam_rot, 7);

    // This name is none of the four exits, yet its record loads a fixed point that differs from
    // the ToHome exit. The usual step from x 3 would have given x 5.
    store().level = "xxHome";
    store().Save();
    store().Load();
    expectNear(store().pos, {841.2722f, 1.210763f, 170.8203f});
}

// The two failures differ: a missing file is an ordinary case that drops the pending return, while
// an unreadable one throws.
TEST_F(SaveSystemTest, MissingFileClearsThePendingReturnAndABadFileChangesNothing) {
    store().saved = true;
    store().Load();
    EXPECT_FALSE(store().saved);

    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it.
    std::ofstream(SaveSystem::positionFile()) << "not a record";
    store().pos = {9, 9, 9};
    store().saved = true;
    EXPECT_THROW(store().Load(), StorageError);
    // The throw must come before any field is assigned, or a half-read record would be left
    // pending.
    expectNear(store().pos, {9, 9, 9});
    EXPECT_TRUE(store().saved);
}

TEST_F(SaveSystemTest, UnloadListUnloadsTheNamedAdditiveScenesNextFrame) {
    scene("Block7", R"({"name": "Block7Ground"})");
    // An additive load keeps the other scenes, so unloading Block7 must not disturb them.
    scenes().loadNow("Block7", LoadMode::Additive);
    ASSERT_TRUE(scenes().isLoaded("Block7"));
    store().addSceneToUnload("Block7");
    frames(2);
    EXPECT_FALSE(scenes().isLoaded("Block7"));
    // The list has to be emptied as well, or the same name would be requested again in later
    // frames.
    EXPECT_TRUE(store().scenesToUnload.empty());
}

TEST_F(SaveSystemTest, CityPlacementByLevelAndPendingReturn) {
    // Level 0 coming back from the home still appears at the garage exit, facing 6.
    store().level = "ToHome";
    store().saved = true;
    // The pending position is the home exit, so landing at the garage exit can only come from the
    // rule for level 0.
    store().pos = {510, 20.187f, 298.43f};
    store().rot = store().cam_rot = -27;
    city(0);
    expectNear(object("Player").transform().position(), {-737.65f, 20.58f, 229.37f});
    EXPECT_NEAR(yaw(object("Player").transform()), 6, 1e-3f);
    // The scene gives the camera a pitch of 10, so 8 shows that the placement sets the pitch too.
    EXPECT_NEAR(object("Main Camera").transform().eulerAngles().x, 8, 1e-3f);
    EXPECT_EQ(store().level, "ToGarage");

    // Level 2 keeps the home exit.
    store().level = "ToHome";
    // Level and position are set again because the placement at level 0 rewrote them. The saved
    // flag is not: this block and the next rely on it still being true.
    store().pos = {510, 20.187f, 298.43f};
    store().rot = store().cam_rot = -27;
    city(2);
    expectNear(object("Player").transform().position(), {510, 20.187f, 298.43f});
    EXPECT_NEAR(yaw(object("Player").transform()), -27, 1e-3f);
    EXPECT_NEAR(yaw(object("Main Camera").transform()), -27, 1e-3f);

    // Level 1 returning from the police station keeps the station's exit.
    store().level = "ToPolice";
    store().pos = {679.2f, 20.197f, 561.9f};
    store().rot = store().cam_rot = -121.2f;
    city(1);
    expectNear(object("Player").transform().position(), {679.2f, 20.197f, 561.9f});

    // Nothing pending at level 2: the player stays where the scene put them.
    store().saved = false;
    // The position still holds the station's exit, so the flag alone decides that nothing is
    // moved.
    city(2);
    expectNear(object("Player").transform().position(), {5, 20, 5});
}

TEST_F(SaveSystemTest, PlacementOnlyHappensInTheCityAndTheRidingRigTurnsAround) {
    store().level = "Shop";
    store().saved = true;
    store().pos = {1, 2, 3};
    store().rot = 20;
    scene("NotCity", R"(
        {"id": "player", "name": "Player", "position": [5, 5, 5]},
        {"name": "Rig", "components": [{"type": "PlayerCamera", "target": "#player:Transform"}]})");
    // The scene's name is what rules the placement out here; the return stays pending for the city
    // below.
    load("NotCity");
    frames(1);
    expectNear(object("Player").transform().position(), {5, 5, 5});

    city(2, "PlayerCamera1");
    expectNear(object("Player").transform().position(), {1, 2, 3});
    // The riding rig adds half a turn to the stored heading: 20 - 180 = -160, for player and
    // camera alike.
    EXPECT_NEAR(yaw(object("Player").transform()), -160, 1e-3f);
    EXPECT_NEAR(yaw(object("Main Camera").transform()), -160, 1e-3f);
}

}  // namespace
