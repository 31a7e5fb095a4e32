/*
 * Drives drawing for the engine from one lazily made GlRenderer, which is tied to the GL context
 * it was created in. A windowed frame runs in two halves: render() marks visible renderers and
 * draws the cameras, then present() adds the UI and swaps. drawNow() does both halves at once
 * without swapping, and can work without an attached window. The statistics and the start time are
 * shared by both paths, so drawScene() has to come before drawUi().
 */
#include "platform/render/render_system.h"

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_components.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace platform {

RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {
    // The UI lays text out with the font it is drawn with.
    setTextMeasure([](std::string_view text, float px, const std::string& font) {
        return Font::named(font).measure(std::string(text), px);
    });
}

// Clears the text measure hook as well, since it was installed by the constructor.
RenderSystem::~RenderSystem() {
    releaseGpu();
    setTextMeasure({});
}

void RenderSystem::releaseGpu() {
    if (!gl_) return;
    // Deleting GL objects acts on whichever context is current, so the renderer's own is selected
    // first.
    if (Window* w = window_ ? window_ : Window::current()) w->makeCurrent();
    gl_.reset();
    frameReady_ = false;
}

void RenderSystem::attachWindow(Window* window) {
    // Must run before window_ changes, because releaseGpu() picks the context through the old
    // value. Attaching the same window again keeps the renderer.
    if (window_ != window) releaseGpu();
    window_ = window;
}

void RenderSystem::updateVisibility() {
    std::vector<std::pair<Frustum, LayerMask>> views;
    for (Camera* c : Camera::allEnabled()) views.emplace_back(c->frustum(), c->cullingMask);
    int visible = 0;
    for (MeshRenderer* r : MeshRenderer::all()) {
        bool seen = false;
        if (r->isActiveAndEnabled() && !r->object().destroyed() && !views.empty()) {
            const Bounds b = r->bounds();
            const int layer = r->object().layer();
            for (auto& [f, mask] : views)
                if (mask.contains(layer) && frustumIntersects(f, b)) {
                    seen = true;
                    break;
                }
        }
        // Written for disabled renderers too, so a flag from an earlier pass cannot linger.
        r->visible_ = seen;
        visible += seen;
    }
    stats_.visibleRenderers = visible;
}

// After a failure gl_ stays null, so the next call tries again.
bool RenderSystem::ensureRenderer() {
    if (gl_) return true;
    // Headless, the window only holds the context: frames go to the renderer's own image, so its surface
    // stays one pixel instead of another screen's worth of colour and depth.
    Window* w = window_ ? window_ : Window::offscreen(1, 1);
    if (!w) return false;
    w->makeCurrent();
    try {
        gl_ = std::make_unique<GlRenderer>();
    } catch (const std::exception& e) {
        logError("renderer cannot start: {}", e.what());
        return false;
    }
    return true;
}

void RenderSystem::drawScene() {
    drawStart_ = std::chrono::steady_clock::now();
    // visibleRenderers is left alone: the visibility pass has already set it for this frame.
    stats_.drawCalls = stats_.shadowDrawCalls = stats_.triangles = stats_.cameras = 0;
    int width = engine_.device().screenWidth(), height = engine_.device().screenHeight();
    if (window_) {
        width = window_->width();
        height = window_->height();
    }
    gl_->beginFrame(width, height, window_ != nullptr);
    // Cameras that feed textures first, so screen cameras and the UI see this frame's pictures.
    auto cams = Camera::allEnabled();
    bool fedTextures = false;
    for (Camera* c : cams)
        if (!c->targetTexture.empty()) {
            gl_->drawCamera(*c, instancing, stats_);
            fedTextures = true;
        }
    // Runs once after the whole group, and not at all when no camera fed a texture.
    if (fedTextures) gl_->settleTexturePasses();
    for (Camera* c : cams)
        if (c->targetTexture.empty()) gl_->drawCamera(*c, instancing, stats_);
}

void RenderSystem::drawUi() {
    if (auto* ui = engine_.system<UiSystem>()) gl_->drawUi(ui->buildDrawList(), stats_);
}

void RenderSystem::render() {
    updateVisibility();
    // Visibility is already updated by now, so it holds headless too. Testing window_ first keeps
    // a headless frame from creating a context.
    if (!window_ || !ensureRenderer()) return;
    window_->makeCurrent();
    drawScene();
}

void RenderSystem::present() {
    if (!window_ || !gl_) return;
    drawUi();
    // Taken before the swap, so waiting for vsync is not counted.
    stats_.renderCpuMs =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - drawStart_).count();
    window_->swap();
    frameReady_ = true;
}

// Seconds to milliseconds: 0.016 becomes 16.
void RenderSystem::endFrame() { stats_.frameTimeMs = engine_.time().unscaledDeltaTime * 1000.0f; }

bool RenderSystem::drawNow() {
    if (!ensureRenderer()) return false;
    (window_ ? window_ : Window::current())->makeCurrent();
    updateVisibility();
    drawScene();
    // The overlay still holds the last frame's onGui: the picture is that frame's, hooks are not run twice.
    drawUi();
    gl_->finish();
    stats_.renderCpuMs =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - drawStart_).count();
    frameReady_ = true;
    return true;
}

std::vector<uint8_t> RenderSystem::readPixels(int& width, int& height) {
    width = height = 0;
    // Releasing the GPU clears frameReady_, so a new renderer yields nothing, with both sizes 0,
    // until it has drawn.
    if (!gl_ || !frameReady_) return {};
    (window_ ? window_ : Window::current())->makeCurrent();
    return gl_->readFrame(width, height);
}

}  // namespace platform
