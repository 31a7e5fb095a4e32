// The third-person camera rigs: the city rig and the riding rig. On start in the city they put the player
// back at the return point of the scene-return store; following the player is their frame-by-frame job.
#pragma once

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
    float distance = 10;
};

class PlayerCamera : public platform::Component, public CameraRigFields {
  public:
    void start() override;
    static void describe(platform::TypeBuilder<PlayerCamera>& b);
};

class PlayerCamera1 : public platform::Component, public CameraRigFields {
  public:
    void start() override;
    static void describe(platform::TypeBuilder<PlayerCamera1>& b);
};

// The placement from the scene-return store when the city starts (the riding rig only turns to the saved
// heading + 180 and never re-records the garage exit).
void placeFromReturnPoint(platform::Transform& rig, platform::Transform* player, bool ridingRig);

}  // namespace game
