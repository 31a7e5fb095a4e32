/*
 * Places the camera after the frame's other updates, from the target vehicle and the current view
 * number. View 0 is a chase shortened by obstacles, view 1 a longer chase without that test, and
 * higher numbers copy a transform from the vehicle's list. The chase views turn first and then
 * step back from a point above the vehicle.
 */
#include "game/vehicles/vehicle_camera.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"

namespace game {

using platform::Vec3;

// With three list entries the numbers run 0, 1, 2, 3, 0; numbers 2 and 3 show entries 1 and 2. An
// empty list keeps the number at 0.
void VehicleCamera::nextView() {
    ++Switch;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

void VehicleCamera::clampView() { Switch = std::clamp(Switch, 0, static_cast<int>(cameraSwitchView.size())); }

void VehicleCamera::lateUpdate() {
    if (platform::input().getKeyDown("c")) nextView();
    platform::Transform* vehicle = target.get();
    if (!vehicle) return;
    const float dt = object().engine().time().deltaTime;
    platform::Transform& t = transform();
    if (Switch >= 2) {
        // A fixed view: view 1 is the far chase, so entry 0 of the list is never shown here.
        platform::Transform* view = static_cast<size_t>(Switch - 1) < cameraSwitchView.size()
                                        ? cameraSwitchView[static_cast<size_t>(Switch - 1)].get()
                                        : nullptr;
        // An empty entry leaves the camera where it was.
        if (!view) return;
        t.setPosition(view->position());
        // Position is copied at once and only the rotation eases: a frame of 0.02 s covers 5 *
        // 0.02 = 0.1 of the remaining turn.
        t.setRotation(platform::slerp(t.rotation(), view->rotation(), kFixedBlend * dt));
        return;
    }
    const Vec3 own = vehicle->eulerAngles();
    const Vec3 current = t.eulerAngles();
    // xVelocity and yVelocity carry the smoothing from frame to frame, so they must be kept
    // between calls.
    const float pitch = platform::smoothDampAngle(current.x, own.x + Angle, xVelocity, smooth, dt, INFINITY);
    const float yaw = platform::smoothDampAngle(current.y, own.y, yVelocity, smooth, dt, INFINITY);
    t.setEulerAngles({pitch, yaw, 0});
    const Vec3 look = vehicle->position() + Vec3{0, height, 0};
    const Vec3 back = t.rotation() * Vec3{0, 0, -1};
    float d = distance;
    // A hit pulls the camera in to the obstacle, so a wall 3 units behind the look point gives 3
    // instead of 5.
    if (Switch == 0) {
        if (auto hit =
                platform::raycast(look, back, distance, lineOfSightMask, platform::QueryTriggers::Ignore))
            d = hit->distance;
    } else {
        d = distance + kFarExtra;
    }
    t.setPosition(look + back * d);
}

void VehicleCamera::describe(platform::TypeBuilder<VehicleCamera>& b) {
    b.field("target", &VehicleCamera::target)
        .field("smooth", &VehicleCamera::smooth)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height)
        .field("Angle", &VehicleCamera::Angle)
        .field("lineOfSightMask", &VehicleCamera::lineOfSightMask)
        .field("cameraSwitchView", &VehicleCamera::cameraSwitchView)
        .field("Switch", &VehicleCamera::Switch)
        .field("yVelocity", &VehicleCamera::yVelocity)
        .field("xVelocity", &VehicleCamera::xVelocity);
}

}  // namespace game
