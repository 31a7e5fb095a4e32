#include "game/player/player_camera.h"

#include "game/model/game_model.h"
#include "game/state/save_system.h"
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
    b.field("distance", static_cast<float T::*>(&T::distance));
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
    placeFromReturnPoint(rig.transform(), rig.target.get(), ridingRig);
    platform::Vec3 e = rig.transform().eulerAngles();
    rig.x = e.y;
    rig.y = e.x;
}

}  // namespace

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

void PlayerCamera::describe(platform::TypeBuilder<PlayerCamera>& b) { describeRig(b); }
void PlayerCamera1::describe(platform::TypeBuilder<PlayerCamera1>& b) { describeRig(b); }

void PlayerCamera::start() { startRig(*this, false); }
void PlayerCamera1::start() { startRig(*this, true); }

}  // namespace game
