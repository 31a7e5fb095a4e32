/*
 * Switches between the minimap and the big map, and moves and zooms the big map's camera. Opening
 * recentres the camera before activating it, so an earlier pan is not kept, while the zoom size
 * is. References are tested before use, so a partly wired scene still switches the rest.
 */
#include "game/ambient/map_controls.h"

#include "platform/core/engine.h"

namespace game {

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void Minimap_set::Open_bigmap() {
    if (bigmap_camera) {
        bigmap_camera->transform().localPosition = platform::Vec3(0);
        bigmap_camera->object().setActive(true);
    }
    show(bigmap_canvas, true);
    show(minimap_canvas, false);
    // World rotation is cleared here, so the items ignore their parent's turn on the big map;
    // closing clears the local rotation instead, and they turn with the parent again.
    if (items_rotation) items_rotation->transform().setRotation(platform::kIdentity);
}

void Minimap_set::Close_bigmap() {
    if (bigmap_camera) bigmap_camera->object().setActive(false);
    show(bigmap_canvas, false);
    show(minimap_canvas, true);
    if (items_rotation) items_rotation->transform().localRotation = platform::kIdentity;
}

void Minimap_set::Bigmap_reset() {
    if (bigmap_camera) bigmap_camera->transform().localPosition = platform::Vec3(0);
}

void Minimap_set::zoom(int direction) {
    if (!bigmap_camera) return;
    for (int s = 0; s < 3; ++s) {
        // Exact comparison works for sizes assigned from this same table; a size set elsewhere
        // must equal a step to be zoomed.
        if (bigmap_camera->size != kZoomSteps[s]) continue;
        int next = s + direction;
        if (next >= 0 && next < 3) bigmap_camera->size = kZoomSteps[next];
        // Leaving after the first match keeps one press to one step: otherwise 200 would become
        // 300, match again and end at 400. At 200, direction -1 gives index -1 and nothing
        // changes.
        return;
    }
}

void Minimap_set::Map_plus() { zoom(-1); }
void Minimap_set::Map_minus() { zoom(+1); }

void Minimap_set::OnDragInMinimapRendererArea(const platform::Vec3& start, const platform::Vec3& current) {
    if (!bigmap_camera) return;
    platform::Transform& cam = bigmap_camera->transform();
    // Scaled by frame time on each call: a difference of 5 units in a 0.02 s frame moves the
    // camera by -1.
    cam.setPosition(cam.position() + (current - start) * kDragFactor * platform::time().deltaTime);
}

void Minimap_set::describe(platform::TypeBuilder<Minimap_set>& t) {
    t.field("bigmap_camera", &Minimap_set::bigmap_camera)
        .field("bigmap_canvas", &Minimap_set::bigmap_canvas)
        .field("minimap_canvas", &Minimap_set::minimap_canvas)
        .field("items_rotation", &Minimap_set::items_rotation);
    t.action("Open_bigmap", &Minimap_set::Open_bigmap)
        .action("Close_bigmap", &Minimap_set::Close_bigmap)
        .action("Bigmap_reset", &Minimap_set::Bigmap_reset)
        .action("Map_plus", &Minimap_set::Map_plus)
        .action("Map_minus", &Minimap_set::Map_minus);
}

void MapOpenClose::MapOpen() { show(Other_Controllers, false); }
void MapOpenClose::MapClose() { show(Other_Controllers, true); }

void MapOpenClose::describe(platform::TypeBuilder<MapOpenClose>& t) {
    t.field("Other_Controllers", &MapOpenClose::Other_Controllers);
    t.action("MapOpen", &MapOpenClose::MapOpen).action("MapClose", &MapOpenClose::MapClose);
}

}  // namespace game
