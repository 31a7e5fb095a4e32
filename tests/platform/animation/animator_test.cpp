/*
 * Drives Animator components with parameters and stepped frames, then checks the states, progress,
 * root motion and bones they report. Many tests use the walker controller from the regular
 * content; where other rules are needed, writeController puts a JSON file into a temporary content
 * root that the fixture adds. Feet is a component registered for these tests that receives
 * footstep actions and can take over root motion. Parameter changes act on the states once frames
 * run, so tests set, step and then look, whereas play and setController show their new state at
 * once.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/animation/animator.h"
#include "platform/animation/register_animation.h"
#include "platform/core/content.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Length of one stepped frame; it also turns speeds per second into distances per frame.
constexpr float kDt = 1.0f / 60.0f;

// Counts the walker's footstep events and, when asked, takes root motion itself.
struct Feet : Component {
    int steps = 0;
    // While false the callback does nothing and the transform moves by itself. When true the
    // deltas add up in taken and the transform stays where it is.
    bool handleRootMotion = false;
    Vec3 taken{0};
    // Events name their action as text, so the method has to be registered under the string they
    // use.
    static void describe(TypeBuilder<Feet>& b) { b.action("FootStep", &Feet::FootStep); }
    void FootStep() { ++steps; }
    void onAnimatorMove() override {
        if (handleRootMotion) taken += getComponent<Animator>()->deltaPosition();
    }
};

class AnimatorTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerAnimationTypes();
        Registry::instance().add<Feet>("AnimatorTestFeet");
        // Added beside the regular root, so that both the walker and files written by a test can
        // be found.
        content().addRoot(extra_.path());
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Puts the regular root back, since the temporary directory goes away with this fixture
        // and later tests must not search it.
        content().setRoots({MARROWVALE_CONTENT_DIR});
    }
    // The file name becomes the asset name: "modes" is loaded as "anim:modes". The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the cache
    // is cleared. Clearing matters when a name is written again with new text.
    void writeController(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(extra_.path() / "animation");
        std::ofstream(extra_.path() / "animation" / (name + ".json")) << text;
        Assets::instance().clearCache();
    }
    // The engine owns the object; out hands it to tests that also need its transform or more
    // components.
    Animator& walker(SceneObject** out = nullptr) {
        SceneObject& o = engine().createObject("Walker");
        auto& a = o.addComponent<Animator>();
        a.setController("anim:walker");
        if (out) *out = &o;
        return a;
    }
    testing_support::TempDir extra_;
};

TEST_F(AnimatorTest, WalkerFollowsForwardAndJumpFromAnyState) {
    Animator& a = walker();
    frames(1);
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_EQ(a.currentStateTag(), "Grounded");

    a.setFloat("Forward", 1);
    frames(1);
    // During the 0.2 s fade the state being left is still the current one.
    EXPECT_TRUE(a.isInTransition());
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_EQ(a.nextStateName(), "Walk");
    // Together with the frame above this outlasts the 0.2 s fade.
    seconds(0.25f);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_EQ(a.currentStateName(), "Walk");

    // Jump needs both its trigger and OnGround; the trigger waits until a transition takes it.
    a.setBool("OnGround", false);
    a.setTrigger("Jump");
    // Five frames off the ground must neither start the jump nor use up the trigger, which is then
    // taken without being set again.
    frames(5);
    EXPECT_EQ(a.currentStateName(), "Walk");
    a.setBool("OnGround", true);
    seconds(0.2f);
    EXPECT_EQ(a.currentStateName(), "Jump");
    EXPECT_EQ(a.currentStateTag(), "Airborne");
    // Taken: the any-state transition does not fire again.
    seconds(0.5f);
    EXPECT_EQ(a.currentStateName(), "Jump");
    // Back to Idle at its exit time (0.8 s state + 0.1 s fade), then to Walk as Forward is still 1.
    seconds(0.5f);
    // Only leaving Jump is checked, because Idle may already be fading to Walk by now.
    EXPECT_NE(a.currentStateName(), "Jump");
}

TEST_F(AnimatorTest, ConditionModesExitTimeAndTypeMismatches) {
    // A to B tests equality; B to C needs both of its conditions; C to D needs a trigger and half
    // of the state's time; D plays once for 0.5 s and leaves at its end without a condition.
    writeController("modes", R"({
      "parameters": [{"name": "fit", "type": "int"}, {"name": "Box", "type": "bool"}, {"name": "Go", "type": "trigger"}],
      "layers": [{"states": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D", "length": 0.5, "loop": false}],
        "transitions": [
          {"from": "A", "to": "B", "conditions": [{"parameter": "fit", "mode": "equals", "value": 2}]},
          {"from": "B", "to": "C", "conditions": [{"parameter": "fit", "mode": "notEqual", "value": 2},
                                                 {"parameter": "Box", "mode": "ifNot"}]},
          {"from": "C", "to": "D", "conditions": [{"parameter": "Go"}], "exitTime": 0.5},
          {"from": "D", "to": "A", "exitTime": 1.0}]}]})");
    SceneObject& o = engine().createObject("M");
    auto& a = o.addComponent<Animator>();
    a.setController("anim:modes");
    a.setInteger("fit", 1);
    frames(2);
    EXPECT_EQ(a.currentStateName(), "A");
    a.setInteger("fit", 2);
    frames(1);
    EXPECT_EQ(a.currentStateName(), "B");
    // With fit at 0 the notEqual condition holds, so Box alone keeps B from leaving.
    a.setBool("Box", true);
    a.setInteger("fit", 0);
    frames(2);
    EXPECT_EQ(a.currentStateName(), "B");
    a.setBool("Box", false);
    frames(1);
    EXPECT_EQ(a.currentStateName(), "C");
    a.setTrigger("Go");
    seconds(0.3f);  // exit time 0.5 of a 1 s state not reached yet
    EXPECT_EQ(a.currentStateName(), "C");
    // 0.6 s in total passes C's exit point at 0.5 s, and the trigger set earlier is still waiting
    // there.
    seconds(0.3f);
    EXPECT_EQ(a.currentStateName(), "D");
    // D began about 0.1 s ago and lasts 0.5 s, so it ends within this wait. A then stays, as fit
    // is 0 and not 2.
    seconds(0.55f);
    EXPECT_EQ(a.currentStateName(), "A");

    // A bool set as a trigger, or an unknown name, is warned about once and changes nothing.
    a.setTrigger("Box");
    a.setTrigger("Box");
    a.setFloat("Nope", 3);
    EXPECT_FALSE(a.getBool("Box"));
    // Two calls on Box leave a single log entry.
    EXPECT_EQ(engine().log().count("has another type"), 1);
    EXPECT_EQ(engine().log().count("no parameter \"Nope\""), 1);
}

TEST_F(AnimatorTest, DampedFloatMovesLikeTheSharedSpring) {
    Animator& a = walker();
    float reference = 0, velocity = 0;
    for (int i = 0; i < 6; ++i) {
        a.setFloat("Forward", 1, 0.1f, kDt);
        // The same spring runs alongside with its own velocity. The values match from call to call
        // only if the animator also keeps the parameter's velocity between calls.
        reference = smoothDamp(reference, 1, velocity, 0.1f, kDt);
        EXPECT_FLOAT_EQ(a.getFloat("Forward"), reference);
    }
    EXPECT_GT(a.getFloat("Forward"), 0.2f);
    EXPECT_LT(a.getFloat("Forward"), 0.9f);
    // Two more seconds are twenty times the damping time, enough to arrive; the limit of 1 below
    // rules out overshoot.
    for (int i = 0; i < 120; ++i) a.setFloat("Forward", 1, 0.1f, kDt);
    EXPECT_NEAR(a.getFloat("Forward"), 1, 1e-3);
    EXPECT_LE(a.getFloat("Forward"), 1.0f);
    // No damping time sets at once; a zero frame time leaves the value alone.
    a.setFloat("Forward", 0.3f, 0.1f, 0);
    EXPECT_NEAR(a.getFloat("Forward"), 1, 1e-3);
    a.setFloat("Forward", 0.3f, 0, kDt);
    EXPECT_FLOAT_EQ(a.getFloat("Forward"), 0.3f);
}

TEST_F(AnimatorTest, NormalisedTimeCountsPassesAndFollowsSpeedAndTimeScale) {
    Animator& a = walker();
    frames(60);  // Idle lasts 2 s
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 0.01f);
    // 180 frames are 3 s, or one and a half passes of 2 s: the whole part counts finished passes
    // and the fraction is the progress in the current one.
    frames(120);
    EXPECT_NEAR(a.normalizedTime(), 1.5f, 0.01f);
    a.play("Idle");
    EXPECT_FLOAT_EQ(a.normalizedTime(), 0);
    a.speed = 2;
    // Half a second at double speed plays 1 s of the 2 s state.
    frames(30);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 0.01f);
    // With time stopped, frames still run but progress must not change.
    engine().time().timeScale = 0;
    frames(30);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 0.01f);
    engine().time().timeScale = 1;
    a.speed = 1;
    // A state that does not loop keeps counting past its end, so "progress reached 1" reads plainly.
    a.play("Jump", 0, 0.5f);
    EXPECT_FLOAT_EQ(a.normalizedTime(), 0.5f);
    a.setBool("OnGround", false);
    // 12 frames are 0.2 s, a quarter of Jump's 0.8 s, so 0.5 becomes 0.75.
    frames(12);
    EXPECT_NEAR(a.normalizedTime(), 0.75f, 0.01f);
}

TEST_F(AnimatorTest, RootMotionMovesTheTransformUnlessAHandlerTakesIt) {
    SceneObject* o;
    Animator& a = walker(&o);
    auto& feet = o->addComponent<Feet>();
    // The turn shows that root motion follows the object's own forward direction: travel must
    // appear on x and not on z.
    o->transform().setEulerAngles({0, 90, 0});  // facing +x
    a.setFloat("Forward", 0.5f);
    a.play("Walk");
    frames(54);
    Vec3 p = o->transform().position();
    EXPECT_NEAR(p.x, 0.72f, 0.01f);  // 1.6 m/s scaled by Forward 0.5, for 0.9 s
    EXPECT_NEAR(p.z, 0, 1e-3);
    EXPECT_EQ(feet.steps, 2);  // at 0 and 0.5 of the one pass
    EXPECT_NEAR(a.velocity().x, 0.8f, 1e-4);

    feet.handleRootMotion = true;
    // Half a second at 0.8 m/s is 0.4 m, which goes to the handler while the transform keeps its
    // place.
    frames(30);
    EXPECT_NEAR(o->transform().position().x, p.x, 1e-5);
    EXPECT_NEAR(feet.taken.x, 0.4f, 0.01f);

    feet.handleRootMotion = false;
    a.applyRootMotion = false;
    frames(30);
    EXPECT_NEAR(o->transform().position().x, p.x, 1e-5);
    // Switching root motion off stops the movement but not the reporting: one frame still yields
    // 0.8 / 60, about 0.013 m.
    EXPECT_NEAR(a.deltaPosition().x, 0.8f * kDt, 1e-5);
}

TEST_F(AnimatorTest, SwapReenableAndActionsStartAfresh) {
    // The default state is listed second, so starting in Ride shows that "default" counts and not
    // the order.
    writeController("other", R"({"parameters": [{"name": "Speed", "type": "float", "default": 4}],
                                 "layers": [{"default": "Ride", "states": [{"name": "Stand"}, {"name": "Ride"}]}]})");
    SceneObject* o;
    Animator& a = walker(&o);
    a.setFloat("Forward", 1);
    seconds(0.5f);
    ASSERT_EQ(a.currentStateName(), "Walk");

    // Switching the object off and on returns both the state and the parameters to their defaults.
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_FLOAT_EQ(a.getFloat("Forward"), 0);

    a.setController("anim:other");
    EXPECT_EQ(a.currentStateName(), "Ride");
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 4);
    // The swap replaces the whole parameter set, so the walker's names are gone.
    EXPECT_FALSE(a.hasParameter("Forward"));
    ASSERT_TRUE(invokeAction(a, "Play", "Stand", ResolveContext()));
    EXPECT_EQ(a.currentStateName(), "Stand");
    // The field names the asset it holds, so scenes and scripts can swap it too.
    const FieldInfo* f = a.type()->field("controller");
    // Has to be an ASSERT, because the pointer is dereferenced right after.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->access.save(&a), "anim:other");
    f->access.load(&a, "anim:walker", ResolveContext());
    EXPECT_EQ(a.currentStateName(), "Idle");
    // Loading the "state" field plays the named state, and saving it returns the current one.
    a.type()->field("state")->access.load(&a, "Walk", ResolveContext());
    EXPECT_EQ(a.currentStateName(), "Walk");
    EXPECT_EQ(a.type()->field("state")->access.save(&a), "Walk");
}

TEST_F(AnimatorTest, HumanBonesByFileOrName) {
    SceneObject* o;
    Animator& a = walker(&o);
    // Returns the new object so that calls can be nested into a chain of parents.
    auto child = [&](SceneObject& parent, const char* name) -> SceneObject& {
        return engine().createObject(name, &parent.transform());
    };
    SceneObject& body = child(*o, "Body");
    SceneObject& handL = child(child(body, "Arm_L"), "Hand_L");
    SceneObject& handR = child(child(body, "Arm_R"), "Hand_R");
    // A child below the hand, so the search has to return the hand itself; the child count of 1
    // confirms it.
    child(handL, "Palm_L");
    SceneObject& head = child(body, "head");
    // Hips must be found under the name Pelvis, just as the head is found in lower case.
    SceneObject& hips = child(body, "Pelvis");
    EXPECT_EQ(a.boneTransform(HumanBone::LeftHand), &handL.transform());
    EXPECT_EQ(a.boneTransform(HumanBone::RightHand), &handR.transform());
    EXPECT_EQ(a.boneTransform(HumanBone::LeftHand)->childCount(), 1);
    EXPECT_EQ(a.boneTransform(HumanBone::Head), &head.transform());
    EXPECT_EQ(a.boneTransform(HumanBone::Hips), &hips.transform());
    // No object here resembles a foot, and a bone that is not found gives null.
    EXPECT_EQ(a.boneTransform(HumanBone::LeftFoot), nullptr);
}

TEST_F(AnimatorTest, BadFilesNameTheFileAndThePath) {
    struct Case {
        const char* text;
        const char* where;
    };
    // The second text is the JSON path of the fault, with array positions from 0, which the
    // message must contain. The key "lenght" has to stay misspelt, as it is the unknown key of its
    // row. The last row is cut-off JSON with no path to report, so only the file name is asked
    // for.
    const Case cases[] = {
        {R"({"layers": []})", "/layers: a state machine needs at least one layer"},
        {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "/layers/0/states/0/length"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "exitTime": 1}]}]})",
         "/layers/0/transitions/0/to: no state named \"Z\""},
        {R"({"parameters": [{"name": "p", "type": "bool"}], "layers": [{"states": [{"name": "A"}],
            "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "p", "mode": "greater", "value": 1}]}]}]})",
         "/layers/0/transitions/0/conditions/0/mode"},
        {R"({"parameters": [{"name": "p", "type": "vector"}], "layers": [{"states": [{"name": "A"}]}]})",
         "/parameters/0/type"},
        {R"({"layers": [{"states": [{"name": "A", "lenght": 2}]}]})",
         "/layers/0/states/0/lenght: unknown key"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "/layers/0/transitions/0: a transition needs conditions or an exit time"},
        {R"({"layers": [)", "bad.json"},
    };
    for (const Case& c : cases) {
        // The rows all reuse one asset name and depend on writeController dropping the cache.
        writeController("bad", c.text);
        try {
            AssetRef<AnimatorController>::load("anim:bad");
            // Reached only when the load succeeds; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const AssetError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
            EXPECT_NE(m.find(c.where), std::string::npos) << m;
        }
    }
    // A file that does not exist is reported with the same exception type as a malformed one.
    EXPECT_THROW(AssetRef<AnimatorController>::load("anim:missing"), AssetError);
}

}  // namespace
