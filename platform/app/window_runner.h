// The windowed run: an SDL window with its GLES 3 context, the audio device, the frame loop on real time, and
// the window's events fed to input (keys by the game's names, the mouse as a finger, touches, game
// controllers).
#pragma once

#include "platform/render/window.h"

union SDL_Event;

namespace platform {

class Engine;
class Window;

// Plays frames until the window is closed or the game calls requestQuit(). 0 on a clean quit, 1 when no
// window could be opened (the reason is logged).
//
// Game controllers (SDL's controller database, plus content/input/gamecontrollerdb.txt when the project ships
// one) feed the virtual registry:
//   left stick   axes "HorizontalJoystick", "VerticalJoystick" (up is +1), as the on-screen joystick does
//   right stick  axes "Camera X", "Camera Y" (up is +1), as the camera touch pad does
//   triggers     axes "Gas" (right) and "Brake" (left), 0..1
//   buttons      "Gamepad A", "Gamepad B", "Gamepad X", "Gamepad Y", "Gamepad Back", "Gamepad Start",
//                "Gamepad Left Shoulder", "Gamepad Right Shoulder", "Gamepad Up"/"Down"/"Left"/"Right"
// A stick or trigger writes its axis only when it moves, so it never fights an on-screen control at rest.
int runWindowed(Engine& engine, const WindowOptions& options);

// One window event into the engine: input, screen size, quit. Exposed for tests that push events.
void handleWindowEvent(Engine& engine, Window& window, const SDL_Event& event);
// Reads the open controllers' sticks and triggers into the virtual axes (the loop calls it every frame).
void pollControllers(Engine& engine);

}  // namespace platform
