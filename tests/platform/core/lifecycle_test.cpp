/*
 * Runs a test engine frame by frame and checks when component hooks fire, when objects wake and
 * die, how they are found, and how world poses follow a transform chain. Recorder components
 * append "id.hook" strings to one shared list, so the list's order is the call order across
 * objects. A typical test builds objects, runs a frame or two to get past waking, empties the
 * list, acts, runs more frames and compares the list with the exact sequence expected. Hooks run
 * inside engine calls, so a comparison means something only after the activation or frame that
 * triggers them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Outlives each test because it sits at namespace scope, so the fixture's SetUp has to empty it.
std::vector<std::string> calls;

struct Recorder : Component {
    std::string id;
    Ref<SceneObject> peer;  // another object of the same build, looked up in awake
    bool sawPeerInAwake = false;
    void awake() override {
        calls.push_back(id + ".awake");
        // An empty peer stops the test before it is dereferenced. The result is true only if the
        // peer already holds its Recorder when this awake runs, which is how a test sees that
        // building finished before waking began.
        sawPeerInAwake = peer && peer->getComponent<Recorder>() != nullptr;
    }
    void onEnable() override { calls.push_back(id + ".onEnable"); }
    void start() override { calls.push_back(id + ".start"); }
    void update() override { calls.push_back(id + ".update"); }
    void lateUpdate() override { calls.push_back(id + ".lateUpdate"); }
    void onDisable() override { calls.push_back(id + ".onDisable"); }
    void onDestroy() override { calls.push_back(id + ".onDestroy"); }
};

// Counts before it throws, so each attempted update is recorded even though the hook never returns
// normally.
struct Thrower : Component {
    int updates = 0;
    void update() override {
        ++updates;
        throw std::runtime_error("payout failed");
    }
};

class LifecycleTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        calls.clear();
    }
    // The id is set after addComponent returns, so a hook running inside that call would record an
    // empty id. The tests that compare awake entries therefore add the Recorder during an open
    // build or on an inactive object.
    Recorder& recorder(SceneObject& o, const std::string& id) {
        auto& r = o.addComponent<Recorder>();
        r.id = id;
        return r;
    }
};

TEST_F(LifecycleTest, StartRunsOnlyAfterTheWholeBuildIsAwake) {
    SceneObject* root;
    Recorder* first;
    {
        // The scope must close before activateTree below, which is why root and first are declared
        // outside the block.
        Engine::BuildScope build(engine());
        root = &engine().createObject("Root");
        first = &recorder(*root, "a");
        SceneObject& child = engine().createObject("Child", &root->transform());
        // Set while the build is open, hence before a.awake. Since a wakes before b, a true
        // sawPeerInAwake shows that b's component existed before b itself woke.
        first->peer = Ref<SceneObject>(&child);
        recorder(child, "b");
        EXPECT_TRUE(calls.empty()) << "nothing wakes while the build is open";
    }
    engine().activateTree(*root);
    EXPECT_TRUE(first->sawPeerInAwake);
    frames(1);
    // Waking goes object by object, parent first, with awake and onEnable paired. The later hooks
    // go phase by phase instead: every start comes before any update, and every update before any
    // lateUpdate.
    std::vector<std::string> expected{"a.awake", "a.onEnable", "b.awake",  "b.onEnable",   "a.start",
                                      "b.start", "a.update",   "b.update", "a.lateUpdate", "b.lateUpdate"};
    EXPECT_EQ(calls, expected);
}

TEST_F(LifecycleTest, InactiveObjectSleepsUntilFirstActivation) {
    SceneObject& o = engine().createObject("Sleeper", nullptr, false);
    recorder(o, "s");
    frames(2);
    EXPECT_TRUE(calls.empty());
    o.setActive(true);
    // No frame runs between setActive and this check, so awake and onEnable happen inside
    // setActive itself, while start waits for the next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"s.awake", "s.onEnable"}));
    calls.clear();
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"s.start", "s.update", "s.lateUpdate"}));
    calls.clear();
    o.setActive(false);
    frames(1);
    // Deactivating records onDisable alone: the object is not destroyed, and the frame that
    // follows adds no update.
    EXPECT_EQ(calls, (std::vector<std::string>{"s.onDisable"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildren) {
    SceneObject& parent = engine().createObject("P");
    SceneObject& child = engine().createObject("C", &parent.transform());
    recorder(child, "c");
    frames(1);
    calls.clear();
    parent.setActive(false);
    // The child's own flag stays true while its effective state turns false through the parent,
    // and it is the effective state that decides whether hooks run.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.onDisable"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredAndEmptiesRefs) {
    SceneObject& o = engine().createObject("Doomed");
    Recorder& r = recorder(o, "d");
    Ref<SceneObject> objRef(&o);
    Ref<Recorder> compRef(&r);
    frames(1);
    calls.clear();
    engine().destroy(o);
    // Refs are read between destroy and the next frame, when the object must still be reachable.
    EXPECT_TRUE(objRef) << "the object lives until the frame ends";
    frames(1);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    // The doomed component still gets its update and lateUpdate in its last frame, and only then
    // onDisable followed by onDestroy.
    EXPECT_EQ(calls, (std::vector<std::string>{"d.update", "d.lateUpdate", "d.onDisable", "d.onDestroy"}));
    EXPECT_EQ(engine().find("Doomed"), nullptr);
}

TEST_F(LifecycleTest, DestroyingATreeDisablesEveryComponentBeforeAnyIsDestroyed) {
    SceneObject& root = engine().createObject("Root");
    recorder(root, "a");
    recorder(root, "b");
    SceneObject& child = engine().createObject("Child", &root.transform());
    recorder(child, "c");
    frames(1);
    calls.clear();
    engine().destroy(root);
    frames(1);
    // Which hooks ran, in order, whoever they belong to.
    std::vector<std::string> hooks;
    // The last frame also records updates, so only the two teardown hooks are kept, with the id
    // cut off: "b.onDisable" becomes "onDisable". Order among the three components is thus left
    // open, while all three disables must precede the first destroy.
    for (const std::string& c : calls)
        if (c.ends_with(".onDisable") || c.ends_with(".onDestroy"))
            hooks.push_back(c.substr(c.find('.') + 1));
    EXPECT_EQ(hooks, (std::vector<std::string>{"onDisable", "onDisable", "onDisable", "onDestroy",
                                               "onDestroy", "onDestroy"}))
        << testing::PrintToString(calls);
}

TEST_F(LifecycleTest, DelayedDestructionWaitsForGameTime) {
    SceneObject& o = engine().createObject("Later");
    Ref<SceneObject> ref(&o);
    // The checks fall at 0.4 and 0.6 seconds of game time, a tenth either side of the delay, so
    // rounding to whole frames cannot change the outcome.
    engine().destroy(o, 0.5f);
    seconds(0.4f);
    EXPECT_TRUE(ref);
    seconds(0.2f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    SceneObject& bad = engine().createObject("Bank");
    auto& t = bad.addComponent<Thrower>();
    SceneObject& good = engine().createObject("After");
    recorder(good, "g");
    frames(2);
    // Two updates in two frames show that a throw does not switch the component off. The object
    // created after it is updated in both frames too, so the exception does not cut the pass
    // short.
    EXPECT_EQ(t.updates, 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "g.update"), 2);
    EXPECT_TRUE(engine().log().contains("payout failed"));
    EXPECT_TRUE(engine().log().contains("Bank"));
}

// The engine stops calling a hook a type leaves empty: the hooks it fills must keep running every frame, in
// creation order, for components made before and after the empty ones were found, and none after its end.
TEST_F(LifecycleTest, FilledHooksKeepRunningOnceEmptyOnesAreDropped) {
    // Fills just the two hooks Recorder leaves empty, so an object carrying both types has some
    // component skipped in each phase and another that must still be called.
    struct StepAndGui : Component {
        std::string id;
        void fixedUpdate() override { calls.push_back(id + ".fixedUpdate"); }
        void onGui() override { calls.push_back(id + ".onGui"); }
    };
    // Frames as long as the fixed step give one fixedUpdate per frame, which the expected lists
    // below rely on.
    const float oneStep = engine().time().fixedDeltaTime;
    SceneObject& first = engine().createObject("First");
    recorder(first, "a");
    first.addComponent<StepAndGui>().id = "a";
    // These frames pass before Second exists, so its components arrive after the engine has
    // already met the empty hooks of the same types.
    frames(3, oneStep);
    SceneObject& second = engine().createObject("Second");
    recorder(second, "b");
    second.addComponent<StepAndGui>().id = "b";
    frames(1, oneStep);
    calls.clear();
    frames(2, oneStep);
    const std::vector<std::string> frame = {"a.fixedUpdate", "b.fixedUpdate", "a.update", "b.update",
                                            "a.lateUpdate",  "b.lateUpdate",  "a.onGui",  "b.onGui"};
    std::vector<std::string> twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(calls, twice);
    engine().destroy(first);
    // This frame carries out the destruction and still records calls from a, so the list is
    // emptied again before the frame that is compared.
    frames(1, oneStep);
    calls.clear();
    frames(1, oneStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.fixedUpdate", "b.update", "b.lateUpdate", "b.onGui"}));
}

TEST_F(LifecycleTest, TheLogKeepsOnlyItsLatestLines) {
    Log log;
    for (size_t i = 0; i < Log::kKeptLines + 5; ++i) log.write(LogLevel::Info, "line " + std::to_string(i));
    EXPECT_EQ(log.lines().size(), Log::kKeptLines);
    EXPECT_EQ(log.lines().front(), "line 5");
    EXPECT_EQ(log.lines().back(), "line " + std::to_string(Log::kKeptLines + 4));
}

TEST_F(LifecycleTest, FindsByPathTagAndType) {
    SceneObject& root = engine().createObject("Canvas");
    SceneObject& phone = engine().createObject("Phone", &root.transform());
    SceneObject& button = engine().createObject("BuyCar0", &phone.transform());
    button.tag = "Player";
    recorder(button, "b");
    EXPECT_EQ(engine().find("Canvas/Phone/BuyCar0"), &button);
    // A bare name matches an object at depth, without the path leading to it.
    EXPECT_EQ(engine().find("BuyCar0"), &button);
    EXPECT_EQ(engine().findWithTag("Player"), &button);
    EXPECT_EQ(engine().findObjectOfType<Recorder>(), button.getComponent<Recorder>());
    EXPECT_EQ(root.getComponentInChildren<Recorder>(), button.getComponent<Recorder>());
    // The search starts at the object itself, so it returns the button's own Transform and not the
    // phone's.
    EXPECT_EQ(button.getComponentInParent<Transform>(), &button.transform());
    phone.setActive(false);
    // Deactivating Phone hides the button from a plain lookup although the button's own flag is
    // untouched; passing true includes inactive objects.
    EXPECT_EQ(engine().find("Canvas/Phone/BuyCar0"), nullptr);
    EXPECT_EQ(engine().find("Canvas/Phone/BuyCar0", true), &button);
}

TEST_F(LifecycleTest, TransformHierarchyKeepsOrChangesWorldPose) {
    SceneObject& parent = engine().createObject("P");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    SceneObject& child = engine().createObject("C");
    child.transform().setPosition({10, 0, 5});
    // With true the world pose is kept and the local one recomputed. The child is 5 along world +z
    // from the parent, and a parent yawed by 90 has its own -x pointing that way, so the local
    // position becomes (-5, 0, 0).
    child.transform().setParent(&parent.transform(), true);
    EXPECT_NEAR(child.transform().position().z, 5, 1e-4);
    EXPECT_NEAR(child.transform().localPosition.x, -5, 1e-4) << "yaw 90 turns +z toward +x";
    // With false the local position is kept, so without a parent the local x of -5 becomes the
    // world x.
    child.transform().setParent(nullptr, false);
    EXPECT_NEAR(child.transform().position().x, -5, 1e-4);
}

// The world pose is kept between reads: every way a chain can change must still show in the leaf's pose.
TEST_F(LifecycleTest, AWorldPoseFollowsEveryChangeUpItsChain) {
    SceneObject& root = engine().createObject("Root");
    SceneObject& mid = engine().createObject("Mid", &root.transform());
    SceneObject& leaf = engine().createObject("Leaf", &mid.transform());
    SceneObject& other = engine().createObject("Other");
    other.transform().localPosition = {0, 100, 0};
    leaf.transform().localPosition = {1, 0, 0};
    mid.transform().localPosition = {0, 0, 2};
    // The pose from the locals alone, composed afresh.
    auto expected = [](const Transform& t) {
        Mat4 m(1);
        for (const Transform* p = &t; p; p = p->parent())
            m = glm::translate(Mat4(1), p->localPosition) * glm::mat4_cast(p->localRotation) *
                glm::scale(Mat4(1), p->localScale) * m;
        return m;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // Changes build on one another, so their order matters. The leaf stands at (6, 0, 2) once the
    // root moves to x 5; turning the root by 90 then carries the offset (1, 0, 2) to (2, 0, -1),
    // giving (7, 0, -1).
    const Change changes[] = {
        {"root moves",
         [&] {
             root.transform().localPosition = {5, 0, 0};
         }},
        {"root turns",
         [&] {
             root.transform().setEulerAngles({0, 90, 0});
         }},
        {"middle scales",
         [&] {
             mid.transform().localScale = {2, 1, 3};
         }},
        {"middle turns", [&] { mid.transform().localRotation = euler(30, 0, 10); }},
        {"leaf moves", [&] { leaf.transform().localPosition.y = 4; }},
        {"middle moves under another root", [&] { mid.transform().setParent(&other.transform(), false); }},
        {"the other root moves", [&] { other.transform().localPosition.x = -7; }},
        {"leaf leaves its parent", [&] { leaf.transform().setParent(nullptr, false); }},
    };
    for (const Change& c : changes) {
        (void)leaf.transform().position();  // read before the change, so a stale pose would be kept
        c.apply();
        const Mat4 want = expected(leaf.transform());
        const Vec3 pos = leaf.transform().position();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(pos[i], want[3][i], 1e-4) << c.name;
        const Vec3 right = leaf.transform().transformVector({1, 0, 0});
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(right[i], want[0][i], 1e-4) << c.name;
        // The scale is multiplied back in because the matrix column includes it. This match needs
        // a chain without shear, which holds here because the only scaled object is the middle one
        // and the leaf below it is never turned.
        const Vec3 fwd = leaf.transform().forward() * leaf.transform().lossyScale().z;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(fwd[i], want[2][i], 1e-4) << c.name;
        const Transform::Pose pose = leaf.transform().worldPose();
        // Compared exactly, without a tolerance: the combined pose must equal what the separate
        // getters return.
        EXPECT_TRUE(pose.position == pos && pose.rotation == leaf.transform().rotation() &&
                    pose.scale == leaf.transform().lossyScale())
            << c.name;
    }
}

}  // namespace
