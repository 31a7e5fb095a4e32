// The SDL window with its OpenGL ES 3 context (or an offscreen one for headless screenshots), the screen mode
// the game switches at run time, and the quit request both runners honour.
#pragma once

#include <filesystem>
#include <string>

struct SDL_Window;

namespace platform {

class Engine;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Marrowvale";
};

class Window {
  public:
    // Opens a window; `offscreen` uses SDL's offscreen video driver (no display server, never shown).
    // Throws std::runtime_error with SDL's reason when no window or context can be made.
    Window(const WindowOptions& options, bool offscreen);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The open window, if any.
    static Window* current();
    // The offscreen window of a headless run, made on first use; null when it cannot be made.
    static Window* offscreen(int width, int height);
    // Closes the headless run's offscreen window (after the engine's renderer let go).
    static void closeOffscreen();

    SDL_Window* sdl() const { return window_; }
    bool isOffscreen() const { return offscreen_; }
    void makeCurrent();
    void swap();
    // The drawable size in pixels.
    int width() const;
    int height() const;
    bool fullscreen() const { return fullscreen_; }
    // Windowed at width x height, or full screen at that resolution.
    void setMode(int width, int height, bool fullscreen);
    void setSize(int width, int height);  // offscreen windows follow the asked size

    // "OpenGL ES 3.0 Mesa ..." of the context.
    std::string glVersion() const;

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    int width_ = 0, height_ = 0;  // for offscreen windows
};

// Asks the running loop (windowed or headless) to stop after this frame: the engine's own quit request.
void requestQuit();

// The game's screen mode switch: resizes or goes full screen when there is a window, and always updates the
// engine's device facts (screen size, full screen).
void setScreenResolution(int width, int height, bool fullScreen);

// Writes the whole frame (scene, UI, overlay) to a PNG. In a headless run it makes an offscreen context on
// demand and draws the current state first. False (with a log line) when it cannot.
bool takeScreenshot(Engine& engine, const std::filesystem::path& file);

}  // namespace platform
