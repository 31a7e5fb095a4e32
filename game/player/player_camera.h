// The third-person camera rigs: the city rig and the riding rig orbit and follow their target, smooth every
// motion, sway with its speed and move in front of walls; on start in the city they put the player back at
// the return point of the scene-return store. ChangeCamera switches between the two on one camera.
#pragma once

#include <cstdint>

#include "platform/core/reflection.h"

namespace game {

// The settings and state both rigs share, by the names the scenes give them.
struct CameraRigFields {
    platform::Ref<platform::Transform> target;
    platform::LayerMask lineOfSightMask{0};
    float smoothTime = 0.15f;
    float smoothRotate = 0.1f;
    float xSpeed = 150, ySpeed = 150;
    float yMinLimit = -40, yMaxLimit = 60;
    float cameraDistance = 2.5f;
    platform::Vec3 targetOffset{0};
    bool visibleMouseCursor = true;

    float x = 0, y = 0;
    float xSmooth = 0, ySmooth = 0, zSmooth = 0;
    float xSmooth2 = 0, ySmooth2 = 0;
    float distance = 10;
    platform::Vec3 targetPos{0};
    platform::Quat rotation{1, 0, 0, 0};
    float xVelocity = 0, yVelocity = 0, zVelocity = 0;
    float xSmooth2Velocity = 0, ySmooth2Velocity = 0, distanceVelocity = 0;
    platform::Vec3 posVelocity{0};

    // The frame the rig's scene built it in; a rig starting with its scene starts by the next one.
    int64_t createdFrame = -1;
};

// The speed-driven sway of a rig: yaw, pitch and roll per unit of the target's speed at game time t.
struct Sway {
    float yaw, pitch, roll;
};

// pingpong(t * speed, angle) - angle / 2.
float CameraMotion(float t, float speed, float angle);
// Wraps once beyond +-360, then clamps.
float ClampAngle(float angle, float min, float max);

class PlayerCamera : public platform::Component, public CameraRigFields {
  public:
    void awake() override;
    void onEnable() override;
    void start() override;
    void lateUpdate() override;
    static Sway sway(float t);
    static void describe(platform::TypeBuilder<PlayerCamera>& b);
};

class PlayerCamera1 : public platform::Component, public CameraRigFields {
  public:
    void awake() override;
    void start() override;
    void lateUpdate() override;
    static Sway sway(float t);
    static void describe(platform::TypeBuilder<PlayerCamera1>& b);
};

class ChangeCamera : public platform::Component {
  public:
    platform::Ref<PlayerCamera> cam;
    platform::Ref<PlayerCamera1> cam2;
    bool change = false;
    platform::Ref<platform::SceneObject> jump;
    platform::Ref<platform::SceneObject> horsepanel;

    void start() override;
    void Change();
    void Change1();
    void Change2();
    static void describe(platform::TypeBuilder<ChangeCamera>& b);
};

// The placement from the scene-return store when the city starts (the riding rig only turns to the saved
// heading + 180 and never re-records the garage exit).
void placeFromReturnPoint(platform::Transform& rig, platform::Transform* player, bool ridingRig);

}  // namespace game
