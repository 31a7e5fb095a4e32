/*
 * Exercises loading, replacing, adding and unloading scenes, along with templates and cloning, by
 * writing small JSON files into a temporary content root and loading them through the scene
 * manager. A probe component records what it was given and when it woke, and the tests compare
 * that with the live objects. Immediate loads can be checked straight away, while queued loads and
 * unloads need frames to run first. The recurring concern is where references point: to objects
 * later in a file, inside a template's own copy, or outside a cloned tree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/core/content.h"
#include "platform/scene/scene_manager.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Carries one plain value, a reference to an object and a reference to a component, so a single
// type covers the kinds of field that the tests load and copy.
struct Probe : Component {
    int money = 0;
    Ref<SceneObject> friendObject;
    Ref<Probe> friendProbe;
    // Set in awake() from the state of friendProbe at that moment, so it tells whether references
    // were already resolved when the component woke.
    bool friendSeenInAwake = false;
    // Counts wake-ups; a value of 1 after a scene change shows that the object was carried over
    // rather than built again.
    int awakes = 0;
    void awake() override {
        ++awakes;
        friendSeenInAwake = static_cast<bool>(friendProbe);
    }
    void keep() { object().keepAcrossLoads(); }
    // The names given here are the keys that scene files may use. The wake-up counter and flag are
    // left out, so a file cannot set them.
    static void describe(TypeBuilder<Probe>& t) {
        t.field("money", &Probe::money).field("friendObject", &Probe::friendObject);
        t.field("friendProbe", &Probe::friendProbe).action("Keep", &Probe::keep);
    }
};

// A derived component, for references declared with the base type.
struct LockedProbe : Probe {};

class SceneTest : public testing_support::EngineTest {
  protected:
    // LockedProbe is registered with Probe named as its base, which lets a reference declared as
    // Probe accept it. The temporary folder joins the content roots before any test loads a scene.
    void SetUp() override {
        EngineTest::SetUp();
        Registry::instance().add<Probe>("Probe");
        Registry::instance().add<LockedProbe, Probe>("LockedProbe");
        content().addRoot(overlay.path());
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a load can read it.
    void write(const std::string& relative, const std::string& text) {
        auto p = overlay.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Wraps the object list in the scene envelope without checking it, which lets the test of
    // faulty files pass in broken JSON.
    void scene(const std::string& name, const std::string& objects) {
        write("scenes/" + name + ".scene.json",
              R"({"format": "marrowvale-scene/1", "name": ")" + name + R"(", "objects": [)" + objects + "]}");
    }
    SceneManager& scenes() { return SceneManager::of(engine()); }
    testing_support::TempDir overlay;
};

TEST_F(SceneTest, LoadsObjectsWithReferencesResolvedBeforeAwake) {
    // The bank refers to a player that comes later in the file, so the objects must all exist
    // before references are resolved. The forms differ: "#player:Probe" names the component type,
    // "#bank/Vault" walks to a child by name, and "#bank" alone leaves the type to the field.
    scene("Town", R"(
        {"id": "bank", "name": "Bank", "tag": "Target", "layer": "Water", "position": [1, 2, 3],
         "components": [{"type": "Probe", "money": 1500, "friendProbe": "#player:Probe"}],
         "children": [{"name": "Vault", "active": false}]},
        {"id": "player", "name": "Player", "rotation": [0, 90, 0],
         "components": [{"type": "Probe", "friendObject": "#bank/Vault", "friendProbe": "#bank"}]})");
    scenes().loadNow("Town");
    SceneObject* bank = engine().find("Bank");
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->tag, "Target");
    EXPECT_EQ(bank->layer(), 4);
    EXPECT_EQ(bank->transform().position(), Vec3(1, 2, 3));
    auto* probe = bank->getComponent<Probe>();
    EXPECT_EQ(probe->money, 1500);
    EXPECT_TRUE(probe->friendSeenInAwake);
    auto* player = engine().find("Player")->getComponent<Probe>();
    // The vault is inactive, so the lookup has to ask for inactive objects as well.
    EXPECT_EQ(player->friendObject.get(), engine().find("Bank/Vault", true));
    EXPECT_EQ(player->friendProbe.get(), probe);
    EXPECT_EQ(scenes().activeSceneName(), "Town");
}

TEST_F(SceneTest, AReferenceToABaseTypeFindsADerivedComponent) {
    // One reference leaves the type to the field, which is declared with the base, and the other
    // names the derived type; both must reach the same component.
    scene("Town", R"(
        {"id": "safe", "name": "Safe", "components": [{"type": "LockedProbe"}]},
        {"name": "Plain", "components": [{"type": "Probe", "friendProbe": "#safe"}]},
        {"name": "Named", "components": [{"type": "Probe", "friendProbe": "#safe:LockedProbe"}]})");
    scenes().loadNow("Town");
    Component* safe = engine().find("Safe")->getComponent<LockedProbe>();
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(engine().find("Plain")->getComponent<Probe>()->friendProbe.get(), safe);
    EXPECT_EQ(engine().find("Named")->getComponent<Probe>()->friendProbe.get(), safe);
}

// Each case pairs an object list with pieces of text that must all appear in the error: where the
// fault is, such as a path into the JSON, and what is wrong.
TEST_F(SceneTest, FaultyFilesAreRefusedWholeNamingWhereAndWhat) {
    struct Case {
        std::string objects;
        std::vector<std::string> mentions;
    };
    // A hundred thousand nested arrays, far past the limit of 128, must end in an ordinary error
    // rather than exhaust the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The numeric cases sit outside their field's type: 2147483648 is one more than a 32-bit int
    // holds, and 1e39 is beyond the largest float, about 3.4e38.
    std::vector<Case> cases = {
        {R"({"name": "A"}, {"name": "Player", "components": [{"type": "Sav"}]})",
         {"Broken.scene.json", "/objects/1/components/0", "Player", "unknown component type \"Sav\""}},
        {R"({"name": "Player", "components": [{"type": "Probe", "mony": 1}]})",
         {"/objects/0/components/0/mony", "Player", "Probe", "no field \"mony\""}},
        {R"({"name": "Player", "components": [{"type": "Probe", "money": "lots"}]})",
         {"/objects/0/components/0/money", "Player", "expected"}},
        {R"({"name": "A", "components": [{"type": "Probe", "friendProbe": "#nobody"}]})", {"nobody"}},
        {R"({"name": "A", "layer": "NoSuchLayer"})", {"/objects/0/layer", "unknown layer"}},
        {R"({"name": "A", "template": "Nothing/Here"})", {"Nothing/Here"}},
        {R"({"name": "A"}, )", {"Broken.scene.json", "not valid JSON"}},
        {R"({"name": "A", "components": [{"type": "Probe", "money": 1e20}]})",
         {"/objects/0/components/0/money", "1e+20 is out of range"}},
        {R"({"name": "A", "components": [{"type": "Probe", "money": 2147483648}]})",
         {"/objects/0/components/0/money", "out of range (-2147483648 to 2147483647)"}},
        {R"({"name": "A", "position": [0, 1e39, 0]})", {"/objects/0/position", "out of range"}},
        {R"({"name": "A", "components": [{"type": "Probe", "money": )" + deep + "}]}",
         {"Broken.scene.json", "/objects/0/components/0/money/0/0/", "nested deeper than 128 levels"}},
    };
    // Five levels of templates, each copying the next ten times: 111,111 objects from a few hundred bytes.
    for (int level = 0; level < 5; ++level) {
        // The last level holds plain leaves, which ends the chain. The levels add 10, 100, 1000,
        // 10000 and 100000 objects, and the root makes 111,111, just over the limit of 100000.
        std::string child = level == 4 ? R"({"name": "Leaf"})"
                                       : R"({"template": "Fan/L)" + std::to_string(level + 1) + R"("})";
        std::string children;
        for (int i = 0; i < 10; ++i) children += (i ? ", " : "") + child;
        write("resources/Fan/L" + std::to_string(level) + ".json", R"({"children": [)" + children + "]}");
    }
    cases.push_back(
        {R"({"name": "A", "template": "Fan/L0"})", {"Fan/L", "expands to more than 100000 objects"}});
    for (auto& c : cases) {
        scene("Broken", c.objects);
        size_t before = engine().objectCount();
        try {
            // An additive load leaves the existing objects alone, so the count before and after
            // can be compared directly.
            scenes().loadNow("Broken", LoadMode::Additive);
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.objects;
        } catch (const SceneError& e) {
            for (auto& m : c.mentions)
                EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what();
        }
        EXPECT_EQ(engine().objectCount(), before) << "nothing half-built stays: " << c.objects;
        EXPECT_FALSE(scenes().isLoaded("Broken"));
    }
}

TEST_F(SceneTest, SingleLoadReplacesScenesNextFrameButKeepsKeptObjects) {
    scene("Menu", R"({"name": "Store", "components": [{"type": "Probe"}]}, {"name": "Title"})");
    scene("City", R"({"name": "Street"})");
    scenes().loadNow("Menu");
    engine().find("Store")->getComponent<Probe>()->keep();
    // This queues the load instead of doing it, so the old scene can still be searched until a
    // frame runs.
    scenes().loadScene("City");
    EXPECT_NE(engine().find("Title"), nullptr) << "a load takes effect at the start of the next frame";
    frames(1);
    EXPECT_EQ(engine().find("Title"), nullptr);
    EXPECT_NE(engine().find("Street"), nullptr);
    ASSERT_NE(engine().find("Store"), nullptr);
    EXPECT_EQ(engine().find("Store")->getComponent<Probe>()->awakes, 1);
    EXPECT_EQ(scenes().activeSceneName(), "City");
}

// What the game spawns while a scene runs belongs to that scene and goes with it, scene after scene.
TEST_F(SceneTest, CopiesMadeWhileAPlayRunsLeaveWithItsScene) {
    scene("Street", R"({"name": "Lamp"})");
    scene("Home", R"({"name": "Sofa"})");
    // Street comes round twice, so copies are checked when moving to a different scene and when
    // returning to one loaded before. A pass looks for the copy left by the pass before it, then
    // makes its own.
    for (const char* name : {"Street", "Home", "Street"}) {
        SCOPED_TRACE(name);
        scenes().loadNow(name);
        frames(1);
        EXPECT_EQ(engine().find("Copy"), nullptr) << "a copy from the scene before outlived it";
        // The source is the first root of the active scene, and the fixed name lets the next pass
        // search for the copy.
        clone(*engine().roots(engine().activeScene()).front(), Vec3(0), kIdentity).name = "Copy";
    }
}

TEST_F(SceneTest, AdditiveLoadArrivesOnTheGameThreadAndUnloadsAlone) {
    scene("City", R"({"name": "Street"})");
    scene("Shop", R"({"name": "Counter"})");
    scenes().loadNow("City");
    auto op = scenes().loadSceneAsync("Shop", LoadMode::Additive);
    // The load finishes in the background but arrives through a frame, so the loop keeps running
    // frames. The 1 ms pauses give it at least about five seconds before the test gives up.
    for (int i = 0; i < 5000 && !op->isDone(); ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->error().empty()) << op->error();
    EXPECT_NE(engine().find("Counter"), nullptr);
    // Adding a scene does not make it the active one.
    EXPECT_EQ(scenes().activeSceneName(), "City");
    // Like a queued load, the unload shows after the next frame, and it takes the shop's objects
    // without touching the city's.
    scenes().unloadSceneAsync("Shop");
    frames(1);
    EXPECT_EQ(engine().find("Counter"), nullptr);
    EXPECT_NE(engine().find("Street"), nullptr);
}

TEST_F(SceneTest, TemplatesOverrideAndKeepTheirOwnIds) {
    // The template's root and wheel refer to each other by ids that are local to the template; two
    // copies in one scene will therefore carry the same ids.
    write("resources/Car/Test.json", R"({"id": "root", "name": "Car", "tag": "Vehicle",
        "components": [{"type": "Probe", "money": 5, "friendObject": "#wheel"}],
        "children": [{"id": "wheel", "name": "Wheel", "components": [{"type": "Probe", "friendObject": "#root"}]}]})");
    // Car a overrides the name, position and money, car b the name alone. The owner reaches into b
    // with the scene's id followed by the child's name.
    scene("Lot", R"({"id": "a", "template": "Car/Test", "name": "CarA", "position": [10, 0, 0],
                     "components": [{"type": "Probe", "money": 7}]},
                    {"id": "b", "template": "Car/Test", "name": "CarB"},
                    {"name": "Owner", "components": [{"type": "Probe", "friendObject": "#b/Wheel"}]})");
    scenes().loadNow("Lot");
    SceneObject* a = engine().find("CarA");
    SceneObject* b = engine().find("CarB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag, "Vehicle");
    EXPECT_EQ(a->getComponents<Probe>().size(), 1u) << "a template's component is overridden, not doubled";
    EXPECT_EQ(a->getComponent<Probe>()->money, 7);
    EXPECT_EQ(b->getComponent<Probe>()->money, 5);
    // Both cars hold "#wheel", and each must find the wheel in its own copy, not the first one in
    // the scene.
    EXPECT_EQ(a->getComponent<Probe>()->friendObject.get(), engine().find("CarA/Wheel"));
    EXPECT_EQ(b->getComponent<Probe>()->friendObject.get(), engine().find("CarB/Wheel"));
    EXPECT_EQ(engine().find("Owner")->getComponent<Probe>()->friendObject.get(), engine().find("CarB/Wheel"));
    // Inside its template the root answers to its own id, whatever the scene calls it.
    EXPECT_EQ(engine().find("CarA/Wheel")->getComponent<Probe>()->friendObject.get(), a);
    EXPECT_EQ(engine().find("CarB/Wheel")->getComponent<Probe>()->friendObject.get(), b);

    // A template can also be spawned without a scene file, and its inner references must resolve
    // in the same way.
    SceneObject& spawned = instantiate("Car/Test", {0, 0, 50}, euler({0, 90, 0}));
    EXPECT_EQ(spawned.transform().position(), Vec3(0, 0, 50));
    EXPECT_EQ(spawned.getComponent<Probe>()->friendObject.get(), &spawned.transform().child(0)->object());
}

TEST_F(SceneTest, CloneCopiesFieldsAndPointsInsideRefsAtTheCopy) {
    SceneObject& outside = engine().createObject("Outside");
    SceneObject& car = engine().createObject("Car");
    SceneObject& wheel = engine().createObject("Wheel", &car.transform());
    auto& p = car.addComponent<Probe>();
    p.money = 42;
    // This reference points inside the tree being cloned and the next one outside it. The first
    // must move to the copy's own wheel, while the second must keep its target.
    p.friendObject = Ref<SceneObject>(&wheel);
    p.friendProbe = Ref<Probe>(&outside.addComponent<Probe>());
    // The quaternion takes w first, so this is the identity rotation.
    SceneObject& copy = clone(car, {5, 0, 0}, Quat(1, 0, 0, 0));
    auto* cp = copy.getComponent<Probe>();
    EXPECT_EQ(cp->money, 42);
    EXPECT_EQ(cp->friendObject.get(), &copy.transform().child(0)->object());
    EXPECT_EQ(cp->friendProbe.get(), outside.getComponent<Probe>());
    EXPECT_EQ(copy.transform().position(), Vec3(5, 0, 0));
}

}  // namespace
