// The gym's one-time spawner: armed, strictly within 20 units of its spawn point, once per scene load.
#include <gtest/gtest.h>

#include "game/fitness/gym.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// Checks the spawner by moving the player along the x axis and counting the live copies of a
// tagged ball. Every load writes the scene anew with the spawner armed or not, then playerAt()
// sets a distance from the spot at x 10 and runs two frames so the spawner can react. The player
// starts at x 100, 90 units away, so loading alone brings nobody into range.
class GymSpawnerTest : public game_testing::GameTest {
  protected:
    void load(bool armed) {
        scene("Gym", std::string(R"(
          {"id": "player", "name": "Player", "position": [100, 0, 0]},
          {"name": "Traffic", "components": [{"type": "AIContoller", "player": "#player:Transform"}]},
          {"id": "ball", "name": "Ball", "tag": "Spawned", "active": false, "position": [7, 7, 7], "rotation": [0, 40, 0]},
          {"id": "spot", "name": "Spot", "position": [10, 0, 0]},
          {"name": "Spawner", "components": [{"type": "inter", "myRoot": "#ball", "qd": "#spot", "aa": )") +
                         (armed ? "true" : "false") + "}]}");
        // The qualification is needed: this class's load(bool) hides the base method, and a string
        // literal converts to bool, so a plain load("Gym") would call itself without end.
        GameTest::load("Gym");
        frames(2);
    }
    void playerAt(float x) {
        object("Player").transform().setPosition({x, 0, 0});
        frames(2);
    }
    std::vector<SceneObject*> copies() {
        std::vector<SceneObject*> live;
        for (SceneObject* o : engine().findAllWithTag("Spawned"))
            if (o->activeSelf()) live.push_back(o);
        return live;
    }
};

TEST_F(GymSpawnerTest, SpawnsOnlyWhenArmedAndStrictlyWithinTwentyUnits) {
    struct Case {
        bool armed;
        float playerX;  // the spawn point is at x = 10
        // The distances are 19.9, exactly 20 and 0: the limit itself is out of range, and an
        // unarmed spawner stays idle even on the spot.
        size_t copies;
    } cases[] = {{true, 29.9f, 1}, {true, 30, 0}, {false, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "armed " << c.armed << ", player at x " << c.playerX);
        load(c.armed);
        playerAt(c.playerX);
        EXPECT_EQ(copies().size(), c.copies);
    }
}

TEST_F(GymSpawnerTest, SpawnsOneCopyAtThePointUnturnedAndNeverAgain) {
    load(true);
    playerAt(12);
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_TRUE(logged("aaaaaaaaaaa"));
    Transform& copy = copies().front()->transform();
    // The ball being copied lies at (7, 7, 7) turned by 40 degrees, so these values show that the
    // copy takes the spot's position and keeps no turn.
    EXPECT_NEAR(glm::distance(copy.position(), Vec3(10, 0, 0)), 0, 1e-4f);
    EXPECT_NEAR(copy.eulerAngles().y, 0, 1e-3f);
    EXPECT_FALSE(component<game::inter>("Spawner").bb);
    // Goes out of range and back in, which would spawn a second copy if the spawner were still
    // armed.
    playerAt(100);
    playerAt(10);
    EXPECT_EQ(copies().size(), 1u);
}

}  // namespace
