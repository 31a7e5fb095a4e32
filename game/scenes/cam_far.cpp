/*
 * Sets the camera's far clip once on waking, from four distances chosen by device memory.
 */
#include "game/scenes/cam_far.h"

#include "platform/core/engine.h"
#include "platform/render/render_components.h"

namespace game {

void CamFar::describe(platform::TypeBuilder<CamFar>& b) {
    b.field("ram1", &CamFar::ram1);
    b.field("ram2", &CamFar::ram2);
    b.field("ram3", &CamFar::ram3);
    b.field("ram4", &CamFar::ram4);
}

// The highest bound is tested first and each is strict: 1200 gives ram1, 1201 gives ram2, 3500
// still gives ram3.
int CamFar::farFor(int mb) const {
    if (mb > 3500) return ram4;
    if (mb > 2500) return ram3;
    if (mb > 1200) return ram2;
    return ram1;
}

void CamFar::awake() {
    if (auto* cam = getComponent<platform::Camera>())
        cam->farClip = static_cast<float>(farFor(object().engine().device().memoryMB()));
}

}  // namespace game
