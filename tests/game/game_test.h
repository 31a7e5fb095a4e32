// The game tests' fixture: every component registered, the scripted services, and scenes written into a
// scratch content folder over the shipped one.
#pragma once

#include <fstream>
#include <string>

#include "game/register.h"
#include "platform/core/content.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/scripted_services.h"
#include "platform/services/services.h"
#include "platform/storage/preferences.h"
#include "tests/support/engine_fixture.h"

namespace game_testing {

// Prepares an engine in which a test can write scenes as JSON, load them and reach into their
// objects. SetUp registers the components, starts the engine, selects the scripted services and
// adds the scratch folder as a content root; after that a test calls scene() or write() first and
// load() second. The lookups then give references into the loaded scene, which a later load may
// replace.
class GameTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        // Scenes name components by their type string, so the types must be registered before a
        // scene is loaded.
        game::registerAll();
        EngineTest::SetUp();
        std::string error;
        ASSERT_TRUE(platform::selectServicesBackend("scripted", error)) << error;
        platform::content().addRoot(overlay.path());
    }
    void TearDown() override {
        // Done before the base class takes the engine down.
        platform::prefs().flush();
        EngineTest::TearDown();
    }
    // Writes content/scenes/NAME.scene.json from the objects' JSON, comma-separated.
    void scene(const std::string& name, const std::string& objects) {
        auto p = overlay.path() / "scenes" / (name + ".scene.json");
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // load() reads it. Writing the same name again replaces the old scene.
        std::ofstream(p) << R"({"format": "marrowvale-scene/1", "name": ")" << name << R"(", "objects": [)"
                         << objects << "]}";
    }
    void write(const std::string& relative, const std::string& text) {
        auto p = overlay.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    platform::SceneManager& scenes() { return platform::SceneManager::of(engine()); }
    void load(const std::string& name) { scenes().loadNow(name); }
    std::string activeScene() { return scenes().activeSceneName(); }
    platform::SceneObject& object(const std::string& path) {
        // Finds inactive objects too, so tests can look at hidden panels and buttons. A wrong path
        // throws, which fails the test with the path in the message.
        platform::SceneObject* o = engine().find(path, true);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& component(const std::string& path) {
        T* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    void service(const std::string& line) {
        std::string error;
        // A failed assertion here returns from this helper only; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(platform::applyServiceCommand(line, error)) << error;
    }
    bool logged(const std::string& text) { return engine().log().contains(text); }
    platform::Preferences& prefs() { return platform::prefs(); }

    // A member of the fixture, which GoogleTest creates anew for each test, so files written by
    // one test are not seen by the next.
    testing_support::TempDir overlay;
};

}  // namespace game_testing
