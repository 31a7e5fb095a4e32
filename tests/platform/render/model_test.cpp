// Models from glTF files: nodes become objects, clips pose bones, cross-fades and blend trees mix clips, root
// motion comes from the clip, and broken files leave a stand-in with the reason in the log.
#include <gmock/gmock.h>

#include <fstream>

#include "platform/animation/animator.h"
#include "platform/animation/register_animation.h"
#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/render/model.h"
#include "platform/render/register_render.h"
#include "platform/scene/scene_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/gltf_fixture.h"

using namespace platform;

namespace {

// The fixture gives each test a temporary content root holding the arm model. write() and
// controller() put more files under that root, arm() builds an object from the model, and frames()
// then lets the animator pose its bones. A file has to be written before the test sets the key
// that reads it, since loaded assets are cached.
class ModelTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerRenderTypes();
        registerAnimationTypes();
        content().addRoot(extra_.path());
        testing_support::writeArmModel(extra_.path());
        Assets::instance().clearCache();
    }
    // The content roots and the asset cache outlive a test, so both are put back; otherwise the
    // next test could still find this one's files. extra_ is a member and so lasts until after
    // TearDown.
    void TearDown() override {
        EngineTest::TearDown();
        content().setRoots({MARROWVALE_CONTENT_DIR});
        Assets::instance().clearCache();
    }
    // Creates missing folders, replaces any file of that name and empties the asset cache, so the
    // next load reads the new text instead of an asset made from the old one.
    void write(const std::string& relative, const std::string& text) {
        const auto file = extra_.path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        Assets::instance().clearCache();
    }
    // A state machine of one layer whose states are written by the test.
    void controller(const std::string& states, const std::string& parameters = "[]") {
        // The tests load this file under the key "anim:arm".
        write("animation/arm.json",
              R"({"parameters": )" + parameters + R"(, "layers": [{"states": )" + states + "}]}");
    }
    SceneObject& arm() {
        SceneObject& o = engine().createObject("Arm");
        o.addComponent<Model>().setModel("model:Test/Arm");
        return o;
    }
    // Dereferences the found node without a check, so the model must have loaded and built its
    // nodes.
    Transform& spine(SceneObject& o) { return *o.transform().find("Root/Hips/Spine"); }
    testing_support::TempDir extra_;
};

// The signed angle of a rotation in degrees, from 0 to 180 in size. The axis decides only the
// sign: the angle is the whole turn, whichever way it goes. For 90 degrees about the axis w is
// 0.707, its arc cosine 45 degrees, and doubled that gives 90.
float degreesAbout(const Quat& q, const Vec3& axis) {
    // Rounding can push w slightly above 1, where acos gives NaN, hence the clamp. The absolute
    // value picks the shorter of the two turns that q and -q describe.
    const float angle = 2 * std::acos(std::clamp(std::abs(q.w), 0.0f, 1.0f)) * kRad2Deg;
    const Vec3 v(q.x, q.y, q.z);
    // q and -q are the same rotation but their vector parts point opposite ways, so a negative w
    // flips the sign of the dot product.
    return glm::dot(v, axis) * (q.w < 0 ? -1.0f : 1.0f) >= 0 ? angle : -angle;
}

TEST_F(ModelTest, NodesBecomeObjectsAndAClipPosesTheBoneWhereItSaysAtThatTime) {
    controller(R"([{"name": "Bend", "clip": "Test/Arm#bend", "loop": false}])");
    SceneObject& o = arm();
    // The nodes exist as soon as setModel() returns, before a single frame has run. The test stops
    // here if they don't, because spine() would dereference null.
    ASSERT_NE(o.transform().find("Root/Hips/Spine"), nullptr);
    auto* body = o.transform().find("Body")->object().getComponent<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->skinned());
    EXPECT_EQ(body->jointCount(), 2);
    EXPECT_EQ(body->color(), Color(1, 0, 0, 1));

    auto& a = o.addComponent<Animator>();
    a.setController("anim:arm");
    EXPECT_FLOAT_EQ(a.currentStateLength(), 1.0f) << "a state's length is its clip's";
    EXPECT_EQ(a.boneTransform(HumanBone::Spine), &spine(o)) << "humanoid bones by name";
    frames(30);  // half of the clip: half of its 90 degrees
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::forward), 45, 0.5);

    // The skin carries the top corner (0.5, 2, 0.5) around the spine joint at (0, 1, 0).
    std::vector<Mat4> palette;
    // Fills the empty vector with one matrix for each joint; entry 1 belongs to the spine.
    body->appendSkinPalette(palette);
    ASSERT_EQ(palette.size(), 2u);
    // Seen from the joint the corner is at (0.5, 1). Turned by 45 degrees it goes to (0.354 -
    // 0.707, 0.354 + 0.707), and with the joint's height added it ends near (-0.354, 2.061).
    const Vec3 corner = Vec3(palette[1] * Vec4(0.5f, 2, 0.5f, 1));
    const float c = std::cos(glm::radians(45.0f)), s = std::sin(glm::radians(45.0f));
    EXPECT_NEAR(corner.x, 0.5f * c - s, 1e-2);
    EXPECT_NEAR(corner.y, 1 + 0.5f * s + c, 1e-2);
    EXPECT_NEAR(corner.z, 0.5f, 1e-3);

    frames(60);  // past the end of a clip that does not loop: its last pose
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::forward), 90, 0.5);
}

TEST_F(ModelTest, CrossFadeBlendsTheTwoClipsPoses) {
    controller(
        R"([{"name": "Twist", "clip": "Test/Arm#twist"}, {"name": "Still", "clip": "Test/Arm#walk"}])");
    SceneObject& o = arm();
    auto& a = o.addComponent<Animator>();
    a.setController("anim:arm");
    // One frame is enough, as the twist clip holds its 90 degrees from the start.
    frames(1);
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::up), 90, 0.5);
    a.crossFade("Still", 1.0f);
    // Half of the one-second fade: 90 degrees from Twist and 0 from the walk clip, which leaves
    // the spine alone, mix to 45.
    frames(30);
    EXPECT_TRUE(a.isInTransition());
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::up), 45, 2);
    // Frame 61 of a fade that takes 60, so rounding in the summed time can't leave it unfinished.
    frames(31);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::up), 0, 0.5);
}

TEST_F(ModelTest, RootMotionFromTheClipMovesTheObjectAndKeepsTheRootBoneOverIt) {
    controller(R"([{"name": "Walk", "clip": "Test/Arm#walk", "rootMotion": "clip"}])");
    SceneObject& o = arm();
    o.transform().setEulerAngles({0, 90, 0});  // facing +x
    auto& a = o.addComponent<Animator>();
    a.setController("anim:arm");
    frames(30);
    EXPECT_NEAR(o.transform().position().x, 1.0f, 0.05f);  // the clip moves its root 2 m a second
    EXPECT_NEAR(o.transform().position().z, 0.0f, 1e-3f);
    // The clip's travel is taken out of the bone when it is given to the object. If it stayed in
    // both, the mesh would run ahead of its object.
    EXPECT_NEAR(o.transform().find("Root/Hips")->localPosition.z, 0.0f, 1e-4f);
    frames(60);  // across the loop's end
    // 90 frames are 1.5 seconds, and at 2 m a second that makes 3 m. Counting the clip's jump back
    // to its start as movement would fall short of this.
    EXPECT_NEAR(o.transform().position().x, 3.0f, 0.05f);
}

TEST_F(ModelTest, BlendTreeWeighsItsMotionsByTheParameters) {
    // The numbers in "at" follow the blend's own order, Turn and then Forward. The parameters are
    // declared the other way round below, so they have to be matched by name.
    controller(R"([{"name": "Move", "blend": {"parameters": ["Turn", "Forward"], "motions": [
                    {"clip": "Test/Arm#walk", "at": [0, 0]}, {"clip": "Test/Arm#walk", "at": [0, 1]},
                    {"clip": "Test/Arm#walk", "at": [0, 2]}, {"clip": "Test/Arm#bend", "at": [-1, 1]},
                    {"clip": "Test/Arm#twist", "at": [1, 1]}]}}])",
               R"([{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}])");
    SceneObject& o = arm();
    auto& a = o.addComponent<Animator>();
    a.setController("anim:arm");
    const AnimatorState& move = a.controller()->layers[0].states[0];
    struct Case {
        float turn, forward;
        std::vector<float> weights;  // idle, walk, run, left, right
    };
    // A point on a motion's spot gives it the full weight, and a point halfway between two splits
    // evenly: Forward 1.5 lies between 1 and 2. Forward 3 lies outside all the spots and stays
    // with the nearest, run.
    for (const Case& c : std::vector<Case>{{0, 0, {1, 0, 0, 0, 0}},
                                           {0, 1, {0, 1, 0, 0, 0}},
                                           {0, 1.5f, {0, 0.5f, 0.5f, 0, 0}},
                                           {0, 3, {0, 0, 1, 0, 0}},
                                           {0.5f, 1, {0, 0.5f, 0, 0, 0.5f}},
                                           {-1, 1, {0, 0, 0, 1, 0}}}) {
        a.setFloat("Turn", c.turn);
        a.setFloat("Forward", c.forward);
        // No frame runs between setting the parameters and asking, so the weights come straight
        // from the current values.
        const std::vector<float> w = a.motionWeights(move);
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-3)
                << "turn " << c.turn << " forward " << c.forward << " motion " << i;
    }
    // Between bend (-1, 1) and twist (1, 1) at walk's spot the spine is still: walk wins alone.
    a.setFloat("Turn", 0);
    a.setFloat("Forward", 1);
    frames(10);
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::up), 0, 0.5);
    // Forward is still 1, so this lands exactly on the twist motion at (1, 1).
    a.setFloat("Turn", 1);
    frames(2);
    EXPECT_NEAR(degreesAbout(spine(o).localRotation, vec3::up), 90, 0.5);
}

TEST_F(ModelTest, BrokenModelFilesAreRefusedWithTheReasonAndLeaveAStandIn) {
    const std::string glb = testing_support::armGlb();
    auto gltf = testing_support::armGltf();
    std::string badAccessor = gltf.json;
    // The positions' accessor claims far more vertices than its buffer view holds.
    badAccessor.replace(badAccessor.find("\"count\": 16"), 11, "\"count\": 800");
    struct Case {
        const char* what;
        std::string file, bytes, reason;
    };
    // Each case fails at a different stage. "Missing buffer" uses sound JSON without the Arm.bin
    // it names, and "wrong magic" changes only the first four bytes.
    const std::vector<Case> cases = {
        {"truncated", "models/Broken/Model.glb", glb.substr(0, glb.size() / 2), "truncated"},
        {"wrong magic", "models/Broken/Model.glb", "glTX" + glb.substr(4), "does not start with \"glTF\""},
        {"missing buffer", "models/Broken/Model.gltf", gltf.json, "Arm.bin"},
        {"bad accessor", "models/Broken/Model.gltf", badAccessor, "run past the end of buffer view"},
        {"missing file", "", "", "no file models/Broken/Model.glb or .gltf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a model file from the case before would still be there, which matters most
        // for "missing file".
        std::filesystem::remove_all(extra_.path() / "models" / "Broken");
        if (!c.file.empty()) write(c.file, c.bytes);
        // The buffer has to be present here, or loading would stop at the missing Arm.bin and
        // never reach the accessor.
        if (c.what == std::string("bad accessor")) write("models/Broken/Arm.bin", gltf.bin);
        Assets::instance().clearCache();
        // The log is emptied so that the check below can find only this case's message.
        logger().clear();
        write("resources/Broken/Thing.json",
              R"({"name": "Thing", "components": [{"type": "Model", "model": "model:Broken/Model"}]})");
        clearTemplateCache();
        SceneObject& o = instantiate("Broken/Thing");  // the template still loads
        auto* m = o.getComponent<Model>();
        ASSERT_NE(m, nullptr);
        EXPECT_THAT(m->error(), testing::HasSubstr(c.reason));
        if (!c.file.empty()) {
            // The error must also name the file: "models/Broken/Model.glb" is cut after its last
            // slash to "Model.glb".
            EXPECT_THAT(m->error(), testing::HasSubstr(c.file.substr(c.file.rfind('/') + 1)));
        }
        EXPECT_TRUE(logger().contains(c.reason));
        auto* standIn = o.getComponent<MeshRenderer>();
        ASSERT_NE(standIn, nullptr);
        EXPECT_EQ(standIn->color(), Color(1, 0, 1, 1));
        EXPECT_EQ(o.transform().childCount(), 0);
    }
    // The same text with its buffer beside it is a good model.
    write("models/Broken/Model.gltf", gltf.json);
    write("models/Broken/Arm.bin", gltf.bin);
    // The template's text is unchanged since the last case, so only the model has to be read
    // again, and write() has already emptied the asset cache.
    SceneObject& good = instantiate("Broken/Thing");
    EXPECT_EQ(good.getComponent<Model>()->error(), "");
    EXPECT_NE(good.transform().find("Root/Hips/Spine"), nullptr);
}

// Holds a node of the car's model, as a wheel controller would.
struct WheelHolder : Component {
    Ref<SceneObject> wheel;
    // Gives the field the name under which a template's JSON sets it.
    static void describe(TypeBuilder<WheelHolder>& b) { b.field("wheel", &WheelHolder::wheel); }
};

TEST_F(ModelTest, ATemplateAddressesTheModelsNodesByPathAndMergesItsOwnChildrenOfTheSameName) {
    // The type must be registered before the template is instantiated, as the JSON refers to it by
    // this name.
    Registry::instance().add<WheelHolder>("ModelTestWheelHolder");
    // "#car/Root/Hips/Spine" starts at the object whose id is "car" and follows node names. Those
    // nodes come from the model and not from the template, so the reference can be resolved only
    // once the model has built them.
    write("resources/Test/Car.json", R"({"name": "Car", "id": "car", "components": [
        {"type": "Model", "model": "model:Test/Arm"},
        {"type": "ModelTestWheelHolder", "wheel": "#car/Root/Hips/Spine"}],
      "children": [{"name": "Root", "tag": "Finish"}]})");
    clearTemplateCache();
    SceneObject& car = instantiate("Test/Car");
    auto* holder = car.getComponent<WheelHolder>();
    ASSERT_TRUE(holder->wheel);
    EXPECT_EQ(&holder->wheel->transform(), car.transform().find("Root/Hips/Spine"));
    int roots = 0;
    // Each comparison adds 0 or 1. A count of 2 would mean that the template's child was put
    // beside the model's node instead of merged into it.
    for (Transform* c : car.transform().children()) roots += c->object().name == "Root";
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(car.transform().find("Root")->object().tag, "Finish");
}

TEST_F(ModelTest, AClonedModelHasItsOwnNodesAndSkin) {
    SceneObject& original = arm();
    SceneObject& copy = clone(original, {5, 0, 0}, kIdentity);
    int roots = 0;
    for (Transform* c : copy.transform().children()) roots += c->object().name == "Root";
    // A count of 2 would mean that the nodes were copied and then built from the model a second
    // time.
    EXPECT_EQ(roots, 1);
    auto* body = copy.transform().find("Body")->object().getComponent<MeshRenderer>();
    ASSERT_TRUE(body->skinned());
    EXPECT_EQ(body->sharedMaterial().key(), "mat:Test/Arm#0");
    EXPECT_EQ(body->color(), Color(1, 0, 0, 1));
    std::vector<Mat4> palette;
    body->appendSkinPalette(palette);
    // The copy's spine turns the copy's mesh alone.
    copy.transform().find("Root/Hips/Spine")->localRotation =
        glm::angleAxis(glm::radians(90.0f), vec3::forward);
    std::vector<Mat4> turned;
    // No frame has run since the bone was turned, so the palette is worked out from the transforms
    // at the time of the call.
    body->appendSkinPalette(turned);
    EXPECT_NE(turned[1], palette[1]);
    std::vector<Mat4> originalPalette;
    original.transform().find("Body")->object().getComponent<MeshRenderer>()->appendSkinPalette(
        originalPalette);
    // The copy stands 5 m away, yet its palette before the turn equals the original's, so an entry
    // doesn't contain the object's place in the world.
    EXPECT_EQ(originalPalette[1], palette[1]);
}

}  // namespace
