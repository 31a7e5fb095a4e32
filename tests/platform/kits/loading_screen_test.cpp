// The loading screen starts its scene's background load, shows the progress, and is replaced by the scene.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/core/content.h"
#include "platform/kits/loading_screen.h"
#include "platform/kits/register_kits.h"
#include "platform/scene/scene_manager.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class LoadingScreenTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        registerKitsTypes();
        EngineTest::SetUp();
        // The root is added while the folder is still empty. Scenes are looked up when they are
        // loaded, so files written later, even over an earlier one, are found.
        content().addRoot(overlay.path());
        write("Big", R"({"name": "Town Hall"})");
        // "#bar:Image" points to the Image component of the object whose id is "bar"; the id, not
        // the name, links the screen to its bar and text.
        write("Entry", R"({"id": "bar", "name": "Bar", "components": [{"type": "Image", "fillAmount": 0}]},
            {"id": "pct", "name": "Percent", "components": [{"type": "Text"}]},
            {"name": "Loading", "components": [{"type": "LoadingScreen", "sceneName": "Big",
              "progressBar": "#bar:Image", "progressText": "#pct:Text"}]})");
    }
    // `objects` is the inside of a JSON array, one or more objects separated by commas; the
    // scene's header and the brackets are added here.
    void write(const std::string& name, const std::string& objects) {
        auto p = overlay.path() / "scenes" / (name + ".scene.json");
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << R"({"format": "marrowvale-scene/1", "name": ")" << name << R"(", "objects": [)"
                         << objects << "]}";
    }
    // A member rather than a local, so the folder lasts for the whole test, including a parse
    // still running in the background.
    testing_support::TempDir overlay;
};

TEST_F(LoadingScreenTest, ShowsProgressUntilTheSceneReplacesIt) {
    auto& scenes = SceneManager::of(engine());
    scenes.loadNow("Entry");
    frames(1);
    // Copied as a number, since the bar is destroyed along with the entry scene.
    float first = engine().find("Bar")->getComponent<Image>()->fillAmount;
    EXPECT_LT(first, 1.0f);
    // The parse runs on another thread: give it real time, frame by frame.
    for (int i = 0; i < 5000 && scenes.activeSceneName() != "Big"; ++i) {
        // Frames run on simulated time and could use up all 5000 rounds before the parse ends. The
        // pause ties them to real time, and the limit turns a load that hangs into a failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frames(1);
    }
    EXPECT_EQ(scenes.activeSceneName(), "Big");
    // The new scene replaces the old one, so the loading screen has to go with it.
    EXPECT_EQ(engine().find("Loading"), nullptr);
    EXPECT_NE(engine().find("Town Hall"), nullptr);
}

TEST_F(LoadingScreenTest, AMissingSceneLeavesTheScreenUpAndSaysWhy) {
    // Overwrites the Entry written by SetUp with a screen that has no bar or text, so both
    // references are optional.
    write("Entry",
          R"({"name": "Loading", "components": [{"type": "LoadingScreen", "sceneName": "Nowhere"}]})");
    auto& scenes = SceneManager::of(engine());
    scenes.loadNow("Entry");
    scenes.setWaitForParses(true);
    // With waiting for parses switched on, three frames are enough for the failure to arrive, and
    // no sleeping loop is needed.
    frames(3);
    // The failed load must leave the current scene in place, so the player isn't dropped into an
    // empty world.
    EXPECT_EQ(scenes.activeSceneName(), "Entry");
    EXPECT_TRUE(engine().log().contains("loading screen: \"Nowhere\" failed"));
}

}  // namespace
