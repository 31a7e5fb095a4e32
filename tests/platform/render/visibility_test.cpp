// Visibility, cameras, materials and particles: all headless, no GPU.
#include <fstream>

#include "platform/core/content.h"
#include "platform/render/draw_order.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Shared fixture for the tests that need an engine. Its helpers put a component on a new object
// and hand back a reference, so a test can change the component between frames.
class RenderData : public testing_support::EngineTest {
  protected:
    // The base set-up runs first, then the render types are registered, which the tests that look
    // types up by name or load materials rely on.
    void SetUp() override {
        EngineTest::SetUp();
        registerRenderTypes();
    }
    // The default tag is the one that makes a camera eligible for Camera::main(); a second camera
    // passes another tag to stay out of that lookup. The far clip is pinned to 100 because the
    // visibility cases place a box at 150 to fall beyond it.
    Camera& camera(Vec3 at = {0, 0, 0}, const char* tag = "MainCamera") {
        auto& o = engine().createObject("Cam");
        o.tag = tag;
        o.transform().localPosition = at;
        auto& c = o.addComponent<Camera>();
        c.farClip = 100;
        return c;
    }
    MeshRenderer& box(Vec3 at, Vec3 scale = {1, 1, 1}) {
        auto& o = engine().createObject("Box");
        o.transform().localPosition = at;
        o.transform().localScale = scale;
        return o.addComponent<MeshRenderer>();
    }
};

// Boxes are tested against the view volume by their extent, not their centre. With a 60 degree
// vertical field and a 1280 by 720 screen, the half width at distance 10 is 10 x tan(30) x 16/9,
// about 10.3. The box at x 12 that is 6 wide reaches in to x 9 and counts as seen, while the one
// at x 50 does not.
TEST_F(RenderData, RenderersAreVisibleWhenInsideAnyEnabledCameraVolume) {
    Camera& cam = camera();
    struct Case {
        const char* what;
        Vec3 at;
        Vec3 scale;
        bool visible;
    };
    // Later checks pick boxes by position in this table: 0 is straight ahead, 2 is past the far
    // clip and 6 is the wide one. Reordering the rows means changing those indices too. The near
    // clip row spans z 0.05 to 0.15, so it holds while the near plane lies beyond 0.15.
    const Case cases[] = {
        {"ahead", {0, 0, 10}, {1, 1, 1}, true},
        {"behind", {0, 0, -10}, {1, 1, 1}, false},
        {"past the far clip", {0, 0, 150}, {1, 1, 1}, false},
        {"far to the side", {50, 0, 10}, {1, 1, 1}, false},
        {"straddling the side plane", {12, 0, 10}, {6, 1, 1}, true},
        {"closer than the near clip only", {0, 0, 0.1f}, {0.1f, 0.1f, 0.1f}, false},
        {"wide of 30 degrees, inside 60", {8, 0, 10}, {0.5f, 0.5f, 0.5f}, true},
    };
    std::vector<MeshRenderer*> rs;
    for (auto& c : cases) rs.push_back(&box(c.at, c.scale));
    // Visibility is read after a frame has run, so each change to a camera, layer or renderer
    // below is followed by another frame before the next check.
    frames(1);
    for (size_t i = 0; i < rs.size(); ++i) EXPECT_EQ(rs[i]->isVisible(), cases[i].visible) << cases[i].what;

    // The far clip and field of view are changed while playing.
    cam.farClip = 200;
    // At 30 degrees the half width at distance 10 shrinks to 10 x tan(15) x 16/9, about 4.8, which
    // leaves the box at x 8 outside. The box at 150 sits on the axis, so the narrower field does
    // not affect it and the longer far clip alone brings it in.
    cam.fieldOfView = 30;
    frames(1);
    EXPECT_TRUE(rs[2]->isVisible());
    EXPECT_FALSE(rs[6]->isVisible());

    rs[0]->setEnabled(false);
    frames(1);
    EXPECT_FALSE(rs[0]->isVisible()) << "a disabled renderer is seen by nobody";
}

// One box behind the main camera is brought into view and hidden again by changing the cameras
// around it, so each result can be put down to one cause.
TEST_F(RenderData, VisibilityFollowsCamerasAndTheirLayers) {
    Camera& front = camera();
    MeshRenderer& behind = box({0, 0, -10});
    frames(1);
    EXPECT_FALSE(behind.isVisible());

    Camera& back = camera({0, 0, 0}, "Untagged");
    // A half turn about y points this camera at negative z, where the box is.
    back.transform().setEulerAngles({0, 180, 0});
    frames(1);
    EXPECT_TRUE(behind.isVisible()) << "visible to any camera";

    // The mask has one bit per layer; this value clears bit 9 and leaves the other 31 set, so the
    // box disappears because of its move to layer 9 alone.
    back.cullingMask.value = ~(1u << 9);
    behind.object().setLayer(9);
    frames(1);
    EXPECT_FALSE(behind.isVisible()) << "a camera that does not draw the layer does not see it";

    // The two cameras are switched off in different ways, one through its object and one through
    // its component, and both must count as off. Putting the box back on layer 0 rules out the
    // mask as the reason it stays hidden.
    back.object().setActive(false);
    front.setEnabled(false);
    behind.object().setLayer(0);
    frames(1);
    EXPECT_FALSE(behind.isVisible());
    EXPECT_EQ(Camera::main(), nullptr);
    // The main camera is found again at once, with no frame run in between.
    front.setEnabled(true);
    EXPECT_EQ(Camera::main(), &front);
}

TEST_F(RenderData, CameraProjectsAndUnprojectsScreenPoints) {
    Camera& cam = camera({1, 2, 3});
    EXPECT_EQ(Camera::main(), &cam);
    // The point is straight ahead of the camera at z 3, so it lands on the middle of the screen
    // and its z result is the distance along the view, 13 - 3 = 10.
    Vec3 centre = cam.worldToScreenPoint({1, 2, 13});
    EXPECT_NEAR(centre.x, 640, 0.01);
    EXPECT_NEAR(centre.y, 360, 0.01);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    // Up on the screen is up in the world; the top edge at 30 degrees above the axis.
    Vec3 top = cam.worldToScreenPoint({1, 2 + 10 * std::tan(30 * kDeg2Rad), 13});
    EXPECT_NEAR(top.y, 720, 0.05);
    Ray r = cam.screenPointToRay({640, 360});
    EXPECT_NEAR(r.direction.z, 1, 1e-4);
    // The z passed in is again a distance from the camera, so feeding back the projected point
    // with depth 10 must return the starting height.
    Vec3 back = cam.screenToWorldPoint({top.x, top.y, 10});
    EXPECT_NEAR(back.y, 2 + 10 * std::tan(30 * kDeg2Rad), 1e-3);

    cam.orthographic = true;
    // The orthographic size is half the view height: around the camera's y of 2 the view covers y
    // 0 to 4, so a tiny box at 3.9 is inside and one at 4.2 is outside.
    cam.orthographicSize = 2;
    EXPECT_TRUE(cam.canSee({{1, 3.9f, 50}, {0.01f, 0.01f, 0.01f}}));
    EXPECT_FALSE(cam.canSee({{1, 4.2f, 50}, {0.01f, 0.01f, 0.01f}}));
    // Once a camera draws into a texture, its aspect comes from the target's size, 128 / 128 = 1,
    // and no longer from the 16:9 screen.
    cam.targetTexture = "minimap";
    cam.targetWidth = cam.targetHeight = 128;
    EXPECT_FLOAT_EQ(cam.effectiveAspect(), 1.0f);
}

// Extents are half sizes and stay aligned to the world axes, so a quarter turn about y swaps the x
// and z halves, 1 and 3, and leaves the y half at 2.
TEST_F(RenderData, BoundsFollowTheTransformAndShape) {
    MeshRenderer& r = box({5, 0, 0}, {2, 4, 6});
    r.transform().setEulerAngles({0, 90, 0});
    Bounds b = r.bounds();
    EXPECT_NEAR(b.center.x, 5, 1e-4);
    EXPECT_NEAR(b.extents.x, 3, 1e-4);  // the 6 m side turned onto x
    EXPECT_NEAR(b.extents.y, 2, 1e-4);
    EXPECT_NEAR(b.extents.z, 1, 1e-4);
    r.shape = Shape::Capsule;
    EXPECT_NEAR(r.bounds().extents.y, 4, 1e-3);  // 2 m tall, scaled by 4
    r.shape = Shape::Plane;
    // A plane has no thickness, so even the y scale of 4 leaves its extent at zero.
    EXPECT_NEAR(r.bounds().extents.y, 0, 1e-4);
}

TEST_F(RenderData, MaterialInstancesAreMadeOnFirstWrite) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "materials");
    // The key "mat:red" resolves to materials/red.json below a content root, which is why the
    // files are written and the root added before the first load.
    std::ofstream(dir.path() / "materials/red.json")
        << R"({"color": [1, 0, 0, 1], "texture": "road.png", "offset": [0.5, 0]})";
    std::ofstream(dir.path() / "materials/bad.json") << R"({"colour": [1, 0, 0]})";
    content().addRoot(dir.path());

    MeshRenderer& a = box({0, 0, 5});
    MeshRenderer& b = box({0, 0, 6});
    auto red = AssetRef<Material>::load("mat:red");
    a.setSharedMaterial(red);
    b.setSharedMaterial(red);
    EXPECT_EQ(a.color(), Color(1, 0, 0, 1));
    EXPECT_EQ(a.textureOffset(), Vec2(0.5f, 0));
    // The first write gives this renderer a material of its own; the asset and the other renderer
    // must not change with it.
    a.setColor({0, 1, 0, 1});
    EXPECT_EQ(a.color(), Color(0, 1, 0, 1));
    EXPECT_EQ(b.color(), Color(1, 0, 0, 1)) << "the other renderer keeps the shared material";
    EXPECT_EQ(red->color, Color(1, 0, 0, 1));
    // The private copy starts from the shared material, so fields that were not written, such as
    // the texture, carry over.
    EXPECT_EQ(a.material().texture, "road.png");

    try {
        AssetRef<Material>::load("mat:bad");
        FAIL() << "a misspelt field must be refused";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("colour"), std::string::npos) << e.what();
    }
    EXPECT_THROW(AssetRef<Material>::load("mat:missing"), AssetError);
}

TEST_F(RenderData, ParticlesEmitAtTheirRateAndRunOut) {
    auto& o = engine().createObject("Sparks");
    auto& p = o.addComponent<ParticleEffect>();
    p.rate = 30;
    p.lifetime = 0.5f;
    p.speed = 2;
    frames(60);
    EXPECT_TRUE(p.isPlaying());
    // In a steady state the births balance the deaths: 30 a second x 0.5 s gives 15. The tolerance
    // of 2 allows for births and deaths falling on whole frames.
    EXPECT_NEAR(static_cast<int>(p.particles().size()), 15, 2);  // rate x lifetime alive at once
    for (auto& q : p.particles()) EXPECT_GT(q.velocity.z, 0) << "emitted along forward";
    // Stop ends the emission but leaves living particles to age out, so the 40 frames have to
    // cover the 0.5 s lifetime, that is at least 0.0125 s a frame.
    p.Stop();
    frames(40);
    EXPECT_TRUE(p.particles().empty());

    p.loop = false;
    p.duration = 0.25f;
    p.Play();
    frames(30);
    EXPECT_FALSE(p.isPlaying()) << "a one-shot stops after its duration";
}

// The pool works as a ring: once its 16 slots are full, each new mark overwrites the oldest one in
// place.
TEST_F(RenderData, GroundMarksKeepToTheirPoolAndFadeTheOldest) {
    auto& marks = engine().createObject("Marks").addComponent<GroundMarks>();
    marks.capacity = 16;
    // Lays n marks end to end along z, each one unit long. Corner 0 sits at the starting end, so
    // its z tells which mark a slot holds.
    auto lay = [&](int n, float fromZ) {
        for (int i = 0; i < n; ++i) {
            float z = fromZ + static_cast<float>(i);
            marks.add({0, 0, z}, {0, 0, z + 1}, vec3::up, 0.3f, {0, 0, 0, 1});
        }
    };
    lay(10, 0);
    ASSERT_EQ(marks.quads().size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(marks.opacity(i), 1) << "a pool not yet full fades nothing";
    // A mark lies across its direction, `width` wide, on the surface.
    const auto& c = marks.quads()[0].corners;
    EXPECT_NEAR(glm::length(c[1] - c[0]), 0.3f, 1e-5);
    EXPECT_NEAR(c[0].y, 0, 1e-6);
    // These marks start at z 10 to 1009. The last 16, from 994 to 1009, survive.
    lay(1000, 10);
    EXPECT_EQ(marks.quads().size(), 16u) << "a full pool overwrites, it never grows";
    EXPECT_EQ(marks.quads().capacity(), 16u);
    // The newest mark took the slot of the oldest: z 1009, and the slot after it holds the oldest left.
    float newestZ = -1;
    // After wrapping, slot order is no longer age order, so the newest mark is found by its z.
    // Mark 1009 lands in slot 1009 % 16 = 1, and slot 2 holds 994, the oldest left.
    size_t newest = 0;
    for (size_t i = 0; i < 16; ++i)
        if (marks.quads()[i].corners[0].z > newestZ) newestZ = marks.quads()[i].corners[0].z, newest = i;
    EXPECT_FLOAT_EQ(newestZ, 1009);
    EXPECT_EQ(marks.opacity(newest), 1);
    EXPECT_LT(marks.opacity((newest + 1) % 16), 0.6f) << "the oldest is fading";
    // Had this been stored, it would have overwritten the slot after the newest, so that slot
    // still reading 994 shows that nothing was laid.
    marks.add({0, 0, 0}, {0, 0, 0}, vec3::up, 0.3f, {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(marks.quads()[(newest + 1) % 16].corners[0].z, 994) << "a zero-length piece lays nothing";
    marks.Clear();
    EXPECT_TRUE(marks.quads().empty());
}

TEST_F(RenderData, ObjMeshesParseAndBadOnesAreNamed) {
    // Face indices count from 1, and a face of four corners is split into two triangles. The
    // square has sides of 1, hence the extent of 0.5.
    auto m = parseObj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", "quad.obj");
    EXPECT_EQ(m->triangleCount(), 2);
    EXPECT_NEAR(m->bounds.extents.x, 0.5f, 1e-5);
    EXPECT_TRUE(m->colors.empty()) << "a mesh without colours draws its material's colour alone";
    // Merged city blocks carry their colours per vertex; corners keep the colour of their position.
    auto coloured = parseObj("v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0\nf 1 2 3\n", "tri.obj");
    // Three extra numbers on a vertex line are its colour, with alpha filled in as 1. The third
    // vertex has none and becomes white, which keeps one colour per corner.
    ASSERT_EQ(coloured->colors.size(), 3u);
    EXPECT_EQ(coloured->colors[0], (Color{1, 0, 0, 1}));
    EXPECT_EQ(coloured->colors[1], (Color{0, 1, 0, 1}));
    EXPECT_EQ(coloured->colors[2], Color::white());
    try {
        // The face on the second line names vertices 2 and 3 when there is only one, so the error
        // must give the file and that line.
        parseObj("v 0 0 0\nf 1 2 3\n", "broken.obj");
        FAIL();
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.obj:2"), std::string::npos) << e.what();
    }
}

// Meshes come and go with the streamed districts: the cache lets one go with its last user, while the
// small assets that many scenes share (materials) stay read.
TEST_F(RenderData, AMeshLeavesMemoryWithItsLastUserAndAMaterialStays) {
    struct Case {
        const char* key;
        bool keptUnused;
    };
    for (const Case& c : {Case{"mesh:city_tree", false}, Case{"mat:city_facade", true}}) {
        // A weak pointer watches the asset without keeping it alive; with a shared one the mesh
        // could never be seen to expire.
        std::weak_ptr<Asset> seen;
        {
            auto a = Assets::instance().load(c.key);
            EXPECT_EQ(Assets::instance().load(c.key), a) << c.key << ": read once while in use";
            // The inner scope ends after this and drops the test's own reference, so whatever
            // still keeps the asset alive is the cache.
            seen = a;
        }
        EXPECT_EQ(seen.expired(), !c.keptUnused) << c.key;
        EXPECT_NE(Assets::instance().load(c.key), nullptr) << c.key << ": read again when asked again";
    }
}

}  // namespace

namespace {

TEST_F(RenderData, SceneFilesSetTheRenderSettingsThroughAComponent) {
    const TypeInfo* t = Registry::instance().find("RenderSettings");
    ASSERT_NE(t, nullptr);
    auto& o = engine().createObject("Settings");
    Component& c = o.attach(t->create(), t->cppType);
    ResolveContext ctx;
    // Loading goes through the type-erased field access, as for any component, yet the values land
    // in the statics of RenderSettings rather than in the instance.
    t->field("fog")->access.load(&c, true, ctx);
    t->field("fogMode")->access.load(&c, "ExponentialSquared", ctx);
    t->field("fogColor")->access.load(&c, "#ff0000", ctx);
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogMode, FogMode::ExponentialSquared);
    EXPECT_EQ(RenderSettings::fogColor, Color(1, 0, 0, 1));
    // Scripts read the same values as statics.
    EXPECT_EQ(findStatic("RenderSettings", "fog")->access.save(nullptr), Json(true));
    // Statics outlive the engine object that set them, so resetting them is what stops one test's
    // fog from reaching the next.
    Registry::instance().resetStatics();
    EXPECT_FALSE(RenderSettings::fog);
}

// Plain data goes in and indices come out, so this test needs no engine. Batch 1 goes first among
// the opaque ones with its nearest instance at 2, though it also reaches to 90; batch 3 goes first
// among the blended ones with its farthest at 60.
TEST(DrawOrder, OpaqueGoesNearToFarAndSeeThroughFarToNear) {
    // {nearest, farthest, blended}
    const std::vector<BatchRange> batches = {{30, 40, false}, {2, 90, false}, {10, 12, true},
                                             {5, 60, true},   {8, 9, false},  {1, 20, true}};
    EXPECT_EQ(drawOrder(batches, false), (std::vector<size_t>{1, 4, 0}))
        << "opaque by their nearest instance, so what hides the rest is drawn first";
    EXPECT_EQ(drawOrder(batches, true), (std::vector<size_t>{3, 5, 2}))
        << "see-through by their farthest instance, and none of the opaque ones";

    // Instances of three floats, the distance in the middle.
    std::vector<float> data = {100, 7, 101, 200, 3, 201, 300, 9, 301, 400, 3, 401};
    sortInstances(data, 3, 1, true);
    EXPECT_EQ(data, (std::vector<float>{200, 3, 201, 400, 3, 401, 100, 7, 101, 300, 9, 301}))
        << "near to far, whole instances moved, ties kept in their order";
    // The order is reversed but the tie is not: the two instances at distance 3 stay 200 before
    // 400, which simply reversing the list would swap.
    sortInstances(data, 3, 1, false);
    EXPECT_EQ(data, (std::vector<float>{300, 9, 301, 100, 7, 101, 200, 3, 201, 400, 3, 401}));
}

}  // namespace
