// Who shows and hides the fitness activities' start button: the player entering, anything leaving.
#include <gtest/gtest.h>

#include "game/fitness/fitness_activities.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

class FitnessVolumeTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // A ball drops through the volume and out below it; the player stands beside it until moved in.
        scene("Bag", R"(
          {"id": "start", "name": "Start"},
          {"id": "stop", "name": "Stop"},
          {"name": "Volume", "layer": "Trigger", "components": [
             {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
             {"type": "FitnessBox", "player": "#player", "button1": "#start", "button2": "#stop"}]},
          {"id": "player", "name": "Player", "tag": "Player", "position": [5, 0, 0], "components": [
             {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider"}]},
          {"name": "Ball", "position": [-0.6, 1.5, 0], "active": false, "components": [
             {"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.2}]})");
        load("Bag");
        frames(2);
    }
    bool startShown() { return object("Start").activeSelf(); }
};

TEST_F(FitnessVolumeTest, ThePlayerEnteringShowsTheButtonAndAnythingLeavingHidesIt) {
    EXPECT_FALSE(startShown());
    object("Player").transform().setPosition({0.6f, 0, 0});
    frames(3);
    EXPECT_TRUE(startShown());
    // The ball passes through while the player stays: its leaving hides the button all the same.
    object("Ball").setActive(true);
    seconds(1.5f);
    EXPECT_LT(object("Ball").transform().position().y, -1.5f);
    EXPECT_FALSE(startShown());
}

TEST_F(FitnessVolumeTest, StoppingLeavesTheStartButtonHiddenUntilTheNextEntry) {
    object("Player").transform().setPosition({0, 0, 0});
    frames(3);
    auto& bag = component<game::FitnessBox>("Volume");
    bag.box();
    EXPECT_FALSE(startShown());
    EXPECT_TRUE(object("Stop").activeSelf());
    bag.stop();
    EXPECT_FALSE(object("Stop").activeSelf());
    EXPECT_FALSE(startShown());
    object("Player").transform().setPosition({5, 0, 0});
    frames(3);
    object("Player").transform().setPosition({0, 0, 0});
    frames(3);
    EXPECT_TRUE(startShown());
}

}  // namespace
