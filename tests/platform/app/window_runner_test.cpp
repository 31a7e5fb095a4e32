// The windowed run on SDL's offscreen video driver: SDL events reach input and the UI (a click at a button's
// window position fires it), the screen mode switches, screenshots, and quitting ends the loop; and the audio
// device on the dummy driver mixing two sources under the master volume.
#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/app/audio_device.h"
#include "platform/app/window_runner.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

using namespace platform;

namespace {

// Runs the real window loop without a display. Events are pushed into SDL's own queue from inside
// running frames, so they take the same way into input and UI as a user's.
class WindowRun : public testing_support::EngineTest {
  protected:
    static void SetUpTestSuite() {
        // Done once for the suite, before a test opens a window.
        testing_support::useOffscreenGl();
        // The offscreen window never has keyboard focus; SDL drops controller input without it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }
    void SetUp() override {
        EngineTest::SetUp();
        registerRenderTypes();
    }
};

// Plays a list of steps, one per frame, then quits.
struct Driver : Component {
    // Steps run inside update, so an event pushed by one step is picked up by a later frame;
    // checks therefore sit at least one step behind their push.
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int idle = 0;  // frames after the last step
    void update() override {
        // If nothing else ends the loop, the sixth idle frame asks to quit, so a test cannot hang.
        // Tests that expect an earlier end check next or idle to tell the two apart.
        if (next < steps.size())
            steps[next++]();
        else if (++idle > 5)
            requestQuit();
    }
};

void push(const SDL_Event& e) {
    // SDL_PushEvent wants a pointer to a non-const event, hence the copy. It returns 1 when the
    // event was queued, 0 when a filter dropped it and a negative number on error.
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    // SDL gives mouse events that it makes from touches a special id; 0 makes this one come from a
    // real mouse.
    e.button.which = 0;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

// One run covers the whole way from window to game: a click, two keys, a change of size, a
// screenshot and the close event.
TEST_F(WindowRun, EventsReachInputAndUiAndTheLoopQuitsCleanly) {
    auto& cam = engine().createObject("Cam").addComponent<Camera>();
    cam.object().tag = "MainCamera";
    cam.backgroundColor = {0, 0, 1, 1};
    auto& canvasObj = engine().createObject("Canvas");
    // With a constant pixel size the button keeps its place and size in pixels when the window
    // shrinks later, which the pixel checks below depend on.
    canvasObj.addComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    auto& b = engine().createObject("Buy", &canvasObj.transform());
    auto& r = b.addComponent<UiRect>();
    // With the anchors and the pivot at the corner, anchoredPosition is the distance of the
    // button's bottom-left corner from that of the screen. The button covers x 100 to 300 and y 50
    // to 110, so its centre is (200, 80).
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {100, 50};  // bottom-left pixels
    r.sizeDelta = {200, 60};
    b.addComponent<Image>();
    int clicks = 0;
    b.addComponent<Button>().clickListeners.push_back([&] { ++clicks; });

    bool sawF9 = false, sawPageUp = false;
    testing_support::TempDir out;
    auto& d = engine().createObject("Driver").addComponent<Driver>();
    // Window points from the top left: the button's centre is (200, 720 - 80).
    d.steps = {
        [] {},
        [] { push(mouse(SDL_MOUSEBUTTONDOWN, 200, 640)); },
        [] { push(mouse(SDL_MOUSEBUTTONUP, 200, 640)); },
        [] {},
        [] { push(key(SDL_KEYDOWN, SDLK_F9)); },
        [&] { sawF9 = input().getKeyDown("f9"); },
        [] {
            // Releasing F9 and pressing Page Up in the same step puts two events into one frame;
            // both have to be handled.
            push(key(SDL_KEYUP, SDLK_F9));
            push(key(SDL_KEYDOWN, SDLK_PAGEUP));
        },
        [&] { sawPageUp = input().getKey("page up"); },
        [] { setScreenResolution(640, 360, false); },
        [] {},
        [&] { EXPECT_TRUE(takeScreenshot(engine(), out.path() / "window.png")); },
        [] {
            SDL_Event e{};
            e.type = SDL_QUIT;  // what closing the window sends
            push(e);
        },
    };
    WindowOptions o;
    // The tests do not wait for a display's refresh.
    o.vsync = false;
    EXPECT_EQ(runWindowed(engine(), o), 0);
    // Had the close event been ignored, the Driver would have ended the run itself with idle at 6.
    EXPECT_LE(d.idle, 1) << "closing the window ends the loop";
    EXPECT_EQ(clicks, 1) << "a click at the button's window position";
    EXPECT_TRUE(sawF9);
    EXPECT_TRUE(sawPageUp);
    EXPECT_EQ(engine().device().screenWidth(), 640);
    EXPECT_EQ(engine().device().screenHeight(), 360);
    // The picture is the window's frame at its new size: the blue view with the white button.
    int w = 0, h = 0, n = 0;
    // The final 3 asks for RGB whatever the file holds, so a pixel is three bytes below; n
    // receives the file's own channel count.
    unsigned char* shot = stbi_load((out.path() / "window.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    auto pixel = [&](int x, int y) {
        // Rows are stored from the top without padding. For (200, 280) in a picture 640 wide the
        // offset is (280 * 640 + 200) * 3 = 538200.
        const unsigned char* p = shot + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The button's centre is 80 pixels above the bottom, and rows count from the top, so it lies
    // in row 280 of 360.
    EXPECT_EQ(pixel(200, 360 - 80), (std::vector<int>{255, 255, 255})) << "the button";
    // At x 500 the point is well to the right of the button, which ends at 300.
    EXPECT_EQ(pixel(500, 100), (std::vector<int>{0, 0, 255})) << "the camera's background";
    stbi_image_free(shot);
    EXPECT_GT(engine().requireSystem<RenderSystem>().stats().drawCalls, 0);
    // The engine outlives the window, so the render system must not keep a pointer to it after the
    // loop returns.
    EXPECT_EQ(engine().requireSystem<RenderSystem>().window(), nullptr)
        << "the window let go of the renderer";
}

// A loop of a set number of frames writes its screenshot and keeps to its frame rate; SIGINT and SIGTERM end
// the loop as closing the window does, instead of killing the program before it saves.
TEST_F(WindowRun, FramesScreenshotPaceAndStopSignals) {
    engine().createObject("Cam").addComponent<Camera>().object().tag = "MainCamera";
    testing_support::TempDir out;
    WindowOptions o;
    o.vsync = false;
    WindowLoop loop;
    // The loop ends by itself after 30 frames; this run has no Driver to ask for the quit.
    loop.frames = 30;
    loop.screenshot = out.path() / "last.png";
    loop.maxFps = 60;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runWindowed(engine(), o, loop), 0);
    // Thirty frames have 29 gaps between them, so at 60 frames a second the run takes at least
    // about 0.48 s. There is no upper bound, since a busy machine may be slower.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 29.0 / 60);
    EXPECT_EQ(engine().time().frameCount, 30);
    EXPECT_TRUE(std::filesystem::exists(*loop.screenshot));

    for (int signal : {SIGINT, SIGTERM}) {
        // Resetting first destroys the old engine before the new one is built, so the two never
        // exist side by side.
        engine_.reset();  // a quit is for good: each signal gets a fresh run
        engine_ = std::make_unique<Engine>();
        auto& d = engine().createObject("Driver").addComponent<Driver>();
        // std::raise returns after the handler has run, so the step completes. The two blank steps
        // behind it would move next on to 3 or 4 if the loop kept going.
        d.steps = {[] {}, [signal] { std::raise(signal); }, [] {}, [] {}};
        EXPECT_EQ(runWindowed(engine(), o), 0);
        EXPECT_EQ(d.next, 2u) << "the frame after the signal ends the loop";
        EXPECT_TRUE(engine().log().contains(signal == SIGINT ? "window: SIGINT" : "window: SIGTERM"));
    }
}

// Feeds in a virtual game controller, a finger and typed text. The readings are stored in locals
// while the loop runs and compared after it has ended.
TEST_F(WindowRun, ControllersTouchesAndTypingFeedInput) {
    auto& canvasObj = engine().createObject("Canvas");
    canvasObj.addComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    auto& b = engine().createObject("Pad", &canvasObj.transform());
    auto& r = b.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {640, 360};  // the bottom-left quarter of the screen
    b.addComponent<Image>();
    int clicks = 0;
    b.addComponent<Button>().clickListeners.push_back([&] { ++clicks; });

    SDL_Joystick* pad = nullptr;
    float horizontal = 0, vertical = 0, gas = 0, cameraX = 0;
    std::string typed;
    // Builds a finger event. Down and up carry the same touch and finger ids, which is what makes
    // them one tap.
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;  // fractions of the window from the top left
        e.tfinger.y = y;
        push(e);
    };
    auto& d = engine().createObject("Driver").addComponent<Driver>();
    d.steps = {
        [&] {
            // The controller is attached from a step, with the loop already running, so it arrives
            // the way one plugged in during play does.
            int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                  SDL_CONTROLLER_BUTTON_MAX, 0);
            ASSERT_GE(index, 0) << SDL_GetError();
            pad = SDL_JoystickOpen(index);
            ASSERT_NE(pad, nullptr) << SDL_GetError();
        },
        [] {},
        [&] {
            // SDL's stick axes run from -32768 to 32767 with down as positive, so the lowest Y
            // value is the stick pushed fully up.
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, -16384);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        },
        [] {},
        [&] {
            // Read two steps after the axes were set, which leaves a frame for the values to
            // arrive.
            horizontal = input().virtualAxis("HorizontalJoystick");
            vertical = input().virtualAxis("VerticalJoystick");
            cameraX = input().virtualAxis("Camera X");
            gas = input().virtualAxis("Gas");
        },
        [&] { finger(SDL_FINGERDOWN, 0.25f, 0.75f); },
        [&] { finger(SDL_FINGERUP, 0.25f, 0.75f); },
        [] {},
        [] {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            // The bytes are UTF-8: a plain h and one accented letter of two bytes. Input has to
            // hand them on whole.
            std::strcpy(e.text.text, "h\xc3\xa9");
            push(e);
        },
        [&] { typed = input().inputString(); },
    };
    WindowOptions o;
    o.vsync = false;
    EXPECT_EQ(runWindowed(engine(), o), 0);
    EXPECT_NEAR(horizontal, 1, 1e-3);
    EXPECT_NEAR(vertical, 1, 1e-3) << "stick up is +1";
    // The raw value is -16384 / 32768 = -0.5. The expected -0.41 fits a dead zone of about 0.15:
    // (0.5 - 0.15) / (1 - 0.15) = 0.41.
    EXPECT_NEAR(cameraX, -0.41f, 0.02) << "past the dead zone, rescaled";
    EXPECT_NEAR(gas, 1, 1e-3);
    // The finger at (0.25, 0.75) is a quarter in from the left and a quarter up from the bottom,
    // the middle of the button.
    EXPECT_EQ(clicks, 1) << "a finger tap at the button";
    EXPECT_EQ(typed, "h\xc3\xa9");
    if (pad) SDL_JoystickClose(pad);
}

// Checks real device output. Constant clips make each expected sample a plain sum, whichever
// moment the captured buffer comes from.
TEST_F(WindowRun, AudioDeviceMixesTwoSourcesUnderTheMasterVolume) {
    auto constant = [](float v) {
        // 4800 frames at 48000 Hz last 0.1 s, and the sources loop them. The rate equals the
        // device's, so resampling does not come into it.
        return AssetRef<AudioClip>(std::make_shared<AudioClip>(std::vector<float>(4800, v), 1, 48000));
    };
    auto source = [&](float volume) -> AudioSource& {
        auto& s = engine().createObject("Source").addComponent<AudioSource>();
        s.clip = constant(0.5f);
        s.loop = true;
        s.volume = volume;
        s.play();
        return s;
    };
    AudioSource& a = source(0.5f);
    AudioSource& b = source(1.0f);
    AudioListener::setVolume(0.4f);
    AudioDevice device(engine().requireSystem<AudioSystem>());
    EXPECT_EQ(device.driver(), "dummy");
    EXPECT_EQ(device.sampleRate(), 48000);
    EXPECT_EQ(device.channels(), 2);

    // Guards last, which the device's thread fills through the tap while the test reads it.
    std::mutex m;
    std::vector<float> last;
    device.setTap([&](const float* s, int frames, int channels) {
        std::lock_guard lock(m);
        // The samples are interleaved, so a buffer holds frames times channels floats; they are
        // copied because the test looks at them after the tap has returned.
        last.assign(s, s + frames * channels);
    });
    auto settle = [&] {
        // A few buffers on the device's own clock, with frames going on meanwhile.
        const int64_t start = device.framesMixed();
        // Waits for 3072 more mixed frames, 64 ms at 48000 Hz, so that buffers mixed before a
        // change are behind us. After 200 rounds, at least 2 s, it gives up instead of hanging.
        for (int i = 0; i < 200 && device.framesMixed() < start + 3 * 1024; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The returned copy is made before the lock is released, so the tap cannot change it
        // halfway.
        std::lock_guard lock(m);
        return last;
    };
    auto buf = settle();
    // An empty buffer would let the loop below pass without checking a sample.
    ASSERT_FALSE(buf.empty());
    // The sources give 0.25 and 0.5, and the master volume turns their sum of 0.75 into 0.3.
    for (float s : buf) ASSERT_NEAR(s, (0.5f * 0.5f + 0.5f * 1.0f) * 0.4f, 1e-3);

    b.mute = true;
    buf = settle();
    // With b muted, 0.25 * 0.4 = 0.1 is left.
    for (float s : buf) ASSERT_NEAR(s, 0.5f * 0.5f * 0.4f, 1e-3);
    EXPECT_TRUE(b.isPlaying()) << "a muted source plays on";
    EXPECT_GT(a.time(), 0);
}

}  // namespace
