// The renderer on an offscreen OpenGL ES 3.0 context: a lit, fogged test scene checked at chosen pixels, UI
// text and images, render textures, instancing and screenshots.
#include <cstdlib>
#include <fstream>

#include "platform/core/content.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "tests/support/engine_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

using namespace platform;

namespace {

struct Rgb {
    int r, g, b;
};

class RenderImage : public testing_support::EngineTest {
  protected:
    static void SetUpTestSuite() {
        // The Android baseline exactly, with caches kept out of the home folder; no display server needed.
        static testing_support::TempDir cache;
        setenv("MESA_SHADER_CACHE_DIR", (cache.path() / "mesa").c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    }
    void SetUp() override {
        EngineTest::SetUp();
        registerRenderTypes();
        engine().device().setScreenSize(320, 180);
        rs_ = &engine().requireSystem<RenderSystem>();
    }
    Camera& camera(Vec3 at) {
        auto& o = engine().createObject("Main Camera");
        o.tag = "MainCamera";
        o.transform().localPosition = at;
        auto& c = o.addComponent<Camera>();
        c.backgroundColor = {0, 0, 1, 1};
        return c;
    }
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
    void draw() {
        ASSERT_TRUE(rs_->drawNow()) << "no offscreen GLES context";
        pixels_ = rs_->readPixels(w_, h_);
        ASSERT_EQ(w_, 320);
        ASSERT_EQ(h_, 180);
    }
    // x, y in pixels from the top left
    Rgb at(int x, int y) const {
        const uint8_t* p =
            &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Rgb atWorld(const Camera& c, Vec3 p) const {
        Vec3 s = c.worldToScreenPoint(p);
        return at(static_cast<int>(s.x), h_ - 1 - static_cast<int>(s.y));
    }
    static void expectNear(Rgb got, Color want, const char* what, int tolerance = 8) {
        EXPECT_NEAR(got.r, want.r * 255, tolerance) << what;
        EXPECT_NEAR(got.g, want.g * 255, tolerance) << what;
        EXPECT_NEAR(got.b, want.b * 255, tolerance) << what;
    }
    int countDark(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y).r + at(x, y).g + at(x, y).b < 150;
        return n;
    }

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
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = {0.5f, 0.5f, 0.5f, 1};
    RenderSettings::fogStartDistance = 0;
    RenderSettings::fogEndDistance = 50;
    draw();

    const float lit = 0.2f + std::cos(45 * kDeg2Rad);
    const float nearFog = RenderSettings::fogFactor(4.5f);
    expectNear(atWorld(cam, {0, 0, -0.5f}),
               {lit * nearFog + 0.5f * (1 - nearFog), 0.5f * (1 - nearFog), 0.5f * (1 - nearFog)},
               "near red cube, lit, a little fog");
    const float farFog = RenderSettings::fogFactor(glm::length(Vec3(12, 0, 39.5f) - Vec3(0, 0, -5)));
    expectNear(atWorld(cam, {12, 0, 39.5f}),
               {0.5f * (1 - farFog), lit * farFog + 0.5f * (1 - farFog), 0.5f * (1 - farFog)},
               "far green cube, mostly fog");
    expectNear(at(2, 2), {0, 0, 1}, "background");
    EXPECT_EQ(rs_->stats().drawCalls, 1) << "both cubes share mesh and texture: one instanced draw";
    EXPECT_EQ(rs_->stats().triangles, 24);

    // Unlit sides: the sun behind the camera's view of the faces leaves ambient only.
    RenderSettings::fog = false;
    engine().find("Sun")->transform().setEulerAngles({0, 180, 0});  // light travels -z: it hits the far sides
    rs_->instancing = false;
    draw();
    expectNear(atWorld(cam, {0, 0, -0.5f}), {0.2f, 0, 0}, "ambient only");
    EXPECT_EQ(rs_->stats().drawCalls, 2) << "one draw per renderer without instancing";
}

TEST_F(RenderImage, FieldOfViewAndFarClipChangeWhatIsDrawn) {
    Camera& cam = camera({0, 0, 0});
    cam.farClip = 30;
    RenderSettings::ambientLight = {1, 1, 1, 1};
    cube({0, 0, 40}, {1, 1, 1, 1});
    draw();
    expectNear(at(160, 90), {0, 0, 1}, "beyond the far clip");
    cam.farClip = 100;
    draw();
    expectNear(at(160, 90), {1, 1, 1}, "inside the far clip");
    expectNear(at(40, 10), {0, 0, 1}, "wide view: the corner shows the sky");
    cam.fieldOfView = 1;
    draw();
    expectNear(at(40, 10), {1, 1, 1}, "narrow view: the cube fills most of the screen");
}

TEST_F(RenderImage, TexturesRenderTexturesTextAndScreenshots) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "textures");
    std::filesystem::create_directories(dir.path() / "materials");
    {
        // A 1 x 1 green PNG, written by hand: signature, IHDR, IDAT, IEND.
        const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                     0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                     0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                     0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0x60, 0xF8, 0xCF, 0x00,
                                     0x00, 0x02, 0x02, 0x01, 0x00, 0x7B, 0x05, 0x2A, 0x39, 0x00, 0x00, 0x00,
                                     0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        std::ofstream(dir.path() / "textures/green.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png), sizeof png);
    }
    std::ofstream(dir.path() / "materials/grass.json")
        << R"({"color": [1, 1, 1, 1], "texture": "green.png"})";
    content().addRoot(dir.path());

    Camera& cam = camera({0, 0, -3});
    RenderSettings::ambientLight = {1, 1, 1, 1};
    MeshRenderer& c = cube({0, 0, 0}, {1, 1, 1, 1});
    c.setSharedMaterial(AssetRef<Material>::load("mat:grass"));

    // A second camera paints the minimap texture yellow; a UI image shows it.
    auto& mapCam = engine().createObject("MapCam").addComponent<Camera>();
    mapCam.targetTexture = "minimap";
    mapCam.backgroundColor = {1, 1, 0, 1};
    mapCam.transform().setPosition({0, 100, 0});
    rs_->uiSource = [](UiDrawList& out) {
        UiDrawItem map;
        map.rect = {250, 10, 60, 60};
        map.texture = "minimap";
        out.push_back(map);
        UiDrawItem button;
        button.rect = {10, 120, 150, 50};
        button.color = {0.9f, 0.9f, 0.9f, 1};
        out.push_back(button);
        UiDrawItem label;
        label.rect = button.rect;
        label.text = "Buy car";
        label.fontSize = 28;
        label.color = Color::black();
        label.alignment = TextAnchor::MiddleCenter;
        out.push_back(label);
        UiDrawItem bar;
        bar.rect = {10, 10, 100, 10};
        bar.color = {1, 0, 0, 1};
        bar.fill = FillMethod::Horizontal;
        bar.fillAmount = 0.5f;
        out.push_back(bar);
    };
    draw();
    expectNear(atWorld(cam, {0, 0, -0.5f}), {0, 1, 0}, "textured cube");
    expectNear(at(280, 40), {1, 1, 0}, "render texture in a UI image");
    expectNear(at(12, 122), {0.9f, 0.9f, 0.9f}, "button face");
    EXPECT_GT(countDark(10, 120, 160, 170), 100) << "the label's letters";
    EXPECT_EQ(countDark(10, 120, 40, 170), 0) << "text is centred, the left of the button is plain";
    expectNear(at(30, 15), {1, 0, 0}, "filled half of the bar");
    expectNear(at(90, 15), {0, 0, 1}, "empty half shows the scene");

    // The screenshot holds what was drawn.
    testing_support::TempDir out;
    const auto file = out.path() / "shots/scene.png";
    ASSERT_TRUE(takeScreenshot(engine(), file));
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(file.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    const unsigned char* p = img + (static_cast<size_t>(40) * 320 + 280) * 3;
    EXPECT_NEAR(p[0], 255, 8);
    EXPECT_NEAR(p[1], 255, 8);
    EXPECT_NEAR(p[2], 0, 8);
    stbi_image_free(img);
    EXPECT_TRUE(engine().log().contains("screenshot: "));
}

TEST_F(RenderImage, ParticlesAndOnGuiOverlayAreDrawn) {
    camera({0, 0, -5});
    auto& o = engine().createObject("Smoke");
    auto& p = o.addComponent<ParticleEffect>();
    p.speed = 0;
    p.size = 2;
    p.color = {1, 1, 1, 1};
    p.endColor = {1, 1, 1, 1};
    p.rate = 100;
    frames(10);
    ASSERT_FALSE(p.particles().empty());
    struct Fps : Component {
        RenderSystem* rs = nullptr;
        void onGui() override {
            UiDrawItem t;
            t.rect = {5, 150, 200, 30};
            t.text = "FPS 60";
            t.fontSize = 20;
            t.color = Color::black();
            rs->overlay.push_back(t);
        }
    };
    engine().createObject("Fps").addComponent<Fps>().rs = rs_;
    frames(1);
    draw();
    const Rgb mid = at(160, 90);
    EXPECT_GT(mid.r, 200) << "white billboards at the emitter";
    EXPECT_GT(countDark(5, 150, 100, 180), 20) << "overlay label";
}

}  // namespace
