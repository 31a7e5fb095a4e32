/*
 * Runs the engine in an SDL window and turns the window's events, touches and controllers into
 * calls on Input. Each pass of the loop looks for a stop signal, drains the events, polls the
 * controllers, switches text input, runs one engine frame and then sleeps to keep the pace. Event
 * handling and polling share one process-wide record: events open and close the pads in it,
 * polling reads their sticks and remembers what it wrote. At the end the renderer lets go of the
 * window before the window is destroyed.
 */
#include "platform/app/window_runner.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <thread>

#include "platform/app/audio_device.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace {

// Pads are keyed by SDL's instance id and their handles are owned here: each is closed on removal
// or when the run ends. Fingers map SDL's ids to the game's own small numbers, which count up and
// are not reused.
struct Controllers {
    std::map<SDL_JoystickID, SDL_GameController*> open;
    std::map<std::string, float> written;  // last value each axis got from a controller
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 0;
};

Controllers& controllers() {
    static Controllers c;
    return c;
}

// Window points (top left, y down) to screen pixels (bottom left, y up).
Vec2 toScreen(Window& window, float x, float y) {
    // Points and pixels differ on a high-density display. With 800x600 points over 1600x1200
    // pixels the scale is 2, so the point (100, 50) becomes (200, 1100). The floor of 1 keeps a
    // zero-sized window from dividing by zero.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window.sdl(), &ww, &wh);
    const float sx = static_cast<float>(window.width()) / static_cast<float>(std::max(ww, 1));
    const float sy = static_cast<float>(window.height()) / static_cast<float>(std::max(wh, 1));
    return {x * sx, static_cast<float>(window.height()) - y * sy};
}

const char* buttonName(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return "Gamepad A";
        case SDL_CONTROLLER_BUTTON_B:
            return "Gamepad B";
        case SDL_CONTROLLER_BUTTON_X:
            return "Gamepad X";
        case SDL_CONTROLLER_BUTTON_Y:
            return "Gamepad Y";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "Gamepad Back";
        case SDL_CONTROLLER_BUTTON_START:
            return "Gamepad Start";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "Gamepad Left Shoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "Gamepad Right Shoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "Gamepad Up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "Gamepad Down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "Gamepad Left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "Gamepad Right";
        default:
            // Buttons without a name here, such as the guide button or a stick click, are ignored
            // by the caller.
            return nullptr;
    }
}

// A signal handler may do very little, so it just stores the number in a type that can be written
// from one. The frame loop does the logging and quitting.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void onStopSignal(int signal) { g_stopSignal = signal; }

// SIGINT and SIGTERM end the loop like closing the window, so the game quits and flushes as it always does.
class StopSignals {
  public:
    // Clears the flag so that a signal from an earlier run does not end this one, and keeps the
    // previous handlers for the destructor to put back.
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction on {};
        on.sa_handler = onStopSignal;
        sigemptyset(&on.sa_mask);
        sigaction(SIGINT, &on, &oldInt_);
        sigaction(SIGTERM, &on, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // A copy would put the old handlers back a second time, perhaps while another run relies on
    // its own.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

// SDL counts left 1, middle 2, right 3; the game counts left 0, right 1, middle 2. Side buttons
// shift down by one, so SDL's 4 becomes 3.
int mouseButton(Uint8 sdl) {
    return sdl == SDL_BUTTON_LEFT ? 0 : sdl == SDL_BUTTON_RIGHT ? 1 : sdl == SDL_BUTTON_MIDDLE ? 2 : sdl - 1;
}

}  // namespace

void handleWindowEvent(Engine& engine, Window& window, const SDL_Event& e) {
    Input& in = engine.requireSystem<Input>();
    switch (e.type) {
        case SDL_QUIT:
            engine.requestQuit();
            break;
        case SDL_WINDOWEVENT:
            // When focus goes, the key-up events go to another window, so everything held is
            // released here; otherwise a key could stay down for good.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                engine.device().setScreenSize(window.width(), window.height());
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                in.releaseAll();
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                engine.requestQuit();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat)
                in.keyRepeat(Input::keyName(SDL_GetKeyName(e.key.keysym.sym)));
            else
                in.keyDown(Input::keyName(SDL_GetKeyName(e.key.keysym.sym)));
            break;
        case SDL_KEYUP:
            in.keyUp(Input::keyName(SDL_GetKeyName(e.key.keysym.sym)));
            break;
        case SDL_TEXTINPUT:
            in.textInput(e.text.text);
            break;
        // Touches arrive as touches; SDL's mouse copies of them are dropped.
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.pointerMoved(
                    toScreen(window, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            Vec2 p = toScreen(window, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // Moves the pointer first, so that the button acts where the click happened even if no
            // motion event came before it.
            in.pointerMoved(p);
            if (e.type == SDL_MOUSEBUTTONDOWN)
                in.mouseButtonDown(mouseButton(e.button.button), p);
            else
                in.mouseButtonUp(mouseButton(e.button.button), p);
            break;
        }
        case SDL_MOUSEWHEEL:
            in.wheel({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto& fingers = controllers().fingers;
            // SDL gives finger positions as fractions of the window from the top left, so toScreen
            // does not apply. In 1280x720, (0.5, 0.25) becomes (640, 540).
            Vec2 p{e.tfinger.x * static_cast<float>(window.width()),
                   (1 - e.tfinger.y) * static_cast<float>(window.height())};
            if (e.type == SDL_FINGERDOWN) {
                // Every new contact gets a fresh number, even if SDL hands out the same finger id
                // again. Moves and lifts of a finger with no recorded start are dropped.
                int id = controllers().nextFinger++;
                fingers[e.tfinger.fingerId] = id;
                in.touchBegan(id, p);
            } else if (auto it = fingers.find(e.tfinger.fingerId); it != fingers.end()) {
                if (e.type == SDL_FINGERMOTION) {
                    in.touchMoved(it->second, p);
                } else {
                    in.touchEnded(it->second, p);
                    fingers.erase(it);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a device index; for a removed one it is the instance
            // id. The map therefore uses the instance id, so the removal case can find its pad.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                controllers().open[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
                engine.log().write(LogLevel::Info,
                                   std::string("controller: ") +
                                       (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed"));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers().open.find(e.cdevice.which); it != controllers().open.end()) {
                SDL_GameControllerClose(it->second);
                controllers().open.erase(it);
                // A pad pulled out with a stick held must not leave the car driving.
                if (controllers().open.empty()) {
                    // Done only when the last pad goes, since with another still open the next
                    // poll writes that pad's values. Forgetting the written values lets a pad
                    // plugged in later write its axes afresh.
                    for (auto& [name, v] : controllers().written) in.setVirtualAxis(name, 0);
                    controllers().written.clear();
                }
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* n = buttonName(e.cbutton.button)) {
                if (e.type == SDL_CONTROLLERBUTTONDOWN)
                    in.pressVirtualButton(n);
                else
                    in.releaseVirtualButton(n);
            }
            break;
        default:
            break;
    }
}

void pollControllers(Engine& engine) {
    auto& cs = controllers();
    if (cs.open.empty()) return;
    Input& in = engine.requireSystem<Input>();
    // Maps a raw reading to -1..1. What lies beyond the dead zone is stretched over the full
    // range, so the value grows from 0 instead of jumping to 0.15: raw 16384 is about 0.5 and
    // gives (0.5 - 0.15) / 0.85, about 0.41. The clamp catches -32768, which lands just below -1.
    auto stick = [](Sint16 raw) {
        float v = static_cast<float>(raw) / 32767.0f;
        constexpr float dead = 0.15f;  // worn sticks rest a little off centre
        return std::abs(v) < dead ? 0.0f : std::clamp((v - std::copysign(dead, v)) / (1 - dead), -1.0f, 1.0f);
    };
    std::map<std::string, float> now;
    for (auto& [id, c] : cs.open) {
        // With several pads the strongest deflection wins. Looking up now[name] also creates a
        // zero entry for an axis at rest, and that entry is how letting go of a stick writes 0
        // back.
        auto put = [&](const char* name, float v) {
            if (std::abs(v) > std::abs(now[name])) now[name] = v;
        };
        put("HorizontalJoystick", stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)));
        // SDL's vertical axes grow downward, the game's upward.
        put("VerticalJoystick", -stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY)));
        put("Camera X", stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX)));
        put("Camera Y", -stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY)));
        put("Gas", std::max(0.0f, stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT))));
        put("Brake", std::max(0.0f, stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT))));
    }
    for (auto& [name, v] : now) {
        auto it = cs.written.find(name);
        // Exact comparison is enough, because the same raw reading gives the same float.
        if (it != cs.written.end() && it->second == v) continue;
        in.setVirtualAxis(name, v);
        cs.written[name] = v;
    }
}

int runWindowed(Engine& engine, const WindowOptions& options, const WindowLoop& loop) {
    // Declared first so that it is destroyed last: the handlers stay in place through the whole
    // teardown.
    StopSignals signals;
    // Hints have to be set before SDL starts, or it installs its own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours, above, from the first frame on
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        engine.log().write(LogLevel::Error, std::string("no window: ") + SDL_GetError());
        return 1;
    }
    // SDL knows the common pads; a project may ship more mappings in SDL's text format.
    if (auto db = content().find("input/gamecontrollerdb.txt"))
        if (SDL_GameControllerAddMappingsFromFile(db->c_str()) < 0)
            engine.log().write(LogLevel::Warning,
                               "controller mappings " + db->string() + ": " + SDL_GetError());
    std::unique_ptr<Window> window;
    try {
        window = std::make_unique<Window>(options, false);
    } catch (const std::exception& e) {
        engine.log().write(LogLevel::Error, std::string("no window: ") + e.what());
        return 1;
    }
    auto& renderer = engine.requireSystem<RenderSystem>();
    renderer.attachWindow(window.get());
    engine.requireSystem<UiSystem>();
    engine.device().setScreenSize(window->width(), window->height());
    engine.device().setFullScreen(window->fullscreen());
    engine.log().write(LogLevel::Info, "window: " + std::to_string(window->width()) + "x" +
                                           std::to_string(window->height()) + " " + window->glVersion());
    auto audio = AudioDevice::tryOpen(engine);

    bool typing = false;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    using Clock = std::chrono::steady_clock;
    const auto period =
        loop.maxFps > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / loop.maxFps))
            : Clock::duration::zero();
    auto nextFrame = Clock::now();
    // Without a frame count the loop runs until a quit; a count of 0 plays nothing but still goes
    // through the screenshot and teardown.
    for (long long played = 0; !engine.quitRequested() && (!loop.frames || played < *loop.frames); ++played) {
        if (g_stopSignal) {
            engine.log().write(
                LogLevel::Info,
                std::string("window: ") + (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + ", quitting");
            engine.requestQuit();
            break;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleWindowEvent(engine, *window, e);
        // After the events, so a pad opened in this pass is read in the same frame.
        pollControllers(engine);
        // The on-screen keyboard (and IME) only while an input field has focus.
        const bool wantText = engine.requireSystem<UiSystem>().focused() != nullptr;
        if (wantText != typing) {
            typing = wantText;
            if (typing)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
        // Caps the time step, so a stall of 3 s advances the game by 0.25 s rather than in one
        // huge step.
        engine.runFrame(std::min(dt, 0.25f));
        // How long a start takes to show something is timed from outside by this line.
        if (played == 0) engine.log().write(LogLevel::Info, "window: first frame shown");
        if (period > Clock::duration::zero()) {
            // A frame late by more than a period starts the pace afresh rather than racing to catch up.
            nextFrame = std::max(nextFrame + period, Clock::now() - period);
            // Returns at once when the deadline has passed. At 60 fps a frame that runs 5 ms over
            // shortens the next wait by 5 ms, while after a 100 ms stall at most one period is
            // made up.
            std::this_thread::sleep_until(nextFrame);
        }
    }
    int status = 0;
    // Taken while the window still exists. A failure changes the exit status but does not skip the
    // teardown.
    if (loop.screenshot && !takeScreenshot(engine, *loop.screenshot)) status = 1;
    audio.reset();
    // The renderer was given a raw pointer, so it must drop it before window.reset().
    renderer.attachWindow(nullptr);
    for (auto& [id, c] : controllers().open) SDL_GameControllerClose(c);
    // Cleared so that a later run in the same process does not poll closed handles.
    controllers().open.clear();
    window.reset();
    return status;
}

}  // namespace platform
