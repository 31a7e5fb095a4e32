#include "game/player/player_camera.h"

#include <algorithm>

#include "game/model/game_model.h"
#include "game/state/save_system.h"
#include "game/vehicles/drive_vehicle.h"
#include "game/vehicles/game_control.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"

namespace game {

namespace {

template <class T>
void describeRig(platform::TypeBuilder<T>& b) {
    b.field("target", static_cast<platform::Ref<platform::Transform> T::*>(&T::target));
    b.field("lineOfSightMask", static_cast<platform::LayerMask T::*>(&T::lineOfSightMask));
    b.field("smoothTime", static_cast<float T::*>(&T::smoothTime));
    b.field("smoothRotate", static_cast<float T::*>(&T::smoothRotate));
    b.field("xSpeed", static_cast<float T::*>(&T::xSpeed));
    b.field("ySpeed", static_cast<float T::*>(&T::ySpeed));
    b.field("yMinLimit", static_cast<float T::*>(&T::yMinLimit));
    b.field("yMaxLimit", static_cast<float T::*>(&T::yMaxLimit));
    b.field("cameraDistance", static_cast<float T::*>(&T::cameraDistance));
    b.field("targetOffset", static_cast<platform::Vec3 T::*>(&T::targetOffset));
    b.field("visibleMouseCursor", static_cast<bool T::*>(&T::visibleMouseCursor));
    b.field("x", static_cast<float T::*>(&T::x));
    b.field("y", static_cast<float T::*>(&T::y));
    b.field("xSmooth", static_cast<float T::*>(&T::xSmooth));
    b.field("ySmooth", static_cast<float T::*>(&T::ySmooth));
    b.field("zSmooth", static_cast<float T::*>(&T::zSmooth));
    b.field("xSmooth2", static_cast<float T::*>(&T::xSmooth2));
    b.field("ySmooth2", static_cast<float T::*>(&T::ySmooth2));
    b.field("distance", static_cast<float T::*>(&T::distance));
    b.field("targetPos", static_cast<platform::Vec3 T::*>(&T::targetPos));
}

// One frame of a rig: input, pitch limits, distance, sway, pivot shift and the wall in the way.
void follow(platform::Component& self, CameraRigFields& r, Sway w) {
    platform::Transform* target = r.target.get();
    if (!target) return;
    const float dt = self.object().engine().time().deltaTime;
    if (auto look = GameControl::lookInput()) {
        r.x += look->x * r.xSpeed * 0.02f;
        r.y -= look->y * r.ySpeed * 0.02f;
        r.xSmooth2 = platform::smoothDamp(r.xSmooth2, look->x / 5, r.xSmooth2Velocity, 0.1f, dt);
        r.ySmooth2 = platform::smoothDamp(r.ySmooth2, look->y / 5, r.ySmooth2Velocity, 0.1f, dt);
    }
    r.y = ClampAngle(r.y, r.yMinLimit, r.yMaxLimit);
    r.distance = platform::smoothDamp(r.distance, std::clamp(r.y / 30, -100.0f, 0.0f) + r.cameraDistance,
                                      r.distanceVelocity, 0.2f, dt);

    float speed = 0;
    if (auto* body = target->object().getComponent<platform::Rigidbody>())
        speed = glm::length(body->velocity());
    r.xSmooth = platform::smoothDamp(r.xSmooth, r.x + w.yaw * speed, r.xVelocity, r.smoothTime, dt);
    r.ySmooth = platform::smoothDamp(r.ySmooth, r.y + w.pitch * speed, r.yVelocity, r.smoothTime, dt);
    r.zSmooth = platform::smoothDamp(r.zSmooth, w.roll * speed, r.zVelocity, r.smoothTime, dt);
    r.rotation = platform::euler(r.ySmooth, r.xSmooth, r.zSmooth);

    platform::Transform& cam = self.transform();
    const platform::Vec3 side = cam.rotation() * platform::Vec3{std::clamp(r.xSmooth2, -0.4f, 0.4f), 0, 0};
    const platform::Vec3 pivot{side.x, side.y + r.targetOffset.y - std::clamp(r.ySmooth2, -0.2f, 0.2f),
                               side.z};
    r.targetPos = platform::smoothDamp(r.targetPos, pivot, r.posVelocity, r.smoothRotate, dt);

    const platform::Vec3 dir = r.rotation * platform::Vec3{0, 0, -1};
    const platform::Vec3 origin = target->position() + r.targetPos;
    // The wall's hit distance is taken as it is, never smoothed, so the view never passes through it.
    float d = r.distance;
    if (auto* world = platform::PhysicsWorld::get())
        if (auto hit =
                world->raycast(origin, dir, r.distance, r.lineOfSightMask, platform::QueryTriggers::Ignore))
            d = hit->distance;
    cam.setRotation(r.rotation);
    cam.setPosition(origin + r.rotation * platform::Vec3{r.targetOffset.x, 0, 0.1f} + d * dir);
}

// Turns the player and the rig as the store says. The rig's quaternion components stand in for angles here,
// exactly as the placement has always read them.
void place(platform::Transform& rig, platform::Transform* player, const SaveSystem& s, bool ridingRig) {
    platform::Quat q = rig.rotation();
    if (player) {
        player->setPosition(s.pos);
        player->setEulerAngles({q.x, ridingRig ? s.rot + 180.0f : s.rot, q.z});
    }
    if (ridingRig)
        rig.setEulerAngles({q.x, s.rot + 180.0f, q.z});
    else
        rig.setEulerAngles({8.0f, s.cam_rot, q.z});
}

template <class T>
void startRig(T& rig, bool ridingRig) {
    // Only a rig that starts with its scene places the player: one switched on later (the riding view)
    // must not carry the player back to the return point.
    if (rig.object().engine().time().frameCount <= rig.createdFrame + 1)
        placeFromReturnPoint(rig.transform(), rig.target.get(), ridingRig);
    platform::Vec3 e = rig.transform().eulerAngles();
    rig.x = e.y;
    // Euler angles read back in [0, 360): a camera looking a little up reads 350, which is -10 to the limits.
    rig.y = platform::deltaAngle(0, e.x);
    // The smoothing starts where the camera stands, so a scene never opens with the view swinging round.
    rig.xSmooth = rig.x;
    rig.ySmooth = rig.y;
}

// Handed back by a vehicle's camera, the rig turns to look the way the vehicle just left faces: behind the
// player as he was it could stand against the vehicle's body, or in it, and facing the vehicle the stick
// would walk him into it. Along its side both the player and the street ahead are in view.
void lookAlongLeftVehicle(CameraRigFields& r) {
    platform::Transform* target = r.target.get();
    auto* driver = target ? target->object().getComponent<DriveVehicle>() : nullptr;
    // Only while the player is stepping out: the wardrobe and the horse hand the rig back too.
    if (!driver || !(driver->gettingOnCar || driver->gettingOnBike || driver->gettingOnCar_inst)) return;
    platform::Transform* vehicle = driver->carComponents    ? &driver->carComponents->transform()
                                   : driver->bikeComponents ? &driver->bikeComponents->transform()
                                                            : nullptr;
    if (!vehicle) return;
    const platform::Vec3 ahead = vehicle->forward();
    if (std::abs(ahead.x) + std::abs(ahead.z) < 0.1f) return;  // standing on its nose or tail
    r.x = r.xSmooth = glm::degrees(std::atan2(ahead.x, ahead.z));
    r.xVelocity = 0;
}

}  // namespace

void PlayerCamera::onEnable() { lookAlongLeftVehicle(*this); }

void placeFromReturnPoint(platform::Transform& rig, platform::Transform* player, bool ridingRig) {
    if (platform::SceneManager::of(rig.object().engine()).activeSceneName() != "City") return;
    SaveSystem* s = SaveSystem::instance.get();
    if (!s) return;
    if (s->saved) place(rig, player, *s, ridingRig);
    if (ridingRig) return;
    int lvl = model().facts().lvl;
    if ((lvl == 0 || lvl == 1) && s->level != "ToPolice" && s->level != "ToExam" && player) {
        s->record("ToGarage", *player);
        place(rig, player, *s, false);
    }
}

float CameraMotion(float t, float speed, float angle) {
    return platform::pingPong(t * speed, angle) - angle / 2;
}

float ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

Sway PlayerCamera::sway(float t) {
    return {CameraMotion(t, 1, 0.5f), CameraMotion(t, 1, 0.25f), CameraMotion(t, 0, 0.25f)};
}
Sway PlayerCamera1::sway(float t) {
    return {CameraMotion(t, 2, 1), CameraMotion(t, 2, 0.5f), CameraMotion(t, 1, 0.5f)};
}

void PlayerCamera::describe(platform::TypeBuilder<PlayerCamera>& b) { describeRig(b); }
void PlayerCamera1::describe(platform::TypeBuilder<PlayerCamera1>& b) { describeRig(b); }

void PlayerCamera::awake() { createdFrame = object().engine().time().frameCount; }
void PlayerCamera1::awake() { createdFrame = object().engine().time().frameCount; }

void PlayerCamera::start() { startRig(*this, false); }
void PlayerCamera1::start() { startRig(*this, true); }

void PlayerCamera::lateUpdate() {
    follow(*this, *this, sway(static_cast<float>(object().engine().time().time)));
}
void PlayerCamera1::lateUpdate() {
    follow(*this, *this, sway(static_cast<float>(object().engine().time().time)));
}

// ---------------------------------------------------------------- ChangeCamera

void ChangeCamera::describe(platform::TypeBuilder<ChangeCamera>& b) {
    b.field("cam", &ChangeCamera::cam)
        .field("cam2", &ChangeCamera::cam2)
        .field("change", &ChangeCamera::change)
        .field("jump", &ChangeCamera::jump)
        .field("horsepanel", &ChangeCamera::horsepanel);
    b.action("Change", &ChangeCamera::Change)
        .action("Change1", &ChangeCamera::Change1)
        .action("Change2", &ChangeCamera::Change2);
}

void ChangeCamera::start() {
    cam = getComponent<PlayerCamera>();
    cam2 = getComponent<PlayerCamera1>();
    Change2();
}

void ChangeCamera::Change() {
    if (change)
        Change2();
    else
        Change1();
}

void ChangeCamera::Change1() {
    if (cam) cam->setEnabled(false);
    if (cam2) cam2->setEnabled(true);
    if (jump) jump->setActive(false);
    if (horsepanel) horsepanel->setActive(true);
    change = true;
}

void ChangeCamera::Change2() {
    if (cam) cam->setEnabled(true);
    if (cam2) cam2->setEnabled(false);
    if (jump) jump->setActive(true);
    if (horsepanel) horsepanel->setActive(false);
    change = false;
}

}  // namespace game
