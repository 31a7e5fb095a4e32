// The mission family where the plays cannot reach every path: what a run pays in each order of start,
// reward, time-out and break; the checkpoint counter across missions and loads; a chain restarted mid-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ambient/audio_control.h"
#include "game/missions/checkpoints.h"
#include "game/missions/missions.h"
#include "game/model/game_model.h"
#include "game/state/save.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// A store, the three tracks, a player's volume, and three missions (plain, countdown, cargo), each with a
// chain of two checkpoints.
const char* kMissionScene = R"(
    {"name": "Store", "components": [{"type": "Save"}]},
    {"id": "cam", "name": "Cam", "components": [{"type": "Camera"}, {"type": "PlayerCamera"}]},
    {"id": "sound", "name": "Sound", "components": [{"type": "AudioControl", "Audio_player": "#foot",
      "Audio_vehicle": "#drive", "Audio_mission": "#mission", "Main_camera": "#cam"}], "children": [
      {"id": "foot", "name": "OnFoot"}, {"id": "drive", "name": "Driving", "active": false},
      {"id": "mission", "name": "Mission", "active": false}]},
    {"id": "player", "name": "Player", "tag": "Player", "position": [0, 0, -50], "components": [
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false}], "children": [
      {"name": "Body", "tag": "Target", "components": [{"type": "BoxCollider", "isTrigger": true,
        "size": [0.7, 1.8, 0.7]}, {"type": "Point"}]}]},
    {"id": "arrow", "name": "Arrow", "active": false, "components": [{"type": "LookAtTargetController"}]},
    {"id": "reward", "name": "RewardPanel", "active": false},
    {"id": "time", "name": "Timepanel", "active": false}, {"id": "fall", "name": "FallPanel", "active": false},
    {"id": "m10", "name": "Mission10", "position": [0, 0, -100], "components": [{"type": "BoxCollider",
      "isTrigger": true}, {"type": "Mission10", "Arrow": "#arrow", "RewardPanel": "#reward",
      "CheckpointController": "#c10", "Mission010": "#m10", "money": 100, "gem": 1}]},
    {"id": "c10", "name": "Chain10", "active": false, "components": [{"type": "CheckpointController",
      "CheckpointsList": ["#c10/A:Checkpoint", "#c10/B:Checkpoint"], "Arrow": "#arrow:LookAtTargetController"}],
     "children": [
      {"name": "A", "tag": "checkpoint", "position": [0, 0, 10], "components": [{"type": "BoxCollider",
        "isTrigger": true, "size": [2, 2, 2]}, {"type": "Checkpoint"}]},
      {"name": "B", "tag": "checkpoint", "position": [0, 0, 20], "components": [{"type": "BoxCollider",
        "isTrigger": true, "size": [2, 2, 2]}, {"type": "Checkpoint"}]}]},
    {"id": "m02", "name": "Mission02", "position": [0, 0, -120], "components": [{"type": "Mission02",
      "Arrow": "#arrow", "RewardPanel": "#reward", "CheckpointController": "#c02", "Mission2": "#m02",
      "money": 50, "point": 2, "i": 30, "Timepanel": "#time"}]},
    {"id": "c02", "name": "Chain02", "active": false, "components": [{"type": "CheckpointController",
      "CheckpointsList": ["#c02/A:Checkpoint", "#c02/B:Checkpoint"]}], "children": [
      {"name": "A", "tag": "checkpoint", "position": [10, 0, 10], "components": [{"type": "BoxCollider",
        "isTrigger": true, "size": [2, 2, 2]}, {"type": "Checkpoint"}]},
      {"name": "B", "tag": "checkpoint", "position": [10, 0, 20], "components": [{"type": "BoxCollider",
        "isTrigger": true, "size": [2, 2, 2]}, {"type": "Checkpoint"}]}]},
    {"id": "m01", "name": "Mission01", "tag": "Mission1", "position": [0, 0, -140], "components": [
      {"type": "Mission01", "Arrow": "#arrow", "RewardPanel": "#reward", "CheckpointController": "#c10",
       "Mission1": "#m01", "money": 300, "gem": 3, "FallPanel": "#fall"}]})";

// Fixture for tests that drive missions through their own methods and through the player's place
// in the scene. SetUp loads the scene, a test fetches a mission by its object's name and calls
// start, reward, time-out or break on it, and walkTo puts the player into a checkpoint's box.
// Objects belong to the loaded scene, so a reference must be fetched again after another load.
class MissionTest : public game_testing::GameTest {
  protected:
    // The base set-up goes first, then both scenes are registered before one is loaded. Elsewhere
    // holds a store and nothing else, which lets a test leave the mission scene and come back to a
    // fresh one.
    void SetUp() override {
        GameTest::SetUp();
        scene("Missions", kMissionScene);
        scene("Elsewhere", R"({"name": "Store", "components": [{"type": "Save"}]})");
        load("Missions");
        frames(2);
    }
    // Asking for the base type finds Mission01, Mission02 and Mission10 alike. The result is
    // dereferenced unchecked, so the name must belong to an object that carries a mission.
    game::Mission& mission(const std::string& name) { return *object(name).getComponent<game::Mission>(); }
    // The player is placed at the point, not moved along a path, so volumes in between are not
    // crossed. The three frames give the triggers time to react before the caller checks anything.
    void walkTo(Vec3 p) {
        object("Player").transform().setPosition(p);
        frames(3);
    }
    // Reads the object's own flag, not its parents': a checkpoint can be on here while its chain
    // is off.
    bool on(const std::string& path) { return object(path).activeSelf(); }
};

// Plays each list of steps on a newly loaded scene, checks the state after each step, and compares
// the wallet and the finished mark at the end.
TEST_F(MissionTest, ARunPaysOnceAndOnlyWhileItRuns) {
    struct Case {
        const char* name;
        const char* mission;
        std::vector<const char*> steps;  // start, reward, timeout, break
        // Expected totals at the end of the case; key is 1 if the mission must be recorded as
        // finished and 0 if not.
        int money, gem, key;
    };
    // The sums come from the scene's fields. Mission02 has money 50 and no gem, so start, timeout,
    // start, reward must give 50, 0 and a finished mark: the timed-out run adds nothing and does
    // not block the next one.
    const std::vector<Case> cases = {
        {"a reward never started", "Mission10", {"reward"}, 0, 0, 0},
        {"start then reward", "Mission10", {"start", "reward"}, 100, 1, 1},
        {"a second reward", "Mission10", {"start", "reward", "reward"}, 100, 1, 1},
        {"timed out, then the reward", "Mission02", {"start", "timeout", "reward"}, 0, 0, 0},
        {"timed out, started again and paid", "Mission02", {"start", "timeout", "start", "reward"}, 50, 0, 1},
        {"broken cargo, then the reward", "Mission01", {"start", "break", "reward"}, 0, 0, 0},
        {"broken twice in one fall", "Mission01", {"start", "break", "break", "start", "reward"}, 300, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Totals are compared exactly, so stored progress is wiped before the load; otherwise one
        // case's pay could show up in the next.
        prefs().deleteAll();
        load("Missions");
        frames(2);
        game::Mission& m = mission(c.mission);
        for (std::string step : c.steps) {
            if (step == "start") {
                // The mission track starts inactive in the scene. Switching it on here gives the
                // later check that Sound/Mission is off something to prove.
                game::AudioControl::sound->Start_mission();
                m.StartMission();
                EXPECT_TRUE(game::Save::save->ind_panel);
            } else if (step == "reward") {
                m.collectReward();
            } else if (step == "timeout") {
                m.TimeOut();
            } else {
                m.MissionBreak();
            }
            frames(1);
            // Has force after steps other than start: by then the run must be over, even if it
            // never began. After a start it passes either way.
            EXPECT_FALSE(m.running() && step != "start");
            if (step != "start") {
                EXPECT_FALSE(game::Save::save->ind_panel);
                EXPECT_FALSE(on("Sound/Mission")) << "every end of a run gives the on-foot track back";
                EXPECT_TRUE(on("Sound/OnFoot"));
            }
        }
        // A double payment would show here: two rewards after one start must leave 100, not 200.
        EXPECT_EQ(game::model().facts().wallet.money, c.money);
        EXPECT_EQ(game::model().facts().wallet.gem, c.gem);
        EXPECT_EQ(game::model().finished(m.traits().number), c.key == 1);
    }
}

// Leaves stale counts in the static counter and checks that a start clears them, for a mission
// with a timer and for one without.
TEST_F(MissionTest, TheCounterStartsFromZeroForEachRunWhateverCameBefore) {
    // Counted outside any mission (the ball, a goal walked through), and kept across a load: it is static.
    game::Point::point = 2;
    load("Elsewhere");
    frames(1);
    load("Missions");
    frames(2);
    EXPECT_EQ(game::Point::point, 2);

    // Fetched after the second load, since the first scene's missions are gone. The leftover 2
    // equals the length of Chain02, the one value that could pass for a finished chain.
    game::Mission& countdown = mission("Mission02");
    countdown.StartMission();
    frames(2);
    EXPECT_EQ(game::Point::point, 0);
    EXPECT_TRUE(countdown.ind) << "a leftover count equal to the chain's length would stop the timer at once";
    // Chain02 sits at the origin, so its children's positions are also world positions: A at (10,
    // 0, 10), B at (10, 0, 20).
    walkTo({10, 0, 10});
    EXPECT_EQ(game::Point::point, 1);
    EXPECT_TRUE(countdown.ind);
    walkTo({10, 0, 20});
    EXPECT_EQ(game::Point::point, 2);
    EXPECT_FALSE(countdown.ind) << "all checkpoints passed: the timer stops";
    EXPECT_TRUE(countdown.running()) << "the run waits for its reward";
    countdown.collectReward();
    EXPECT_EQ(game::Point::point, 0);

    // The next mission counts its own checkpoints, from 0.
    game::Point::point = 7;
    // With 7 left over, a start that did not reset would give 8 after one checkpoint; 1 proves the
    // count began at 0.
    game::Mission& plain = mission("Mission10");
    plain.StartMission();
    frames(1);
    walkTo({0, 0, 10});
    EXPECT_EQ(game::Point::point, 1);
}

// Passes A, ends the run half-way, starts again, and expects the chain to be back at A with B
// hidden.
TEST_F(MissionTest, AChainEnabledAgainStartsOverAtItsFirstCheckpoint) {
    game::Mission& m = mission("Mission10");
    m.StartMission();
    frames(1);
    EXPECT_TRUE(on("Chain10/A"));
    EXPECT_FALSE(on("Chain10/B"));
    walkTo({0, 0, 10});
    EXPECT_FALSE(on("Chain10/A"));
    EXPECT_TRUE(on("Chain10/B"));
    // Compares addresses, so the arrow must point at B's own transform, not merely at an equal
    // position.
    EXPECT_EQ(&*component<game::LookAtTargetController>("Arrow").Target, &object("Chain10/B").transform());
    m.TimeOut();  // Mission10 has no timer; any end of the run will do
    // The player still stands in A's box. Moving away first keeps the restarted chain from
    // counting A before the checks below.
    walkTo({0, 0, -50});
    m.StartMission();
    frames(1);
    EXPECT_TRUE(on("Chain10/A"));
    EXPECT_FALSE(on("Chain10/B"));
    walkTo({0, 0, 20});  // B is hidden: reaching its place does nothing
    EXPECT_EQ(component<game::CheckpointController>("Chain10").CheckpointId, 0);
    // The order matters: B is shown once A has been passed, so the same spot that did nothing
    // above now counts.
    walkTo({0, 0, 10});
    walkTo({0, 0, 20});
    EXPECT_FALSE(on("Chain10/B"));
    EXPECT_FALSE(on("Arrow")) << "past the last checkpoint the arrow goes";
    EXPECT_EQ(game::Point::point, 2);
}

}  // namespace
