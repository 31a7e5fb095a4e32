/*
 * Checks that components can be filled, read and called by name through the type registry. Each
 * type's describe lists its fields and actions, the fixture registers the types under test names,
 * and the tests then look up a TypeInfo and load JSON through its field accessors. Bindings and
 * static fields go through the same named access.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Drive's value, 3, differs from its position in the list, so loading by name has to use the
// registered value.
enum class Mode { Walk = 0, Drive = 3 };

struct Target : Component {
    int hits = 0;
    void Hit(int n) { hits += n; }
    static void describe(TypeBuilder<Target>& t) {
        t.field("hits", &Target::hits).action("Hit", &Target::Hit);
    }
};

struct Sample : Component {
    int count = 3;
    float speed = 1.5f;
    std::string label = "x";
    Vec3 offset{1, 2, 3};
    Mode mode = Mode::Walk;
    LayerMask mask;
    std::vector<int> levels{1, 2};
    Ref<Target> target;
    Binding onClick;
    // Shared by all Samples and kept between tests, so it needs the reset hook registered in
    // SetUp.
    static int counter;
    static void describe(TypeBuilder<Sample>& t) {
        t.field("count", &Sample::count).field("speed", &Sample::speed).field("label", &Sample::label);
        t.field("offset", &Sample::offset).field("mode", &Sample::mode).field("mask", &Sample::mask);
        t.field("levels", &Sample::levels)
            .field("target", &Sample::target)
            .field("onClick", &Sample::onClick);
        t.staticField("counter", &Sample::counter);
    }
};
int Sample::counter = 0;

class ReflectionTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // These names are what lets the mode field be written as "Drive" and saved back as text.
        defineEnum<Mode>({{"Walk", 0}, {"Drive", 3}});
        Registry::instance().add<Target>("ReflTarget");
        Registry::instance().add<Sample>("ReflSample");
        Registry::instance().addResetHook([] { Sample::counter = 0; });
    }
};

TEST_F(ReflectionTest, FieldsLoadFromTheirWrittenForms) {
    auto& target = engine().createObject("T").addComponent<Target>();
    auto& s = engine().createObject("S").addComponent<Sample>();
    const TypeInfo* info = Registry::instance().find("ReflSample");
    ASSERT_NE(info, nullptr);
    ResolveContext ctx;
    Json written = {
        {"count", 7},
        {"speed", 2},
        {"label", "hi"},
        {"offset", {4, 5, 6}},
        {"mode", "Drive"},
        {"mask", {"Default", "Water"}},
        {"levels", {5}},
        {"target", ResolveContext::liveHandle(&target)},
        {"onClick", {{"target", ResolveContext::liveHandle(&target)}, {"action", "Hit"}, {"arg", 4}}}};
    // Each entry goes through the accessor registered under its key, which receives the object's
    // address and converts the JSON to the field's type; speed, for instance, is written as an
    // integer for a float.
    for (auto& [name, value] : written.items()) info->field(name)->access.load(&s, value, ctx);
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.label, "hi");
    EXPECT_EQ(s.offset, Vec3(4, 5, 6));
    EXPECT_EQ(s.mode, Mode::Drive);
    // The two layer names set bits 0 and 4, so the mask is 1 + 16 = 17.
    EXPECT_EQ(s.mask.value, (1u << 0) | (1u << 4));
    EXPECT_EQ(s.levels, std::vector<int>{5});
    EXPECT_EQ(s.target.get(), &target);
    // The loaded binding calls Hit with its stored argument 4, taking hits from 0 to 4.
    s.onClick.invoke();
    EXPECT_EQ(target.hits, 4);
    EXPECT_EQ(info->field("mode")->access.save(&s), Json("Drive"));
}

TEST_F(ReflectionTest, BadValuesAreRefusedWithTheProblem) {
    auto& s = engine().createObject("S").addComponent<Sample>();
    const TypeInfo* info = Registry::instance().find("ReflSample");
    ResolveContext ctx;
    // One kind of mistake per entry: text for a number, an unknown enum name, two components for a
    // three-part vector, and an unknown layer.
    for (auto [field, value] : std::vector<std::pair<std::string, Json>>{
             {"count", "many"}, {"mode", "Fly"}, {"offset", {1, 2}}, {"mask", {"NoSuchLayer"}}}) {
        EXPECT_THROW(info->field(field)->access.load(&s, value, ctx), FieldError) << field;
    }
}

TEST_F(ReflectionTest, StaticsResetBetweenRuns) {
    Sample::counter = 9;
    const StaticFieldInfo* st = findStatic("ReflSample", "counter");
    ASSERT_NE(st, nullptr);
    // A static belongs to no object, so its accessor is given null.
    EXPECT_EQ(st->access.save(nullptr), Json(9));
    // Runs the hook from SetUp, which puts the counter back from 9 to 0.
    Registry::instance().resetStatics();
    EXPECT_EQ(Sample::counter, 0);
    EXPECT_NE(findStatic("Time", "timeScale"), nullptr);
}

TEST_F(ReflectionTest, SetActiveIsBindableOnEveryObject) {
    SceneObject& panel = engine().createObject("Panel");
    Binding b;
    b.object = Ref<SceneObject>(&panel);
    b.action = "SetActive";
    b.arg = false;
    b.invoke();
    EXPECT_FALSE(panel.activeSelf());
    Json on = true;
    // The value passed in takes the place of the stored false for this call, so the panel becomes
    // active again.
    b.invoke(&on);
    EXPECT_TRUE(panel.activeSelf());
}

}  // namespace
