// Doors, exits and the arrest: the return point they record, the 0.7 s wait, the advertisement they ask for,
// the home purchase; and the streaming volumes, walked through with a real kinematic player.
#include <gtest/gtest.h>

#include "game/scenes/streaming.h"
#include "game/scenes/transitions.h"
#include "game/services/ad.h"
#include "game/state/save.h"
#include "game/state/save_system.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// One town serves all the tests. The doors stand 20 units apart along x and the streaming volumes
// lie along z on both sides of the origin, so a jump to one of them touches no other trigger.
class TransitionsTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const char* s : {"ToGarage", "ToHome", "ToPolice", "ToCity", "Shop"})
            scene(s, R"({"name": "Inside"})");
        scene("Block", R"({"name": "BlockGround"})");
        // The template's position is far from the "Props" trigger at z = 40, so a test can tell
        // whether a copy stands where the template says or where the trigger is.
        write("resources/objects/Crate.json", R"({"name": "Crate", "position": [3, 0, 7]})");
        // The home door's sound refers to a component on the door itself, written as the object's
        // id followed by the component type. The effect and both home panels start inactive, so
        // seeing them active means that a door switched them on.
        scene("Town", R"(
            {"name": "Return", "components": [{"type": "SaveSystem"}]},
            {"name": "Ads", "components": [{"type": "Ad"}]},
            {"name": "Games", "components": [{"type": "PlayService"}]},
            {"name": "Store", "components": [{"type": "Save"}]},
            {"id": "player", "name": "Player", "tag": "Player", "position": [0, 1, 0], "rotation": [0, 30, 0],
             "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                            {"type": "CapsuleCollider"}],
             "children": [{"name": "Body", "tag": "Target", "components": [{"type": "SphereCollider"}]}]},
            {"name": "Walker", "position": [0, 1, -50],
             "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                            {"type": "SphereCollider"}]},
            {"id": "fx", "name": "Effect", "active": false},
            {"id": "offer", "name": "HomeOffer", "active": false},
            {"id": "broke", "name": "NoMoney", "active": false},
            {"name": "GarageDoor", "position": [20, 1, 0], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                {"type": "LoadScene", "player": "#player", "level": "ToGarage", "effect": "#fx"}]},
            {"name": "ShopDoor", "position": [40, 1, 0], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                {"type": "LoadScene", "player": "#player", "level": "Shop", "no_ad": true}]},
            {"id": "homedoor", "name": "HomeDoor", "position": [60, 1, 0], "components": [
                {"type": "AudioSource", "clip": "clip:tone/440/0.3", "playOnAwake": false},
                {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                {"type": "LoadHome", "player": "#player", "level": "ToHome", "effect": "#fx",
                 "home_buy_panel": "#offer", "no_money_panel": "#broke", "sound": "#homedoor:AudioSource"}]},
            {"name": "Exit", "position": [80, 1, 0], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                {"type": "LoadCity", "player": "#player", "no_ad": true}]},
            {"name": "Stream", "position": [0, 1, -40], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 6]},
                {"type": "AdditiveLoad", "OpenScene": "Block"}]},
            {"name": "Props", "position": [0, 1, 40], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 6]},
                {"type": "ForLoading", "obname": "Crate"}]})");
    }
    // Starts the town at a given level and balance. The preferences are written before the load
    // because the store is created by it, and a test may call this again to start over with other
    // values.
    void town(int lvl, int money = 0) {
        scenes().setWaitForParses(true);
        prefs().setInt("lvl", lvl);
        prefs().setInt("money", money);
        load("Town");
        frames(2);
    }
    // Jumps straight to the target and runs two frames for the triggers to react. Those frames
    // also count towards the wait at a door.
    void walk(const std::string& who, Vec3 to) {
        object(who).transform().setPosition(to);
        frames(2);
    }
    // Valid only after the town has been loaded. The instance is kept across loads, so the tests
    // can still read the recorded return point in the next scene.
    game::SaveSystem& store() { return *game::SaveSystem::instance; }
    int count(const std::string& text) { return engine().log().count(text); }
};

TEST_F(TransitionsTest, DoorRecordsTheExitPointAndLoadsAfterSevenTenthsWithAVideo) {
    town(2);
    // The video has to be ready before the door asks for it, or there would be no show to find in
    // the log.
    service("video.video ready true");
    walk("Player", {20, 1, 0});
    EXPECT_TRUE(object("Effect").activeSelf());
    EXPECT_EQ(store().level, "ToGarage");
    EXPECT_TRUE(store().saved);
    // The garage has a return point of its own, unrelated to the door's place at x = 20 or to the
    // player's rotation of 30 degrees.
    EXPECT_FLOAT_EQ(store().pos.x, -737.65f);
    EXPECT_FLOAT_EQ(store().rot, 6);
    // The wait is 0.7 s. The frames run by walk() plus 0.6 s stay just below it, and the next 0.2
    // s passes it.
    seconds(0.6f);
    EXPECT_EQ(activeScene(), "Town");
    seconds(0.2f);
    EXPECT_EQ(activeScene(), "ToGarage");
    EXPECT_TRUE(logged("service: video.show placement=video result=finished"));
    // The kept objects came along; the store did not.
    EXPECT_TRUE(game::SaveSystem::instance);
    EXPECT_TRUE(game::Ad::ad);
}

TEST_F(TransitionsTest, OtherDoorsReturnBesideTheDoorTurnedAroundAndNoAdDoorsAskForNothing) {
    town(2);
    walk("Player", {40, 1, 0});
    // The return point lies two units from the door's centre at x = 40. The player came in at 30
    // degrees, and 30 + 180 = 210 makes them face away on return.
    EXPECT_FLOAT_EQ(store().pos.x, 42);
    EXPECT_NEAR(store().rot, 210, 1e-3f);
    // The baseline is taken before the wait runs out, so requests made earlier do not matter and
    // only the door's own would change the count.
    int asked = count("video.isReady");
    seconds(1);
    EXPECT_EQ(activeScene(), "Shop");
    EXPECT_EQ(count("video.isReady"), asked);
}

TEST_F(TransitionsTest, OnlyThePlayerOpensADoor) {
    town(2);
    // The walker has a kinematic body and a collider like the player, and enters the same box, but
    // has neither the "Player" tag nor a child tagged "Target".
    walk("Walker", {20, 1, 0});
    seconds(1);
    EXPECT_EQ(activeScene(), "Town");
    EXPECT_FALSE(store().saved);
}

TEST_F(TransitionsTest, HomeDoorOffersThePurchaseOnlyAtLevelOne) {
    // With 5000 the player could easily pay, so it is the offer, and not a lack of money, that
    // holds the door. One second is longer than the usual 0.7 s wait, yet the scene stays.
    town(1, 5000);
    walk("Player", {60, 1, 0});
    EXPECT_TRUE(object("HomeOffer").activeSelf());
    seconds(1);
    EXPECT_EQ(activeScene(), "Town");
    walk("Player", {0, 1, 0});
    EXPECT_FALSE(object("HomeOffer").activeSelf());

    town(0);
    walk("Player", {60, 1, 0});
    EXPECT_FALSE(object("HomeOffer").activeSelf());
    seconds(1);
    EXPECT_EQ(activeScene(), "ToHome");
    // The store is not kept across loads, so after the move to a bare scene only the preferences
    // can tell the balance.
    EXPECT_FALSE(game::Save::save);
    EXPECT_EQ(prefs().getInt("money"), 0);  // no payment below level 1
}

TEST_F(TransitionsTest, GoHomeBuysWithExactlyThreeHundredAndRefusesTwoNinetyNine) {
    town(1, 299);
    walk("Player", {60, 1, 0});
    // Go_home is called directly, in place of a press on the offer panel's button.
    component<game::LoadHome>("HomeDoor").Go_home();
    EXPECT_TRUE(object("NoMoney").activeSelf());
    // The refusal notice hides itself again within this time, and the balance, the level and the
    // scene are as they were.
    seconds(1.1f);
    EXPECT_FALSE(object("NoMoney").activeSelf());
    EXPECT_EQ(game::Save::save->money, 299);
    EXPECT_EQ(game::Save::save->lvl, 1);
    EXPECT_EQ(activeScene(), "Town");

    town(1, 300);
    walk("Player", {60, 1, 0});
    component<game::LoadHome>("HomeDoor").Go_home();
    // No frame has run since the call, so the payment, the new level, the sound and the return
    // point are all in place before it returns: 300 - 300 leaves 0, and level 1 becomes 2.
    EXPECT_EQ(game::Save::save->money, 0);
    EXPECT_EQ(game::Save::save->lvl, 2);
    EXPECT_TRUE(component<AudioSource>("HomeDoor").isPlaying());
    EXPECT_EQ(store().level, "ToHome");
    // The achievement is confirmed by a reply from the games service, which needs frames to
    // arrive.
    frames(2);
    EXPECT_TRUE(logged("Achiev gotten"));
    seconds(1);
    EXPECT_EQ(activeScene(), "ToHome");
    // The store went away with the town, so these values prove that the purchase was saved before
    // the scene changed.
    EXPECT_EQ(prefs().getInt("lvl"), 2);
    EXPECT_EQ(prefs().getInt("money"), 0);
    EXPECT_TRUE(logged("video.isReady placement=video"));  // the home door always asks
}

TEST_F(TransitionsTest, ArrestLoadsThePoliceStationAtOnceAndReturnsAtItsExit) {
    town(2);
    game::LoadScene& door = component<game::LoadScene>("GarageDoor");
    // Called without the player entering the door. The destination is the police station and not
    // the door's own "ToGarage", and the return point is again a fixed one. A single frame is
    // enough, since an arrest skips the 0.7 s wait.
    door.Wasted();
    frames(1);
    EXPECT_EQ(activeScene(), "ToPolice");
    EXPECT_TRUE(store().is_wasted);
    EXPECT_EQ(store().level, "ToPolice");
    EXPECT_FLOAT_EQ(store().pos.x, 679.2f);
    EXPECT_FLOAT_EQ(store().rot, -121.2f);
}

TEST_F(TransitionsTest, ExitsLoadTheCityEntryAfterSevenTenths) {
    town(2);
    // The exit has no level in the scene text, so "ToCity" comes from the component itself.
    walk("Player", {80, 1, 0});
    EXPECT_FALSE(store().saved);  // exits record nothing
    seconds(0.8f);
    EXPECT_EQ(activeScene(), "ToCity");
}

TEST_F(TransitionsTest, StreamingVolumeLoadsOnceAndTheFirstLeaverUnloads) {
    town(2);
    walk("Walker", {0, 1, -40});
    // The player stands one unit to the side, still inside the box that reaches from -3 to 3 in x.
    // This second entry must not load the block again.
    walk("Player", {1, 1, -40});
    frames(2);
    EXPECT_TRUE(scenes().isLoaded("Block"));
    // isLoaded() cannot tell one copy from two, so the loaded scenes are counted by name.
    int blocks = 0;
    for (auto& s : engine().scenes()) blocks += s.name == "Block";
    EXPECT_EQ(blocks, 1);
    walk("Walker", {0, 1, -80});
    frames(1);
    EXPECT_FALSE(scenes().isLoaded("Block"));  // although the player is still inside
}

TEST_F(TransitionsTest, PropTriggerKeepsOneLiveCopyWhereItsTemplateStands) {
    town(2);
    walk("Walker", {0, 1, 40});
    walk("Player", {1, 1, 40});
    // An object marked as destroyed may still be listed among the roots, so it is left out and
    // only live copies count.
    auto crates = [&] {
        int n = 0;
        for (SceneObject* r : engine().allRoots()) n += r->name == "Crate" && !r->destroyed();
        return n;
    };
    // Both visitors have entered, yet there is one crate, and its z of 7 comes from the template
    // and not from the trigger.
    EXPECT_EQ(crates(), 1);
    EXPECT_FLOAT_EQ(object("Crate").transform().position().z, 7);
    // The walker stays inside while the player leaves, so the crate goes although the volume is
    // still occupied.
    walk("Player", {0, 1, 0});
    frames(1);
    EXPECT_EQ(crates(), 0);
    walk("Player", {1, 1, 40});
    EXPECT_EQ(crates(), 1);  // coming back brings a fresh copy
    walk("Walker", {0, 1, -80});
    frames(1);
    EXPECT_EQ(crates(), 0);  // any leaver takes it away, as the trigger always has
    walk("Walker", {0, 1, 40});
    EXPECT_EQ(crates(), 1);
}

}  // namespace
