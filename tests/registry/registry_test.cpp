// Every registered component type, engine and game: fields survive a round trip through their written form,
// every argument-free action runs on a fresh object without bringing the frame down, and every game
// component is used by a shipped scene or template, where a player meets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "game/model/game_model.h"
#include "game/register.h"
#include "platform/app/program.h"
#include "platform/core/reflection.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class RegistryTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        registerEngineTypes();
        game::registerAll();
        EngineTest::SetUp();
    }
};

TEST_F(RegistryTest, EveryFieldRoundTripsThroughJson) {
    ResolveContext ctx;
    for (auto& type : Registry::instance().types()) {
        if (!type->create) continue;
        SceneObject& o = engine().createObject("Fresh " + type->name);
        Component& c = type->name == "Transform" ? o.transform() : o.attach(type->create(), type->cppType);
        for (auto& f : type->fields) {
            SCOPED_TRACE(type->name + "." + f.name);
            Json written = f.access.save(&c);
            ASSERT_NO_THROW(f.access.load(&c, written, ctx)) << written.dump();
            EXPECT_EQ(f.access.save(&c), written);
        }
    }
}

TEST_F(RegistryTest, EveryArgumentFreeActionRunsOnAFreshObject) {
    ResolveContext ctx;
    for (auto& type : Registry::instance().types()) {
        if (!type->create || type->name == "Transform") continue;
        for (auto& a : type->actions) {
            if (a.arg != ArgKind::None) continue;
            SCOPED_TRACE(type->name + "." + a.name);
            SceneObject& o = engine().createObject("Fresh " + type->name);
            Component& c = o.attach(type->create(), type->cppType);
            engine().guarded(c, a.name.c_str(), [&] { a.call(c, Json(), ctx); });
            frames(1);
        }
    }
}

// Scenes and scripts reach every fact of the model through a component field by the game's own name, and a
// write there is a write of the model.
TEST_F(RegistryTest, EveryModelFactIsAComponentFieldThatWritesTheModel) {
    ResolveContext ctx;
    for (const game::KeyInfo& k : game::kKeys) {
        SCOPED_TRACE(k.name);
        std::string fieldName = k.key == game::Key::playername ? "PlayerName" : k.name;
        // Other components may use the name for something else (a mission's reward "money", a fitness
        // activity's bonus object "gem"): the economy store is the one that must own it.
        const TypeInfo* owner = nullptr;
        for (auto& type : Registry::instance().types())
            if (type->create && type->field(fieldName) && (!owner || type->name == "Save"))
                owner = type.get();
        ASSERT_TRUE(owner);
        SceneObject& o = engine().createObject("Fresh " + owner->name);
        Component& c = o.attach(owner->create(), owner->cppType);
        Json value = k.text ? Json("Ann") : Json(7);
        owner->field(fieldName)->access.load(&c, value, ctx);
        if (k.text)
            EXPECT_EQ(game::model().text(k.key), "Ann");
        else
            EXPECT_EQ(game::model().get(k.key), 7);
        EXPECT_EQ(owner->field(fieldName)->access.save(&c), value);
    }
}

// Every component type named in an object tree of a scene or template file, children included.
void collectTypes(const Json& object, std::set<std::string>& types) {
    if (!object.is_object()) return;
    for (const Json& c : object.value("components", Json::array()))
        if (c.contains("type")) types.insert(c["type"].get<std::string>());
    for (const Json& child : object.value("children", Json::array())) collectTypes(child, types);
}

std::set<std::string> typesInShippedContent() {
    namespace fs = std::filesystem;
    std::set<std::string> types;
    const fs::path root = MARROWVALE_CONTENT_DIR;
    for (const char* folder : {"scenes", "resources"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".json") continue;
            Json file = Json::parse(std::ifstream(entry.path()));
            // A scene lists its objects; a template is one object.
            if (file.contains("objects"))
                for (const Json& o : file["objects"]) collectTypes(o, types);
            else
                collectTypes(file, types);
        }
    return types;
}

// A component registered but placed nowhere is one no player ever meets.
TEST_F(RegistryTest, EveryGameComponentIsUsedByAShippedSceneOrTemplate) {
    const std::set<std::string> placed = typesInShippedContent();
    ASSERT_FALSE(placed.empty());
    const std::set<std::string> unplacedOnPurpose = {
        // The city's map is the one the map controls open and pan (Minimap_set, by the minimap kit's drag
        // callback); the dashboard's own big map and its drag handler would pan that map a second time.
        "MoveMap",
        // The drive model gives each of its wheels one as the car starts.
        "WheelSkidmarks",
    };
    for (auto& type : Registry::instance().types()) {
        // Game components live in namespace game; the engine's are placed or not as each game needs.
        if (!type->create || std::string(type->cppType.name()).rfind("N4game", 0) != 0) continue;
        if (unplacedOnPurpose.count(type->name)) {
            EXPECT_FALSE(placed.count(type->name)) << type->name << " is placed now: take it off the list";
            continue;
        }
        EXPECT_TRUE(placed.count(type->name)) << type->name << " is used by no shipped scene or template";
    }
}

}  // namespace
