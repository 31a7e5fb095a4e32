#include "platform/render/window.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// The software GL driver keeps some allocations for the life of its context, which lives as long as the
// process; the leak checker of sanitizer builds is told so.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\n";
}

namespace platform {

namespace {
Window* g_window = nullptr;     // the one a person sees
Window* g_offscreen = nullptr;  // a headless run's, made for screenshots

void initVideo(bool offscreen) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // A headless run must never reach for a display, whatever the environment says.
        if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("no video: ") + SDL_GetError());
    }
    // Held for the process: the GL driver stays loaded when a window closes, so a window reopens fast and
    // the driver's own allocations are not reported as lost by leak checkers.
    static bool held = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)held;
}
}  // namespace

Window::Window(const WindowOptions& options, bool offscreen) : offscreen_(offscreen) {
    initVideo(offscreen);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (offscreen)
        flags |= SDL_WINDOW_HIDDEN;
    else
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN;
    // GLES 3.0 first (what phones have); a GL 3.3 core context runs the same shaders with another version
    // line.
    const int attempts[2][3] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    std::string why;
    for (auto& a : attempts) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a[0]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a[1]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a[2]);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
        if (!window_) {
            why = SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
        why = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_) throw std::runtime_error("cannot open a window with an OpenGL ES 3 context: " + why);
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    fullscreen_ = options.fullscreen && !offscreen;
    width_ = options.width;
    height_ = options.height;
    if (offscreen)
        g_offscreen = this;
    else
        g_window = this;
}

Window::~Window() {
    // GPU objects go while their context still lives.
    if (Engine::exists())
        if (auto* rs = Engine::current().system<RenderSystem>()) {
            if (rs->window() == this)
                rs->attachWindow(nullptr);
            else if (!g_window || g_window == this)
                rs->releaseGpu();
        }
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (g_window == this) g_window = nullptr;
    if (g_offscreen == this) g_offscreen = nullptr;
}

Window* Window::current() { return g_window ? g_window : g_offscreen; }

Window* Window::offscreen(int width, int height) {
    if (g_window) return g_window;
    if (g_offscreen) return g_offscreen;
    try {
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.vsync = false;
        // Owned by the process: tests and scripts reuse one context across engines.
        return new Window(o, true);
    } catch (const std::exception& e) {
        if (Engine::exists()) logError("no offscreen context: {}", e.what());
        return nullptr;
    }
}

void Window::closeOffscreen() { delete g_offscreen; }

void Window::makeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

int Window::width() const {
    if (offscreen_) return width_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    if (offscreen_) return height_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::setSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    SDL_SetWindowSize(window_, width_, height_);
}

void Window::setMode(int width, int height, bool fullscreen) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (offscreen_) {
        setSize(width, height);
        return;
    }
    if (fullscreen) {
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr}, got{};
        int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        if (SDL_GetClosestDisplayMode(display, &want, &got)) SDL_SetWindowDisplayMode(window_, &got);
        SDL_SetWindowSize(window_, width, height);
        // Some servers cannot change the mode; the desktop-sized full screen still works there.
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0)
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, width, height);
    }
    fullscreen_ = fullscreen;
    width_ = width;
    height_ = height;
}

std::string Window::glVersion() const {
    const_cast<Window*>(this)->makeCurrent();
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v ? v : "";
}

void requestQuit() {
    if (Engine::exists()) Engine::current().requestQuit();
}

void setScreenResolution(int width, int height, bool fullScreen) {
    if (g_window) {
        g_window->setMode(width, height, fullScreen);
        width = g_window->width();
        height = g_window->height();
    } else if (g_offscreen) {
        g_offscreen->setSize(width, height);
    }
    if (Engine::exists()) {
        Engine::current().device().setScreenSize(width, height);
        Engine::current().device().setFullScreen(fullScreen);
    }
}

bool takeScreenshot(Engine& engine, const std::filesystem::path& file) {
    auto& rs = engine.requireSystem<RenderSystem>();
    // The present state drawn now: a window's last frame is gone from its back buffer once shown.
    if (!rs.drawNow()) {
        engine.log().write(LogLevel::Error, "screenshot " + file.string() + " failed: no rendering context");
        return false;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = rs.readPixels(w, h);
    if (pixels.empty()) return false;
    // RGBA to RGB in place: each pixel moves down to where no pixel still to be read lies.
    for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i)
        for (size_t k = 0; k < 3; ++k) pixels[i * 3 + k] = pixels[i * 4 + k];
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.c_str(), w, h, 3, pixels.data(), w * 3)) {
        engine.log().write(LogLevel::Error, "screenshot " + file.string() + " failed: cannot write the file");
        return false;
    }
    engine.log().write(LogLevel::Info, "screenshot: " + file.string());
    return true;
}

}  // namespace platform
