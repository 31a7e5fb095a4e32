/*
 * Drives the ship's board button and switches the player between walking and swimming. InOutShip
 * polls ownership each frame to enable the handle trigger, and its trigger callbacks then show or
 * hide the button while that handle is touched. SwimmingAnimator funnels its trigger callbacks and
 * GetCar into one swim function, which changes the animation, height, sound, jump button, camera
 * and speed together so that they cannot disagree.
 */
#include "game/player/ship.h"

#include "game/model/game_model.h"
#include "game/player/player_camera.h"
#include "game/player/third_person_character.h"
#include "game/vehicles/drive_vehicle.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"

namespace game {

namespace {

// The ship is owned through the dealers' shared slot (the helicopter's too).
constexpr int kShipSlot = 4;

// References left unset in the scene are skipped, so callers need no check of their own.
void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void InOutShip::start() {
    show(GetIn, false);
    update();
}

void InOutShip::update() {
    if (platform::Collider* handle = Handle.get()) {
        const bool owned = model().owns(kShipSlot);
        // Ownership is polled, so a purchase made during play takes effect on the next frame. The
        // collider is touched only when the state differs.
        if (handle->enabled() != owned) handle->setEnabled(owned);
    }
}

// Aboard, the player sits within reach of the handle: the button is for boarding only.
void InOutShip::onTriggerStay(platform::Collider& other) {
    if (!other.object().compareTag("HandleTrigger2")) return;
    // On the player's own reach trigger; the player is its parent (seated, the ship is the root).
    const platform::Transform* player = transform().parent();
    const auto* entry = player ? player->object().getComponent<DriveVehicle>() : nullptr;
    show(GetIn, !(entry && entry->sitbool));
}

void InOutShip::onTriggerExit(platform::Collider& other) {
    if (other.object().compareTag("HandleTrigger2")) show(GetIn, false);
}

void InOutShip::describe(platform::TypeBuilder<InOutShip>& b) {
    b.field("GetIn", &InOutShip::GetIn).field("Handle", &InOutShip::Handle);
}

void SwimmingAnimator::onTriggerEnter(platform::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    swim(true);
}

void SwimmingAnimator::onTriggerExit(platform::Collider& other) {
    if (other.object().compareTag("Player")) swim(false);
}

// Registered as an action in describe, so it can restore the land setup without a trigger exit.
void SwimmingAnimator::GetCar() { swim(false); }

void SwimmingAnimator::swim(bool on) {
    platform::SceneObject* p = Player.get();
    if (!p) return;
    if (auto* anim = p->getComponent<platform::Animator>()) anim->setController(on ? Swimming : General);
    if (on) {
        // Only the height is replaced: a player entering at (5, 16, 9) is put at (5, 17.7, 9).
        const platform::Vec3 at = p->transform().position();
        p->transform().setPosition({at.x, kSurface, at.z});
    }
    if (auto* audio = p->getComponent<platform::AudioSource>()) audio->setEnabled(!on);
    show(Jump_button, !on);
    if (PlayerCamera* cam = Main_camera.get())
        cam->targetOffset.y = on ? kSwimCameraHeight : kLandCameraHeight;
    // ThirdPersonCharacter::onAnimatorMove multiplies the animation's displacement by this value,
    // so it sets the real travel speed.
    if (auto* walker = p->getComponent<ThirdPersonCharacter>())
        walker->m_MoveSpeedMultiplier = on ? kSwimSpeed : kLandSpeed;
}

void SwimmingAnimator::describe(platform::TypeBuilder<SwimmingAnimator>& b) {
    b.field("General", &SwimmingAnimator::General)
        .field("Swimming", &SwimmingAnimator::Swimming)
        .field("Player", &SwimmingAnimator::Player)
        .field("Jump_button", &SwimmingAnimator::Jump_button)
        .field("Main_camera", &SwimmingAnimator::Main_camera);
    b.action("GetCar", &SwimmingAnimator::GetCar);
}

}  // namespace game
