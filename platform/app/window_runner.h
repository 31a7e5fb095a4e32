// The windowed run: an SDL window with its GLES 3 context, the audio device, the frame loop on real time, and
// the window's events fed to input (keys by the game's names, the mouse as a finger, touches, game
// controllers).
#pragma once

#include <filesystem>
#include <optional>

#include "platform/render/window.h"

union SDL_Event;

namespace platform {

class Engine;
class Window;

// How long the windowed loop plays and how fast.
struct WindowLoop {
    std::optional<long long> frames;                  // stop after this many frames
    std::optional<std::filesystem::path> screenshot;  // written from the last frame before the window closes
    // Frames a second at most, besides vsync (which a virtual display does not pace); 0 leaves them unpaced.
    int maxFps = 60;
};

// Plays frames until the window is closed, the game calls requestQuit(), SIGINT or SIGTERM arrives, or the
// loop's frames are played. 0 on a clean end, 1 when no window could be opened or the screenshot could not be
// written (the reason is logged).
//
// Game controllers (SDL's controller database, plus content/input/gamecontrollerdb.txt when the project ships
// one) feed the virtual registry:
//   left stick   axes "HorizontalJoystick", "VerticalJoystick" (up is +1), as the on-screen joystick does
//   right stick  axes "Camera X", "Camera Y" (up is +1), as the camera touch pad does
//   triggers     axes "Gas" (right) and "Brake" (left), 0..1
//   buttons      "Gamepad A", "Gamepad B", "Gamepad X", "Gamepad Y", "Gamepad Back", "Gamepad Start",
//                "Gamepad Left Shoulder", "Gamepad Right Shoulder", "Gamepad Up"/"Down"/"Left"/"Right"
// A stick or trigger writes its axis only when it moves, so it never fights an on-screen control at rest.
int runWindowed(Engine& engine, const WindowOptions& options, const WindowLoop& loop = {});

// One window event into the engine: input, screen size, quit. Exposed for tests that push events.
void handleWindowEvent(Engine& engine, Window& window, const SDL_Event& event);
// Reads the open controllers' sticks and triggers into the virtual axes (the loop calls it every frame).
void pollControllers(Engine& engine);

}  // namespace platform
