// A small windowed scene for checking the window by hand or under Xvfb: lit and fogged shapes, particles, a
// minimap render texture, a button whose click is logged, an FPS label. F9 writes demo.png, escape quits.
//   window_demo [--fullscreen] [--quit-after SECONDS]
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/app/window_runner.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/gui.h"
#include "platform/ui/register_ui.h"

using namespace platform;

namespace {

// Drives the demo from the spinning cube: keys, rotation, the timed exit, the statistics label and
// the button's click.
struct DemoControl : Component {
    // Seconds until the demo quits by itself; zero leaves it running until escape.
    float quitAfter = 0;
    // Points at a text owned by its scene object. It has to be set before the first click, because
    // clicked() uses it without a check.
    Text* caption = nullptr;
    int clicks = 0;
    void update() override {
        Input& in = input();
        if (in.getKeyDown("f9")) takeScreenshot(engine(), "demo.png");
        if (in.getKeyDown("escape")) requestQuit();
        // Passing the opposite of the current state makes the key a toggle between window and full
        // screen, at 1024 by 576 both ways.
        if (in.getKeyDown("f")) setScreenResolution(1024, 576, !engine().device().fullScreen());
        if (in.getKeyDown("space")) log("key: space");
        // Scaling by the frame time gives 30 degrees a second whatever the frame rate. The timed
        // exit below reads unscaled time instead, so a changed time scale does not shift it.
        transform().rotate({0, 30 * engine().time().deltaTime, 0});
        if (quitAfter > 0 && engine().time().unscaledTime > quitAfter) requestQuit();
    }
    void onGui() override {
        const auto& s = engine().requireSystem<RenderSystem>().stats();
        char line[128];
        // A frame time of zero prints 0 instead of dividing by it; 20 ms prints 50. The text is
        // cut to fit the buffer if it grows too long.
        std::snprintf(line, sizeof line, "FPS %.0f  draws %d  tris %d",
                      s.frameTimeMs > 0 ? 1000 / s.frameTimeMs : 0.0, s.drawCalls, s.triangles);
        // The position is worked out from the current screen height, so the label follows a change
        // of resolution.
        gui::label({10, static_cast<float>(engine().device().screenHeight()) - 34, 600, 30}, line,
                   {22, Color::white()});
    }
    void clicked() {
        ++clicks;
        log("clicked {}", clicks);
        caption->text = "Clicked " + std::to_string(clicks);
    }
};

// Makes a picture of fixed size pinned to one point of its parent. The same value serves as both
// anchors and as pivot, so {1, 1} with an offset of {-20, -20} puts the picture's top right corner
// 20 units in from the parent's.
Image& image(SceneObject& parent, Vec2 anchor, Vec2 pos, Vec2 size, Color c) {
    auto& o = engine().createObject("Image", &parent.transform());
    auto& r = o.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    auto& i = o.addComponent<Image>();
    i.color = c;
    return i;
}

}  // namespace

int main(int argc, char** argv) {
    WindowOptions options;
    float quitAfter = 0;
    // Arguments that are not recognised are skipped, and so is --quit-after when no value follows
    // it; when one does, the extra increment steps over it.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fullscreen"))
            options.fullscreen = true;
        else if (!std::strcmp(argv[i], "--quit-after") && i + 1 < argc)
            quitAfter = std::stof(argv[++i]);
    }
    content().setRoots({MARROWVALE_CONTENT_DIR});
    registerRenderTypes();
    registerUiTypes();
    // Inside main this local hides the platform's engine() function, which image() and DemoControl
    // still use.
    Engine engine;
    engine.log().echo = [](LogLevel, const std::string& l) { std::cout << l << std::endl; };

    auto& cam = engine.createObject("Main Camera").addComponent<Camera>();
    cam.object().tag = "MainCamera";
    // From a height of 6 and tilted down by 20 degrees, the view axis meets the ground about 16.5
    // units ahead, near z 2.5.
    cam.transform().setPosition({0, 6, -14});
    cam.transform().setEulerAngles({20, 0, 0});
    cam.backgroundColor = {0.55f, 0.7f, 0.9f, 1};
    engine.createObject("Sun").addComponent<Light>().transform().setEulerAngles({50, -30, 0});
    RenderSettings::fog = true;
    // Fog takes the background's colour so that distant shapes fade into the backdrop instead of
    // standing out against it.
    RenderSettings::fogColor = cam.backgroundColor;
    RenderSettings::fogStartDistance = 10;
    RenderSettings::fogEndDistance = 80;

    auto& ground = engine.createObject("Ground").addComponent<MeshRenderer>();
    ground.shape = Shape::Plane;
    ground.transform().localScale = {12, 1, 12};
    ground.setColor({0.35f, 0.6f, 0.3f, 1});
    const Shape shapes[] = {Shape::Cube, Shape::Sphere, Shape::Capsule, Shape::Cylinder};
    const Color colors[] = {
        {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.4f, 0.9f, 1}, {0.95f, 0.8f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}};
    // Fills a grid of six columns and four rows. For i = 13, 13 % 6 = 1 gives x -6, and the
    // integer division 13 / 6 = 2 gives z 24. Shape and colour share the index i % 4, so a shape
    // keeps its colour.
    for (int i = 0; i < 24; ++i) {
        auto& r = engine.createObject("Shape").addComponent<MeshRenderer>();
        r.shape = shapes[i % 4];
        r.setColor(colors[i % 4]);
        r.transform().setPosition({static_cast<float>(i % 6) * 4 - 10, 1, static_cast<float>(i / 6) * 12});
    }
    auto& spinner = engine.createObject("Spinner");
    spinner.transform().setPosition({0, 1.5f, -4});
    auto& ctl = spinner.addComponent<DemoControl>();
    ctl.quitAfter = quitAfter;
    spinner.addComponent<MeshRenderer>().setColor({1, 0.5f, 0.1f, 1});
    auto& smoke = engine.createObject("Smoke").addComponent<ParticleEffect>();
    smoke.transform().setPosition({4, 0.5f, -4});
    // Particles leave along forward, so this turn sends them straight up; the end colour's zero
    // alpha fades them out.
    smoke.transform().setEulerAngles({-90, 0, 0});
    smoke.color = {1, 0.9f, 0.6f, 1};
    smoke.endColor = {0.6f, 0.6f, 0.6f, 0};

    auto& mapCam = engine.createObject("Map Camera").addComponent<Camera>();
    // This name ties the camera to the canvas picture further down, whose sprite must use the same
    // string.
    mapCam.targetTexture = "minimap";
    mapCam.orthographic = true;
    // Half the height of the view: looking straight down from z 15, it covers z -15 to 45, which
    // takes in the rows at 0 to 36.
    mapCam.orthographicSize = 30;
    mapCam.transform().setPosition({0, 50, 15});
    mapCam.transform().setEulerAngles({90, 0, 0});

    auto& canvas = engine.createObject("Canvas");
    canvas.addComponent<Canvas>().referenceResolution = {1280, 720};
    image(canvas, {1, 1}, {-20, -20}, {200, 200}, Color::white()).sprite = "minimap";
    Image& face = image(canvas, {0.5f, 0}, {0, 40}, {320, 90}, {0.95f, 0.95f, 0.95f, 1});
    auto& button = face.object().addComponent<Button>();
    auto& caption = engine.createObject("Caption", &face.transform()).addComponent<Text>();
    caption.text = "Click me";
    caption.fontSize = 40;
    caption.alignment = TextAlignment::MiddleCenter;
    ctl.caption = &caption;
    // The listener holds a reference to the component, which lives on an object of the engine, and
    // that engine outlasts the window loop below.
    button.clickListeners.push_back([&ctl] { ctl.clicked(); });

    return runWindowed(engine, options);
}
