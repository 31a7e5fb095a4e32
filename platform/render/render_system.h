// The render server: every frame the visibility pass (headless too), and with a GPU the cameras by depth, the
// UI and the onGui overlay, the frame statistics and screenshots.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace platform {

class Window;
class GlRenderer;

struct RenderStats {
    float frameTimeMs = 0;    // real time of the last frame
    float renderCpuMs = 0;    // time spent drawing it on the CPU side
    int drawCalls = 0;        // the views themselves: scene, sky, particles and UI
    int shadowDrawCalls = 0;  // the sun's shadow map
    int triangles = 0;
    int visibleRenderers = 0;  // visible to any camera
    int cameras = 0;
};

class RenderSystem : public EngineSystem {
  public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;

    void render() override;   // visibility; the scene's cameras when drawing this frame
    void present() override;  // UI and overlay, then shows the frame
    void endFrame() override;

    // Draw with one call per mesh and texture group (true) or one call per renderer.
    bool instancing = true;

    // Frames are drawn to this window each frame from now on; null goes back to drawing only on demand.
    void attachWindow(Window* window);
    Window* window() const { return window_; }
    // Frees every GPU object while the context still lives (the window is closing).
    void releaseGpu();

    // Draws the current state now (scene, UI, and the last frame's onGui overlay) into the frame: the
    // window's back buffer, or an image of ours headless; creates an offscreen context when there is none.
    // False when no context can be made.
    bool drawNow();
    // RGBA rows from the top of the frame drawn last (a window's only until it is shown); empty when nothing
    // was drawn yet.
    std::vector<uint8_t> readPixels(int& width, int& height);

    const RenderStats& stats() const { return stats_; }

    // Runs the visibility pass alone (render() calls it).
    void updateVisibility();

  private:
    bool ensureRenderer();
    void drawScene();
    void drawUi();

    Engine& engine_;
    Window* window_ = nullptr;
    std::unique_ptr<GlRenderer> gl_;
    RenderStats stats_;
    bool frameReady_ = false;
    std::chrono::steady_clock::time_point drawStart_;
};

}  // namespace platform
