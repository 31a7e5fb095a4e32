// The renderer on an offscreen OpenGL ES 3.0 context: a lit, fogged test scene checked at chosen pixels, UI
// text and images, render textures, instancing and screenshots.
#include <cstdlib>
#include <fstream>

#include "platform/animation/animator.h"
#include "platform/animation/register_animation.h"
#include "platform/core/content.h"
#include "platform/input/input.h"
#include "platform/render/model.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/gltf_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace platform;

namespace {

struct PixelBox {
    float x, y, w, h;  // from the top left, as the pixels are read
};

// Channels as read back, 0 to 255, without alpha.
struct Rgb {
    int r, g, b;
};

// The fixture draws small scenes at 320 x 180 and reads the result back. A test builds its scene
// with camera(), cube(), sun() and the UI helpers, calls draw(), and then checks pixels through
// at(), atWorld() or countDark(), which all read the picture of the last draw(). After a change to
// the scene draw() has to be called again, and frames() before it where a component must update
// first.
class RenderImage : public testing_support::EngineTest {
  protected:
    // Runs once, before the first test's SetUp builds an engine.
    static void SetUpTestSuite() { testing_support::useOffscreenGl(); }
    void SetUp() override {
        EngineTest::SetUp();
        registerRenderTypes();
        // draw() asserts this size and image() uses the height 180 to turn y over, so the three
        // must change together.
        engine().device().setScreenSize(320, 180);
        rs_ = &engine().requireSystem<RenderSystem>();
    }
    // Looks along +z. The pure blue background is what the tests expect wherever nothing covers a
    // pixel.
    Camera& camera(Vec3 at) {
        auto& o = engine().createObject("Main Camera");
        o.tag = "MainCamera";
        o.transform().localPosition = at;
        auto& c = o.addComponent<Camera>();
        c.backgroundColor = {0, 0, 1, 1};
        return c;
    }
    // No shape is set, so the renderer draws its default, a cube of 1 m with 12 triangles.
    MeshRenderer& cube(Vec3 at, Color c) {
        auto& o = engine().createObject("Cube");
        o.transform().localPosition = at;
        auto& r = o.addComponent<MeshRenderer>();
        r.setColor(c);
        return r;
    }
    void sun(Vec3 euler) {
        auto& o = engine().createObject("Sun");
        o.transform().setEulerAngles(euler);
        auto& l = o.addComponent<Light>();
        l.color = Color::white();
        l.intensity = 1;
    }
    // A canvas whose units are pixels, and images placed by their top-left corner in pixels.
    SceneObject& pixelCanvas() {
        auto& o = engine().createObject("Canvas");
        auto& c = o.addComponent<Canvas>();
        c.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
        ui();
        return o;
    }
    // The box is measured from the top left, as the pixels are read, while the UI counts y from
    // the bottom.
    Image& image(SceneObject& parent, PixelBox box, Color color) {
        auto& o = engine().createObject("Image", &parent.transform());
        auto& r = o.addComponent<UiRect>();
        // Anchors and pivot at the bottom-left corner make anchoredPosition the distance of the
        // image's own bottom-left corner from the canvas's.
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.sizeDelta = {box.w, box.h};
        // A box at y 120 with height 50 gets 180 - 120 - 50 = 10, so it covers 10 to 60 from the
        // bottom, which is 120 to 170 from the top.
        r.anchoredPosition = {box.x, 180 - box.y - box.h};
        auto& i = o.addComponent<Image>();
        i.color = color;
        return i;
    }
    Text& label(SceneObject& parent, const char* text, int size) {
        auto& t = engine().createObject("Label", &parent.transform()).addComponent<Text>();
        t.text = text;
        t.fontSize = size;
        t.color = Color::black();
        t.alignment = TextAlignment::MiddleCenter;
        return t;
    }
    // Renders the scene at once and keeps its pixels, replacing those of the draw before.
    void draw() {
        ASSERT_TRUE(rs_->drawNow()) << "no offscreen GLES context";
        pixels_ = rs_->readPixels(w_, h_);
        ASSERT_EQ(w_, 320);
        ASSERT_EQ(h_, 180);
    }
    // x, y in pixels from the top left
    Rgb at(int x, int y) const {
        // Four bytes a pixel, top row first: pixel (2, 1) starts at byte (1 * 320 + 2) * 4 = 1288.
        // There is no range check, so x and y must lie inside the picture.
        const uint8_t* p =
            &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Reads the pixel where a world point lands. It tells nothing about depth, so the point should
    // lie on the surface under test with nothing in front of it.
    Rgb atWorld(const Camera& c, Vec3 p) const {
        Vec3 s = c.worldToScreenPoint(p);
        // Screen points count y from the bottom and the pixel rows from the top: y 0 is row 179.
        return at(static_cast<int>(s.x), h_ - 1 - static_cast<int>(s.y));
    }
    // The wanted colour runs from 0 to 1 and is scaled to 255 first; alpha is not compared. The
    // tolerance is in steps of 255.
    static void expectNear(Rgb got, Color want, const char* what, int tolerance = 8) {
        EXPECT_NEAR(got.r, want.r * 255, tolerance) << what;
        EXPECT_NEAR(got.g, want.g * 255, tolerance) << what;
        EXPECT_NEAR(got.b, want.b * 255, tolerance) << what;
    }
    // Counts pixels whose three channels add up to less than 150, leaving out column x1 and row
    // y1. Black letters count, while the pure red or blue of these scenes (255) and the pale grey
    // panels (about 690) don't.
    int countDark(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y).r + at(x, y).g + at(x, y).b < 150;
        return n;
    }

    // Borrowed from the engine of the current test and fetched anew in each SetUp.
    RenderSystem* rs_ = nullptr;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(RenderImage, LitAndFoggedShapesHaveTheExpectedColours) {
    Camera& cam = camera({0, 0, -5});
    cam.farClip = 200;
    sun({45, 0, 0});  // down and ahead: the faces turned to the camera get cos 45
    RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1};
    cube({0, 0, 0}, {1, 0, 0, 1});
    cube({12, 0, 40}, {0, 1, 0, 1});
    MeshRenderer& ground = cube({0, -1, 0}, Color::white());
    ground.shape = Shape::Plane;
    ground.transform().localScale = {40, 1, 40};
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = {0.5f, 0.5f, 0.5f, 1};
    RenderSettings::fogStartDistance = 0;
    RenderSettings::fogEndDistance = 50;
    draw();

    // The sun comes down at 45 degrees, so the cubes' front faces and the flat ground get the same
    // share, cos 45 = 0.707. With the ambient 0.2 that makes 0.907 for both.
    const float lit = 0.2f + std::cos(45 * kDeg2Rad);
    // The cube's front face is 4.5 m from the camera. Linear fog from 0 to 50 m leaves (50 - 4.5)
    // / 50 = 0.91 of the surface's colour, so red becomes 0.907 * 0.91 + 0.5 * 0.09 = 0.87.
    const float nearFog = RenderSettings::fogFactor(4.5f);
    expectNear(atWorld(cam, {0, 0, -0.5f}),
               {lit * nearFog + 0.5f * (1 - nearFog), 0.5f * (1 - nearFog), 0.5f * (1 - nearFog)},
               "near red cube, lit, a little fog");
    // The straight distance, about 46.1 m, counts and not the depth of 44.5 m. Only some 8% of the
    // green is left.
    const float farFog = RenderSettings::fogFactor(glm::length(Vec3(12, 0, 39.5f) - Vec3(0, 0, -5)));
    expectNear(atWorld(cam, {12, 0, 39.5f}),
               {0.5f * (1 - farFog), lit * farFog + 0.5f * (1 - farFog), 0.5f * (1 - farFog)},
               "far green cube, mostly fog");
    // Fog mixes into surfaces alone: the background keeps its pure blue.
    expectNear(at(2, 2), {0, 0, 1}, "background");
    const float groundFog = RenderSettings::fogFactor(glm::length(Vec3(-3, -1, 0) - Vec3(0, 0, -5)));
    expectNear(atWorld(cam, {-3, -1, 0}),
               {lit * groundFog + 0.5f * (1 - groundFog), lit * groundFog + 0.5f * (1 - groundFog),
                lit * groundFog + 0.5f * (1 - groundFog)},
               "a large ground triangle is fogged by each point's own distance");
    EXPECT_EQ(rs_->stats().drawCalls, 2)
        << "both cubes share mesh and texture: one instanced draw, and the ground";
    // Two cubes of 12 triangles and a plane of 2.
    EXPECT_EQ(rs_->stats().triangles, 26);

    // Unlit sides: the sun behind the camera's view of the faces leaves ambient only.
    RenderSettings::fog = false;
    engine().find("Sun")->transform().setEulerAngles({0, 180, 0});  // light travels -z: it hits the far sides
    // Changes only how the draws are grouped. The two cubes now take one each, and the ground is
    // the third.
    rs_->instancing = false;
    draw();
    expectNear(atWorld(cam, {0, 0, -0.5f}), {0.2f, 0, 0}, "ambient only");
    EXPECT_EQ(rs_->stats().drawCalls, 3) << "one draw per renderer without instancing";
}

TEST_F(RenderImage, FieldOfViewAndFarClipChangeWhatIsDrawn) {
    Camera& cam = camera({0, 0, 0});
    cam.farClip = 30;
    // Full ambient light and no sun show each material's colour unchanged, so the expected values
    // are the plain colours.
    RenderSettings::ambientLight = {1, 1, 1, 1};
    cube({0, 0, 40}, {1, 1, 1, 1});
    draw();
    expectNear(at(160, 90), {0, 0, 1}, "beyond the far clip");
    cam.farClip = 100;
    draw();
    expectNear(at(160, 90), {1, 1, 1}, "inside the far clip");
    expectNear(at(40, 10), {0, 0, 1}, "wide view: the corner shows the sky");
    // One degree spans about 0.69 m at the cube's front face, 39.5 m away. That is less than the
    // cube's 1 m, so even a pixel near the corner falls on it.
    cam.fieldOfView = 1;
    draw();
    expectNear(at(40, 10), {1, 1, 1}, "narrow view: the cube fills most of the screen");

    // A half see-through red cube in front blends over the white one.
    cam.fieldOfView = 60;
    // Half of red (1, 0, 0) and half of white (1, 1, 1) give (1, 0.5, 0.5). Both cubes are only a
    // few pixels wide at this angle, but the centre pixel lies inside both.
    cube({0, 0, 20}, {1, 0, 0, 0.5f});
    draw();
    expectNear(at(160, 90), {1, 0.5f, 0.5f}, "blended over what lies behind");
}

TEST_F(RenderImage, TexturesRenderTexturesTextAndScreenshots) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "textures");
    std::filesystem::create_directories(dir.path() / "materials");
    const unsigned char green[] = {0, 255, 0};
    stbi_write_png((dir.path() / "textures/green.png").c_str(), 1, 1, 3, green, 3);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // material is loaded below.
    std::ofstream(dir.path() / "materials/grass.json")
        << R"({"color": [1, 1, 1, 1], "texture": "green.png"})";
    const unsigned char halves[] = {255, 0, 0, 0, 0, 255};  // red | blue
    stbi_write_png((dir.path() / "textures/halves.png").c_str(), 2, 1, 3, halves, 6);
    std::ofstream(dir.path() / "materials/halves.json") << R"({"texture": "halves.png"})";
    // The root has to be added before the first "mat:" key is loaded.
    content().addRoot(dir.path());

    Camera& cam = camera({0, 0, -3});
    RenderSettings::ambientLight = {1, 1, 1, 1};
    MeshRenderer& c = cube({0, 0, 0}, {1, 1, 1, 1});
    c.setSharedMaterial(AssetRef<Material>::load("mat:grass"));

    // A second camera paints the minimap texture yellow; a UI image shows it.
    auto& mapCam = engine().createObject("MapCam").addComponent<Camera>();
    // The name links the two sides: this camera draws into "minimap", and the image's sprite below
    // asks for the same name.
    mapCam.targetTexture = "minimap";
    mapCam.backgroundColor = {1, 1, 0, 1};
    // Far above the cubes and looking along +z, the camera sees only its yellow background.
    mapCam.transform().setPosition({0, 100, 0});
    SceneObject& canvas = pixelCanvas();
    image(canvas, {250, 10, 60, 60}, Color::white()).sprite = "minimap";
    Image& face = image(canvas, {10, 120, 150, 50}, {0.9f, 0.9f, 0.9f, 1});
    label(face.object(), "Buy car", 28);
    // Half of 100 pixels is filled, from x 10 to 60, so x 30 is red and x 90 shows what lies
    // behind.
    Image& bar = image(canvas, {10, 10, 100, 10}, {1, 0, 0, 1});
    bar.fillMethod = FillMethod::Horizontal;
    bar.fillAmount = 0.5f;
    // The centre is at (220, 120). (230, 110) lies above and to the right of it, in the swept
    // quarter, and (210, 130) lies opposite.
    Image& dial = image(canvas, {200, 100, 40, 40}, {1, 1, 1, 1});
    dial.fillMethod = FillMethod::Radial360;
    dial.fillAmount = 0.25f;  // the quarter from twelve to three o'clock
    MeshRenderer& split = cube({-2, 0, 0}, Color::white());
    split.setSharedMaterial(AssetRef<Material>::load("mat:halves"));
    MeshRenderer& shifted = cube({2, 0, 0}, Color::white());
    shifted.setSharedMaterial(AssetRef<Material>::load("mat:halves"));
    // The offset belongs to this renderer and not to the shared material: the other cube with
    // "mat:halves" still shows red on its left.
    shifted.setTextureOffset({0.5f, 0});
    draw();
    expectNear(atWorld(cam, {0, 0, -0.5f}), {0, 1, 0}, "textured cube");
    expectNear(atWorld(cam, {-2.25f, 0, -0.5f}), {1, 0, 0}, "left half of the texture");
    // A quarter of the way across the face reads the texture at 0.25, in the red half. The offset
    // moves that to 0.75, in the blue half.
    expectNear(atWorld(cam, {1.75f, 0, -0.5f}), {0, 0, 1}, "the same spot with the texture offset by half");
    expectNear(at(280, 40), {1, 1, 0}, "render texture in a UI image");
    expectNear(at(12, 122), {0.9f, 0.9f, 0.9f}, "button face");
    EXPECT_GT(countDark(10, 120, 160, 170), 100) << "the label's letters";
    // The button starts at x 10, so its first 30 pixels must be free of letters.
    EXPECT_EQ(countDark(10, 120, 40, 170), 0) << "text is centred, the left of the button is plain";
    expectNear(at(30, 15), {1, 0, 0}, "filled half of the bar");
    expectNear(at(90, 15), {0, 0, 1}, "empty half shows the scene");
    expectNear(at(230, 110), {1, 1, 1}, "radial fill: the swept quarter");
    expectNear(at(210, 130), {0, 0, 1}, "radial fill: the rest is open");

    // The screenshot holds what was drawn.
    testing_support::TempDir out;
    // The folder "shots" is not made here, so takeScreenshot() has to create it.
    const auto file = out.path() / "shots/scene.png";
    ASSERT_TRUE(takeScreenshot(engine(), file));
    int w = 0, h = 0, n = 0;
    // The last argument asks for three channels whatever the file holds, which the offset below
    // relies on.
    unsigned char* img = stbi_load(file.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    // The same pixel (280, 40) as the minimap check above, so the file must also have its top row
    // first.
    const unsigned char* p = img + (static_cast<size_t>(40) * 320 + 280) * 3;
    EXPECT_NEAR(p[0], 255, 8);
    EXPECT_NEAR(p[1], 255, 8);
    EXPECT_NEAR(p[2], 0, 8);
    // The buffer from stbi_load() belongs to the caller.
    stbi_image_free(img);
    EXPECT_TRUE(engine().log().contains("screenshot: "));
}

TEST_F(RenderImage, AFarTextureShowsTheMeanOfItsTexels) {
    // Red and blue squares of 2 x 2 texels, so far away that a pixel covers many: the mip chain's purple
    // (black if the chain were incomplete, red or blue if the full image were sampled).
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "textures");
    std::vector<unsigned char> checker(64 * 64 * 3, 0);
    // Halving x and y makes squares of two texels. An even sum of the halves sets red (channel 0)
    // and an odd one blue (channel 2), so x 2, y 0 is blue. Both colours fill half of the image,
    // which makes the mean (0.5, 0, 0.5).
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker[static_cast<size_t>(y * 64 + x) * 3 + ((x / 2 + y / 2) % 2 ? 2 : 0)] = 255;
    stbi_write_png((dir.path() / "textures/checker.png").c_str(), 64, 64, 3, checker.data(), 64 * 3);
    content().addRoot(dir.path());
    Camera& cam = camera({0, 0, -3});
    RenderSettings::ambientLight = {1, 1, 1, 1};
    // The face is 32.5 m from the camera and about 5 pixels wide, so one pixel covers some 13
    // texels in each direction.
    MeshRenderer& far = cube({0, 0, 30}, Color::white());
    far.material().texture = "checker";
    draw();
    // Nine points within 0.2 m of the middle. The face reaches 0.5 m, so they stay clear of its
    // edges.
    for (float dx : {-0.2f, 0.0f, 0.2f})
        for (float dy : {-0.2f, 0.0f, 0.2f})
            expectNear(atWorld(cam, {dx, dy, 29.5f}), {0.5f, 0, 0.5f}, "the far face", 26);
}

TEST_F(RenderImage, SkinnedModelIsBentByItsBonesOnTheGpu) {
    testing_support::TempDir dir;
    testing_support::writeArmModel(dir.path());
    std::filesystem::create_directories(dir.path() / "animation");
    std::ofstream(dir.path() / "animation/arm.json")
        << R"({"layers": [{"states": [{"name": "Bend", "clip": "Test/Arm#bend", "loop": false}]}]})";
    content().addRoot(dir.path());
    // The cache is emptied after the root is added, so that the model and the controller are read
    // from it.
    Assets::instance().clearCache();
    // The fixture's SetUp registers the render types alone, and the Animator below needs these
    // too.
    registerAnimationTypes();
    Camera& cam = camera({0, 1, -6});
    RenderSettings::ambientLight = {1, 1, 1, 1};
    auto& arm = engine().createObject("Arm");
    arm.addComponent<Model>().setModel("model:Test/Arm");
    draw();
    expectNear(atWorld(cam, {0, 1.8f, -0.5f}), {1, 0, 0}, "standing: the top half is upright");
    expectNear(atWorld(cam, {-0.8f, 1.2f, -0.5f}), {0, 0, 1}, "standing: nothing to the left");
    arm.addComponent<Animator>().setController("anim:arm");
    // The clip lasts 60 frames and doesn't loop, so at frame 70 it holds its last pose.
    frames(70);  // the clip's end: the top half lies over to the left (90 degrees about z)
    draw();
    expectNear(atWorld(cam, {0, 1.8f, -0.5f}), {0, 0, 1}, "bent: the top is gone from above");
    // The joint is at (0, 1). The point (0.2, 1.8) of the upright arm is (0.2, 0.8) from it, and a
    // turn of 90 degrees carries that to (-0.8, 0.2), which is (-0.8, 1.2) in the world.
    expectNear(atWorld(cam, {-0.8f, 1.2f, -0.5f}), {1, 0, 0}, "bent: it lies to the left");
    expectNear(atWorld(cam, {0.3f, 0.3f, -0.5f}), {1, 0, 0}, "the bottom half stays on its bone");
    EXPECT_GE(rs_->stats().drawCalls, 1);
    // dir ends with this test, so the roots and the cached assets that came from it are put back.
    content().setRoots({MARROWVALE_CONTENT_DIR});
    Assets::instance().clearCache();
}

TEST_F(RenderImage, TheSunCastsShadowsAndTheSkyIsAGradient) {
    Camera& cam = camera({0, 3, -8});
    cam.transform().setEulerAngles({15, 0, 0});
    cam.clearFlags = CameraClear::Sky;
    sun({50, 90, 0});  // down and toward +x: the cube's shadow falls on the ground to its right
    engine().find("Sun")->getComponent<Light>()->intensity = 0.5f;
    RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1};
    cube({0, 0.5f, 0}, Color::white());
    MeshRenderer& ground = cube({0, 0, 0}, Color::white());
    ground.shape = Shape::Plane;
    ground.transform().localScale = {6, 1, 6};
    draw();
    // The cube is 1 m high and its right side is at x 0.5. At 50 degrees its shadow is 1 / tan 50
    // = 0.84 m long and ends near x 1.34, so x 1 is inside it. x -2 lies on the side the light
    // comes from.
    const Vec3 shaded{1.0f, 0, 0}, open{-2, 0, 0};
    const Rgb inShadow = atWorld(cam, shaded), inSun = atWorld(cam, open);
    // The ground faces straight up, so light 50 degrees above the horizon gives it sin 50 = 0.766
    // of its strength: 0.2 + 0.5 * 0.766 = 0.58.
    const float sunlit = 0.2f + 0.5f * std::sin(50 * kDeg2Rad);
    expectNear(inShadow, {0.2f, 0.2f, 0.2f}, "behind the cube: ambient light only", 12);
    expectNear(inSun, {sunlit, sunlit, sunlit}, "beside it: sunlit", 12);
    EXPECT_GT(rs_->stats().shadowDrawCalls, 0);
    // The sky: the horizon's haze below the zenith's blue, not the background colour.
    const Rgb top = at(160, 2);
    EXPECT_GT(top.b, top.r + 40) << "blue overhead";
    EXPECT_LT(top.r, 200);
    // Pure blue would pass both checks above, so this one rules out that the camera's background
    // colour was used.
    EXPECT_FALSE(top.r == 0 && top.g == 0 && top.b == 255) << "the sky, not the background";

    // The same point must now be as bright as the open ground, and the shadow pass must draw
    // nothing.
    engine().find("Sun")->getComponent<Light>()->shadows = false;
    draw();
    expectNear(atWorld(cam, shaded), {sunlit, sunlit, sunlit}, "no shadows: sunlit", 12);
    EXPECT_EQ(rs_->stats().shadowDrawCalls, 0);
}

TEST_F(RenderImage, FarAndTinyThingsAreNotDrawn) {
    Camera& cam = camera({0, 0, 0});
    // The clip plane lies far behind everything here, so it can't be the reason why something is
    // left out.
    cam.farClip = 1000;
    cube({0, 0, 10}, Color::white());  // 12 triangles, always drawn
    MeshRenderer& pebble = cube({1, 0, 200}, Color::white());
    MeshRenderer& tower = cube({-5, 0, 150}, Color::white());
    tower.transform().localScale = {10, 10, 10};
    struct Case {
        const char* what;
        float pebbleSize;
        bool fog;
        int triangles;
    };
    // The near cube and the tower make 24 triangles, and the pebble brings them to 36. With fog
    // the tower at 150 m and the pebble at 200 m lie past its end at 100 m, which leaves 12. The
    // end distance is set in every case, so it must have no effect while fog is off.
    for (const Case& c : {Case{"a 1 cm pebble at 200 m is under a pixel", 0.01f, false, 24},
                          Case{"a 1 m box at 200 m is drawn", 1, false, 36},
                          Case{"past linear fog's end nothing is drawn", 1, true, 12}}) {
        pebble.transform().localScale = Vec3(c.pebbleSize);
        RenderSettings::fog = c.fog;
        RenderSettings::fogMode = FogMode::Linear;
        RenderSettings::fogEndDistance = 100;
        draw();
        EXPECT_EQ(rs_->stats().triangles, c.triangles) << c.what;
    }
}

TEST_F(RenderImage, AFarMeshIsDrawnOnlyBeyondItsDistance) {
    Camera& cam = camera({0, 0, 0});
    cam.farClip = 1000;
    MeshRenderer& r = cube({0, 0, 10}, Color::white());  // 12 triangles near
    // The far mesh is made in memory and has no file or key behind it.
    auto quad = std::make_shared<MeshAsset>();
    quad->data = builtinMesh(Shape::Quad);  // 2 triangles far
    r.farMesh = AssetRef<MeshAsset>(quad);
    struct Case {
        const char* what;
        float distance, farDistance;
        int triangles;
    };
    for (const Case& c : {Case{"nearer than its distance: the full mesh", 40, 50, 12},
                          Case{"beyond it: the far mesh", 60, 50, 2},
                          Case{"no distance set: always the full mesh", 60, 0, 12}}) {
        r.transform().localPosition = {0, 0, c.distance};
        // The scale grows with the distance, 4 at 40 m and 6 at 60 m. The size on screen stays the
        // same, so leaving out tiny things can't affect the count.
        r.transform().localScale = Vec3(c.distance / 10);  // the same size on screen
        r.farDistance = c.farDistance;
        draw();
        EXPECT_EQ(rs_->stats().triangles, c.triangles) << c.what;
    }
}

TEST_F(RenderImage, ATriangleDrawsFromItsVertexNumbersBeyondSixteenBits) {
    // Small meshes go to the GPU with 16-bit vertex numbers; one with more vertices than 16 bits count
    // keeps all 32, or its last triangles would take their corners from the start of the mesh.
    camera({0, 0, -5});
    RenderSettings::ambientLight = {1, 1, 1, 1};
    for (uint32_t vertices : {3u, 65537u}) {
        auto mesh = std::make_shared<MeshData>();
        mesh->positions.assign(vertices, Vec3(0));
        // All vertices but the last three sit at the origin. With 65,537 of them the corners are
        // 65534, 65535 and 65536, and the last would wrap to 0 in 16 bits and land on the origin.
        const uint32_t first = vertices - 3;
        mesh->positions[first] = {-1, -1, 0};
        mesh->positions[first + 1] = {0, 1, 0};
        mesh->positions[first + 2] = {1, -1, 0};
        mesh->indices = {first, first + 1, first + 2};
        // The bounds are taken from the positions, so this comes after they are set.
        mesh->computeBounds();
        MeshRenderer& r = cube({0, 0, 0}, {1, 0, 0, 1});
        r.setMeshData(mesh);
        draw();
        // The pixel lies a little below the centre. A triangle with its right corner pulled to the
        // origin would leave it uncovered.
        expectNear(at(160, 100), {1, 0, 0}, vertices == 3 ? "3 vertices" : "65,537 vertices");
        // Without this the first triangle would still cover the pixel and the second case would
        // pass whatever it drew.
        engine().destroyImmediate(r.object());
    }
}

TEST_F(RenderImage, AMeshFileLeavesMemoryOnceOnTheGpuAndIsReadAgainForANewContext) {
    testing_support::TempDir mod;
    std::filesystem::create_directories(mod.path() / "meshes");
    std::ofstream(mod.path() / "meshes" / "triangle.obj") << "v -1 -1 0\nv 0 1 0\nv 1 -1 0\nf 1 2 3\n";
    content().addRoot(mod.path());
    camera({0, 0, -5});
    RenderSettings::ambientLight = {1, 1, 1, 1};
    MeshRenderer& r = cube({0, 0, 0}, {1, 0, 0, 1});
    r.mesh = AssetRef<MeshAsset>::load("mesh:triangle");
    // A reference to the asset's own data, so the checks in the loop see it being emptied.
    const MeshData& data = *r.mesh->data;
    // Before the first draw the file's vertices are in memory.
    ASSERT_EQ(data.positions.size(), 3u);
    for (const char* when : {"drawn first", "drawn by a new renderer"}) {
        draw();
        expectNear(at(160, 100), {1, 0, 0}, when);
        EXPECT_TRUE(data.positions.empty() && data.indices.empty()) << when << ": only the GPU holds it";
        // The count survives the loss of the indices, so it can't be taken from them at this
        // point.
        EXPECT_EQ(data.triangleCount(), 1) << when;
        // Drops the GPU's copy as well. The second round then has nothing left in memory or on the
        // GPU and can draw only by reading the file again.
        rs_->releaseGpu();
    }
}

TEST_F(RenderImage, UiTextsAndPlainPanelsShareOneDraw) {
    SceneObject& canvas = pixelCanvas();
    for (int i = 0; i < 6; ++i) {
        // There is no camera in this test, so the draw counted below is the UI's alone. The panels
        // start at x 10, 60 and so on to 260, with text sizes from 12 to 32.
        Image& panel = image(canvas, {10.0f + 50 * i, 10, 45, 40}, {0.9f, 0.9f, 0.9f, 1});
        label(panel.object(), "42", 12 + 4 * i);  // several sizes: several atlases on one page
    }
    draw();
    EXPECT_EQ(rs_->stats().drawCalls, 1) << "six panels and six texts of six sizes";
    EXPECT_GT(countDark(10, 10, 55, 50), 10) << "the first label's letters";
    EXPECT_GT(countDark(260, 10, 305, 50), 10) << "the last label's letters";
    expectNear(at(12, 12), {0.9f, 0.9f, 0.9f}, "panel");
}

TEST_F(RenderImage, ButtonLooksFollowItsStateAndAClickAtItsPositionFiresIt) {
    camera({0, 0, -5});
    SceneObject& canvas = pixelCanvas();
    Image& face = image(canvas, {100, 60, 120, 40}, Color::white());
    auto& button = face.object().addComponent<Button>();
    int clicks = 0;
    button.clickListeners.push_back([&] { ++clicks; });
    label(face.object(), "Go", 24);
    // A frame runs before each draw so that the button can take on the look of its state.
    frames(1);
    draw();
    expectNear(at(104, 64), {1, 1, 1}, "normal");

    // The mouse is a finger: press at the button's centre, bottom-left pixels.
    const Vec2 centre{160, 180 - 80};
    input().pointerMoved(centre);
    input().mouseButtonDown(0, centre);
    frames(1);
    draw();
    expectNear(at(104, 64), {0.784f, 0.784f, 0.784f}, "pressed");
    // A press alone is not a click: the listener runs when the button is released over it.
    EXPECT_EQ(clicks, 0);
    input().mouseButtonUp(0, centre);
    frames(1);
    EXPECT_EQ(clicks, 1);

    button.interactable = false;
    frames(1);
    draw();
    // The disabled grey of 0.784 is laid with alpha 0.502 over the blue background. Red and green
    // become 0.39, and blue gets the remaining 0.498 on top, 0.89.
    expectNear(at(104, 64), {0.784f * 0.502f, 0.784f * 0.502f, 0.784f * 0.502f + (1 - 0.502f)},
               "disabled, half see-through", 10);
    EXPECT_GT(countDark(100, 60, 220, 100), 20) << "the caption";
}

TEST_F(RenderImage, LampGlowsAndGroundMarksShareTheParticleDraw) {
    camera({0, 0, -5});
    // A red lamp left of centre, a dark mark on a pale floor right of it; the lamp's sun-less scene stays
    // unlit, so the lamp must not be taken for the sun.
    auto& lamp = engine().createObject("Lamp");
    lamp.transform().localPosition = {-1, 0, 0};
    auto& l = lamp.addComponent<Light>();
    l.kind = LightKind::Point;
    l.color = {1, 0, 0, 1};
    l.intensity = 8;
    l.range = 1;
    auto& marks = engine().createObject("Marks").addComponent<GroundMarks>();
    // The mark runs upwards at x 1.5, is 0.6 m wide and faces the camera. That covers about
    // columns 197 to 216, and the check reads 208.
    marks.add({1.5f, -0.5f, 0}, {1.5f, 0.5f, 0}, {0, 0, -1}, 0.6f, {0, 0, 0, 1});
    // A point light is not a sun, even when it is the only light in the scene.
    EXPECT_EQ(Light::sun(), nullptr);
    frames(1);
    draw();
    const Rgb glow = at(124, 90), mark = at(208, 90), bg = at(160, 20);
    EXPECT_GT(glow.r, 200) << "the lamp glows";
    EXPECT_LT(glow.b, 60);
    EXPECT_LT(mark.b, 60) << "the mark darkens the background";
    EXPECT_GT(bg.b, 200);
    EXPECT_EQ(rs_->stats().drawCalls, 1) << "lamps, marks and particles in one call";
    // With no intensity the glow must vanish and the blue background show again.
    l.intensity = 0;
    frames(1);
    draw();
    EXPECT_GT(at(124, 90).b, 200) << "a dark lamp shows nothing";
}

TEST_F(RenderImage, ParticlesAndOnGuiOverlayAreDrawn) {
    camera({0, 0, -5});
    auto& o = engine().createObject("Smoke");
    auto& p = o.addComponent<ParticleEffect>();
    // Without speed the particles stay at the emitter in the middle of the picture, and with equal
    // start and end colours their age makes no difference.
    p.speed = 0;
    p.size = 2;
    p.color = {1, 1, 1, 1};
    p.endColor = {1, 1, 1, 1};
    p.rate = 100;
    // Ten frames at 60 a second and 100 particles a second give about 16 of them.
    frames(10);
    ASSERT_FALSE(p.particles().empty());
    // The component is added by its type and never named in a template, so it needs no
    // registration.
    struct Fps : Component {
        void onGui() override {
            // These boxes count y from the bottom: 0 to 30 here is 150 to 180 from the top, where
            // the check looks.
            gui::label({5, 0, 200, 30}, "FPS 60", {20, Color::black()});
            // Top-left origin of the check below: x 250..310, y 10..90.
            gui::Style wrapped{16, Color::black()};
            wrapped.wrap = true;
            gui::label({250, 90, 60, 80}, "aaaa bbbb cccc", wrapped);
        }
    };
    ui();
    engine().createObject("Fps").addComponent<Fps>();
    frames(1);
    draw();
    const Rgb mid = at(160, 90);
    EXPECT_GT(mid.r, 200) << "white billboards at the emitter";
    EXPECT_GT(countDark(5, 150, 100, 180), 20) << "overlay label";
    // Wrapped at 60 px, the three words take three lines.
    EXPECT_GT(countDark(250, 10, 310, 28), 10) << "first line";
    // This band starts 38 pixels below the top of the box, about two lines of the 16-pixel font,
    // so dark pixels here mean that the text wrapped twice.
    EXPECT_GT(countDark(250, 48, 310, 66), 10) << "third line";
}

}  // namespace
