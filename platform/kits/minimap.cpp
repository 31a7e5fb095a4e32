/*
 * Keeps an orthographic camera in step with the map's fields and turns image pixels back into
 * world points with the same view arithmetic. apply() and screenToWorld() both rely on the camera
 * that awake() finds or adds. A drag travels from MinimapRenderArea::onDrag through
 * screenToWorld() to notifyDrag(), which hands it to receiver components first and code listeners
 * second.
 */
#include "platform/kits/minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace platform {

void MinimapCamera::describe(TypeBuilder<MinimapCamera>& t) {
    t.field("size", &MinimapCamera::size)
        .field("image", &MinimapCamera::image)
        .field("texture", &MinimapCamera::texture)
        .field("resolution", &MinimapCamera::resolution)
        .field("dragReceivers", &MinimapCamera::dragReceivers);
}

void MinimapCamera::awake() {
    Camera* c = getComponent<Camera>();
    camera_ = c ? c : &object().addComponent<Camera>();
    ownTexture_ = "minimap" + ResolveContext::liveHandle(this);
}

const std::string& MinimapCamera::textureName() const { return texture.empty() ? ownTexture_ : texture; }

void MinimapCamera::apply() {
    Camera* c = camera_.get();
    if (!c) return;
    float aspect = 1;
    int height = resolution;
    if (Image* img = image.get()) {
        Rect r = screenRectOf(img->object());
        if (r.width > 0 && r.height > 0) {
            aspect = r.width / r.height;
            // No more texels than the image shows pixels: a software renderer keeps every one in our memory.
            height = std::min(height, static_cast<int>(std::ceil(r.height)));
        }
        img->sprite = textureName();
    }
    c->orthographic = true;
    c->orthographicSize = std::max(size, 0.01f) * 0.5f;
    c->aspect = aspect;
    c->targetTexture = textureName();
    c->targetHeight = std::max(height, 16);
    // Width follows the height after its cap and floor, rounded to the nearest texel: a 200 by 100
    // pixel image at resolution 512 gives height 100, aspect 2 and width 200.
    c->targetWidth = std::max(static_cast<int>(static_cast<float>(c->targetHeight) * aspect + 0.5f), 16);
}

std::optional<Vec3> MinimapCamera::screenToWorld(Vec2 pixel, bool clampToImage) const {
    Camera* c = camera_.get();
    Image* img = image.get();
    if (!c || !img) return std::nullopt;
    Rect r = screenRectOf(img->object());
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    Vec2 uv = (pixel - r.min()) / r.size();
    if (clampToImage)
        uv = glm::clamp(uv, Vec2(0), Vec2(1));
    else if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1)
        return std::nullopt;
    // Must match the view height set in apply(), or picked points drift from the picture. With
    // size 300 on a 200 by 100 image, halfH is 150 and halfW 300, so uv (0.75, 0.5) lands 150
    // units along the camera's right.
    float halfH = std::max(size, 0.01f) * 0.5f;
    float halfW = halfH * (r.width / r.height);
    const Transform& t = c->transform();
    return t.position() + t.right() * ((uv.x * 2 - 1) * halfW) + t.up() * ((uv.y * 2 - 1) * halfH);
}

// Entries that are empty or do not implement MinimapDragReceiver are skipped; listeners are called
// directly, outside guarded().
void MinimapCamera::notifyDrag(const Vec3& start, const Vec3& current) {
    for (auto& r : dragReceivers)
        if (auto* recv = dynamic_cast<MinimapDragReceiver*>(r.get()))
            engine().guarded(*r, "onMinimapDrag", [&] { recv->onMinimapDrag(start, current); });
    for (auto& l : dragListeners) l(start, current);
}

void MinimapRenderArea::onDrag(const PointerEvent& e) {
    MinimapCamera* m = minimap.get();
    if (!m) return;
    if (e.phase == PointerPhase::Begin) {
        // Anchored where the press happened, not where the pointer is by now.
        start_ = m->screenToWorld(e.pressPosition, true).value_or(Vec3(0));
        return;
    }
    if (e.phase != PointerPhase::Move) return;
    // A finger that slides off the map keeps dragging from its edge.
    if (auto current = m->screenToWorld(e.position, true)) m->notifyDrag(start_, *current);
}

}  // namespace platform
