// The minimap camera and its render area, and the camera motion blur on an offscreen GLES 3.0 context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "platform/kits/minimap.h"
#include "platform/kits/motion_blur.h"
#include "platform/kits/register_kits.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_controls.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;

// It is a Component so that it fits the map's receiver list, and a MinimapDragReceiver so that the
// map can call it; each pair is the drag's start and current world point.
struct DragLog : Component, MinimapDragReceiver {
    std::vector<std::pair<Vec3, Vec3>> drags;
    void onMinimapDrag(const Vec3& s, const Vec3& c) override { drags.emplace_back(s, c); }
};

class MapAndBlurTest : public testing_support::EngineTest {
  protected:
    // Runs once before the first test of the suite, so offscreen GL is chosen before an engine is
    // set up.
    static void SetUpTestSuite() { testing_support::useOffscreenGl(); }
    void SetUp() override {
        EngineTest::SetUp();
        registerKitsTypes();
    }
};

TEST_F(MapAndBlurTest, MinimapLooksDownIntoItsImageAndReportsDragsInWorldUnits) {
    SceneObject& canvas = engine().createObject("Canvas");
    canvas.addComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    SceneObject& view = engine().createObject("Map", &canvas.transform());
    auto& rect = view.addComponent<UiRect>();
    // Anchors and pivot in one corner make the rect span x 100 to 500 and y 100 to 300 in screen
    // pixels, with its centre at (300, 200). The pointer positions below rely on this.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
    rect.anchoredPosition = {100, 100};
    rect.sizeDelta = {400, 200};
    auto& image = view.addComponent<Image>();
    view.addComponent<DragArea>();
    auto& area = view.addComponent<MinimapRenderArea>();

    SceneObject& cam = engine().createObject("MapCamera");
    cam.transform().setPosition({100, 50, 200});
    cam.transform().setEulerAngles({90, 0, 0});  // looking down, north up
    auto& map = cam.addComponent<MinimapCamera>();
    // The size is the full height shown in world units: the orthographic size is half of it, 150,
    // and the 2:1 image makes the width 600.
    map.size = 300;
    map.image = &image;
    auto& receiver = engine().createObject("Minimap_set").addComponent<DragLog>();
    map.dragReceivers = {Ref<Component>(receiver)};
    area.minimap = &map;
    frames(1);

    Camera& c = *map.camera();
    EXPECT_TRUE(c.orthographic);
    EXPECT_FLOAT_EQ(c.orthographicSize, 150);
    EXPECT_FLOAT_EQ(c.aspect, 2);
    EXPECT_FALSE(c.targetTexture.empty());
    EXPECT_EQ(image.sprite, c.targetTexture) << "the image shows what the camera renders";
    // The texture: no more texels than the image's 400 x 200 pixels, and never above the resolution asked.
    for (auto [resolution, width, height] : {std::tuple{512, 400, 200}, {128, 256, 128}}) {
        // The resolution limits the height: 512 leaves the image's 400 x 200 as it is, while 128
        // gives 128 rows and, at an aspect of 2, 256 columns.
        map.resolution = resolution;
        frames(1);
        EXPECT_EQ(c.targetWidth, width) << "resolution " << resolution;
        EXPECT_EQ(c.targetHeight, height) << "resolution " << resolution;
    }

    // Image centre, right edge and top edge: 300 units tall, 600 wide.
    auto near = [](std::optional<Vec3> p, Vec3 want) {
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(glm::distance(*p, want), 0, 1e-3) << p->x << "," << p->y << "," << p->z;
    };
    // 300 units over 200 pixels is 1.5 units a pixel, so 200 pixels right of the centre adds 300
    // to x and 100 pixels up adds 150 to z. The y stays at the camera's 50.
    near(map.screenToWorld({300, 200}), {100, 50, 200});
    near(map.screenToWorld({500, 200}), {400, 50, 200});
    near(map.screenToWorld({300, 300}), {100, 50, 350});
    EXPECT_FALSE(map.screenToWorld({50, 50}).has_value());

    PointerEvent e;
    e.phase = PointerPhase::Begin;
    e.pressPosition = e.position = {300, 200};
    area.onDrag(e);
    e.phase = PointerPhase::Move;
    e.position = {320, 210};
    area.onDrag(e);
    // Begin alone reports nothing; the one report comes with the move. Its 20 and 10 pixels become
    // 30 and 15 units from the press point.
    ASSERT_EQ(receiver.drags.size(), 1u);
    near(receiver.drags[0].first, {100, 50, 200});
    near(receiver.drags[0].second, {130, 50, 215});

    map.size = 200;  // a zoom step
    frames(1);
    EXPECT_FLOAT_EQ(c.orthographicSize, 100);
}

TEST_F(MapAndBlurTest, MotionBlurBlendsThePreviousFrameWhileEnabled) {
    engine().device().setScreenSize(64, 36);
    auto& rs = engine().requireSystem<RenderSystem>();
    SceneObject& o = engine().createObject("Main Camera");
    o.tag = "MainCamera";
    auto& cam = o.addComponent<Camera>();
    auto& blur = o.addComponent<MotionBlur>();
    blur.amount = 0.5f;
    auto centre = [&] {
        int w = 0, h = 0;
        EXPECT_TRUE(rs.drawNow()) << "no offscreen GLES context";
        auto px = rs.readPixels(w, h);
        // Four bytes a pixel: in a 64 x 36 frame the centre is pixel 18 * 64 + 32 = 1184, at byte
        // 4736.
        const uint8_t* p =
            &px[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4];
        return Vec3(p[0], p[1], p[2]);
    };

    cam.backgroundColor = {1, 0, 0, 1};
    frames(1);
    Vec3 first = centre();
    EXPECT_NEAR(first.x, 255, 2) << "the first frame has nothing to blend with";
    EXPECT_NEAR(first.y, 0, 2);
    cam.backgroundColor = {0, 1, 0, 1};
    frames(1);
    Vec3 blurred = centre();
    // An amount of 0.5 mixes red and green evenly, about 127.5 in each channel.
    EXPECT_NEAR(blurred.x, 128, 8) << "half of the red frame before";
    EXPECT_NEAR(blurred.y, 128, 8);

    // The camera's target must be cleared by the disabling itself, as it is checked before another
    // frame runs.
    blur.setEnabled(false);
    EXPECT_TRUE(cam.targetTexture.empty()) << "the camera draws to the screen again";
    frames(1);
    Vec3 sharp = centre();
    EXPECT_NEAR(sharp.x, 0, 2);
    EXPECT_NEAR(sharp.y, 255, 2);
}

}  // namespace
