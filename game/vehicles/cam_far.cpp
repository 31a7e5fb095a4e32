/*
 * Sets the camera's far clip once from the device's memory, then steps its field of view each
 * frame, wider while the followed vehicle's nitro runs and back afterwards. The vehicle is found
 * through the chase camera on the same object; without a target, update changes nothing.
 */
#include "game/vehicles/cam_far.h"

#include "game/police/ai_vehicle.h"
#include "game/vehicles/vehicle_camera.h"
#include "game/vehicles/vehicle_control.h"
#include "platform/core/engine.h"
#include "platform/kits/motion_blur.h"
#include "platform/render/render_components.h"

namespace game {

void CamFar::describe(platform::TypeBuilder<CamFar>& b) {
    b.field("ram1", &CamFar::ram1);
    b.field("ram2", &CamFar::ram2);
    b.field("ram3", &CamFar::ram3);
    b.field("ram4", &CamFar::ram4);
}

// The limits are strict and tested from the top: 3500 falls to ram3, 1200 to ram1.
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

void CamFar::update() {
    auto* chase = getComponent<VehicleCamera>();
    platform::Transform* vehicle = chase ? chase->target.get() : nullptr;
    if (!vehicle) return;
    auto* model = vehicle->object().getComponent<DriveModel>();
    const bool nitro = model && model->nitro_fx;
    auto* cam = getComponent<platform::Camera>();
    // The traffic manager names the driving camera; normally it is this one.
    platform::Camera* driving = cam;
    if (AIContoller* traffic = AIContoller::manager.get(); traffic && traffic->vehicleCamera)
        if (auto* named = traffic->vehicleCamera->getComponent<platform::Camera>()) driving = named;
    // The step starts from the driving camera's angle. When that is this camera, going from 60 to
    // 100 takes 80 frames.
    if (cam && driving)
        cam->fieldOfView =
            platform::moveTowards(driving->fieldOfView, nitro ? kNitroFov : kPlainFov, kFovStep);
    if (auto* blur = getComponent<platform::MotionBlur>()) blur->setEnabled(nitro);
}

}  // namespace game
