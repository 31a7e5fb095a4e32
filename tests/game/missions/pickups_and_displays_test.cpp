// Pickups with a player that carries two "Target" volumes, the typewriter's steps, and the map's zoom steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ambient/map_controls.h"
#include "game/missions/presentation.h"
#include "game/model/game_model.h"
#include "platform/ui/graphics.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// Fixture with a money pickup at the origin, a gem at z 10 and a gate at x 20, which pays
// vehicles. Tests place the player or the car in a trigger, let frames run and read the wallet.
// Both movers have two colliders with the tag that pays, so one visit makes two entries.
class PickupTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The walking character's capsule volume and the detection volume both carry "Target".
        scene("Pickups", R"(
            {"name": "Store", "components": [{"type": "Save"}]},
            {"name": "Player", "tag": "Player", "position": [0, 0, -20], "components": [{"type": "Rigidbody",
              "isKinematic": true, "useGravity": false}], "children": [
              {"name": "Body", "tag": "Target", "components": [{"type": "SphereCollider", "radius": 0.4}]},
              {"name": "Volume", "tag": "Target", "components": [{"type": "BoxCollider", "isTrigger": true}]}]},
            {"name": "Car", "tag": "Vehicle", "position": [20, 0, -20], "components": [{"type": "Rigidbody",
              "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [2, 1, 4]}], "children": [
              {"name": "Cabin", "tag": "Vehicle", "components": [{"type": "BoxCollider"}]}]},
            {"name": "Money", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
              {"type": "money"}]},
            {"name": "Gem", "position": [0, 0, 10], "components": [{"type": "BoxCollider", "isTrigger": true,
              "size": [2, 2, 2]}, {"type": "Gempos", "x1": -0.5, "x2": 0.5, "z1": 9.5, "z2": 10.5}]},
            {"name": "Gate", "position": [20, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true,
              "size": [6, 2, 1]}, {"type": "Gem_plus", "gem_plus": 5}]})");
        load("Pickups");
        frames(2);
    }
    // Places the object at once and then runs n frames. A longer n lets a pickup finish its
    // reaction, or lets time pass while the mover is away.
    void move(const std::string& who, Vec3 p, int n = 10) {
        object(who).transform().setPosition(p);
        frames(n);
    }
    const game::Wallet& wallet() { return game::model().facts().wallet; }
};

// The wallet is never reset between steps, so each expected total builds on the one before.
TEST_F(PickupTest, EachPickupPaysOnceHoweverManyOfItsKindEnter) {
    move("Car", {0, 0, 0});  // a vehicle is not the player
    EXPECT_EQ(wallet().money, 0);
    move("Car", {20, 0, -20});
    // Sphere and box both enter as Target; paying for each would give 2000.
    move("Player", {0, 0, 0}, 30);
    EXPECT_EQ(wallet().money, 1000);
    move("Player", {0, 0, 10}, 30);
    EXPECT_EQ(wallet().gem, 1);
    move("Player", {20, 0, 0});  // the gate pays vehicles only
    EXPECT_EQ(wallet().gem, 1);
    move("Player", {0, 0, -20});
    // The gate's gem_plus is 5, so 1 + 5 = 6. Paying for body and cabin separately would give 11.
    move("Car", {20, 0, 0});  // body and cabin enter together
    EXPECT_EQ(wallet().gem, 6);
    move("Car", {20, 0, -20}, 30);
    // The car is back about 40 frames after it first reached the gate: 10 there and 30 away.
    move("Car", {20, 0, 0});  // back within the lockout
    EXPECT_EQ(wallet().gem, 6);
    // At 60 frames a second this is two seconds away, past the lockout, so the gate pays again: 6
    // + 5 = 11.
    move("Car", {20, 0, -20}, 120);
    move("Car", {20, 0, 0});
    EXPECT_EQ(wallet().gem, 11);
}

class TypeWriterTest : public game_testing::GameTest {};

// Watches the label frame by frame and compares the sequence of distinct texts with the prefixes
// of the full text, so a skipped, repeated or extra step fails.
TEST_F(TypeWriterTest, TypesEveryPrefixUpToTheWholeTextAndStops) {
    for (std::string full : {std::string(""), std::string("a"), std::string("abc"), std::string("Go now!")}) {
        SCOPED_TRACE(full);
        SceneObject& o = engine().createObject("Line");
        auto& label = o.addComponent<Text>();
        auto& tw = o.addComponent<game::TypeWriterEffect>();
        tw.fullText = full;
        std::vector<std::string> shown;
        // One second for each character and two more: "abc" gets 300 frames, far beyond its three
        // steps of a tenth. The surplus shows that typing stops at the end.
        for (int f = 0; f < 60 * static_cast<int>(full.size() + 2); ++f) {
            frames(1);
            // The empty check comes first because back() on an empty vector is undefined; it also
            // lets the initial empty label be recorded.
            if (shown.empty() || shown.back() != label.text) shown.push_back(label.text);
        }
        std::vector<std::string> prefixes;
        // The bound includes the full length, so "abc" gives "", "a", "ab" and "abc".
        for (size_t n = 0; n <= full.size(); ++n) prefixes.push_back(full.substr(0, n));
        if (full.empty()) prefixes = {""};
        EXPECT_EQ(shown, prefixes);
        EXPECT_EQ(label.text, full);
        EXPECT_EQ(tw.currentText, full);
        engine().destroyImmediate(o);
    }
}

// The first wait is slightly longer than the delay, so the checks fall just after the steps, near
// 0.11, 0.21 and 0.31 seconds, and not on their edges.
TEST_F(TypeWriterTest, StepsAreTheDelayApart) {
    SceneObject& o = engine().createObject("Line");
    auto& label = o.addComponent<Text>();
    auto& tw = o.addComponent<game::TypeWriterEffect>();
    tw.fullText = "abc";
    frames(1);
    EXPECT_EQ(label.text, "");
    seconds(0.11f);
    EXPECT_EQ(label.text, "a");
    seconds(0.1f);
    EXPECT_EQ(label.text, "ab");
    seconds(0.1f);
    EXPECT_EQ(label.text, "abc");
}

class MapZoomTest : public game_testing::GameTest {};

// The ends hold: 400 does not grow and 200 does not shrink. A size that is not one of the three
// steps, such as 250, is left alone both ways.
TEST_F(MapZoomTest, ZoomStepsBetweenFourHundredThreeHundredAndTwoHundredOnly) {
    SceneObject& cam = engine().createObject("BigMapCamera");
    auto& map = cam.addComponent<MinimapCamera>();
    auto& set = engine().createObject("Map").addComponent<game::Minimap_set>();
    set.bigmap_camera = &map;
    struct Case {
        float from;
        float plus, minus;
    };
    for (Case c : {Case{400, 300, 400}, Case{300, 200, 400}, Case{200, 200, 300}, Case{250, 250, 250}}) {
        SCOPED_TRACE(c.from);
        map.size = c.from;
        set.Map_plus();
        EXPECT_EQ(map.size, c.plus);
        // Set back because Map_plus has changed it: from 300 it leaves 200, and Map_minus would
        // then give 300 instead of the expected 400.
        map.size = c.from;
        set.Map_minus();
        EXPECT_EQ(map.size, c.minus);
    }
}

}  // namespace
