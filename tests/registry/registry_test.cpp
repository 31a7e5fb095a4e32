// Every registered component type, engine and game: fields survive a round trip through their written form,
// and every argument-free action runs on a fresh object without bringing the frame down.
#include <gtest/gtest.h>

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

}  // namespace
