/*
 * Places the two rein handles after the animations of a frame have run. start records where the
 * handles rest, and lateUpdate then either sets them on the rider's palms or eases them back to
 * that rest, depending on the tag of the horse's animation state.
 */
#include "game/horse/rein_handles.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/kits/horse.h"

namespace game {

namespace {

// The palm: halfway from the hand bone to its first child, or the bone itself when it has none.
platform::Vec3 palm(const platform::Transform& hand) {
    if (hand.childCount() == 0) return hand.position();
    return platform::lerp(hand.position(), hand.child(0)->position(), 0.5f);
}

// Works in the parent's space, so the handle settles relative to its parent even while that moves;
// hold below uses world positions, because the hand belongs to another skeleton.
void ease(platform::Transform* handle, const platform::Vec3& rest, float k) {
    if (handle) handle->localPosition += (rest - handle->localPosition) * k;
}

void hold(platform::Transform* handle, const platform::Transform* hand) {
    if (handle && hand) handle->setPosition(palm(*hand));
}

}  // namespace

void IKStrides::start() {
    myHorse = getComponent<platform::HorseController>();
    if (StrideHandle_L) LocalStride_L = StrideHandle_L->localPosition;
    if (StrideHandle_R) LocalStride_R = StrideHandle_R->localPosition;
}

void IKStrides::lateUpdate() {
    platform::HorseController* horse = myHorse.get();
    platform::Animator* rider = horse ? horse->riderAnimator.get() : nullptr;
    // Without a rider the handles stay where they were last put.
    if (!rider) return;
    riderHand_L = rider->boneTransform(platform::HumanBone::LeftHand);
    riderHand_R = rider->boneTransform(platform::HumanBone::RightHand);
    platform::Animator* own = horse->animator.get();
    if (own && own->currentStateTag(0) == "Idle") {
        // At 0.02 seconds a frame k is 0.1, a tenth of the remaining way; from 0.2 seconds up it
        // is capped at 1, so a slow frame can't overshoot.
        const float k = std::clamp(object().engine().time().deltaTime * kSettleRate, 0.0f, 1.0f);
        ease(StrideHandle_L.get(), LocalStride_L, k);
        ease(StrideHandle_R.get(), LocalStride_R, k);
    } else {
        hold(StrideHandle_L.get(), riderHand_L.get());
        hold(StrideHandle_R.get(), riderHand_R.get());
    }
}

void IKStrides::describe(platform::TypeBuilder<IKStrides>& b) {
    b.field("myHorse", &IKStrides::myHorse)
        .field("StrideHandle_L", &IKStrides::StrideHandle_L)
        .field("StrideHandle_R", &IKStrides::StrideHandle_R)
        .field("LocalStride_L", &IKStrides::LocalStride_L)
        .field("LocalStride_R", &IKStrides::LocalStride_R)
        .field("riderHand_L", &IKStrides::riderHand_L)
        .field("riderHand_R", &IKStrides::riderHand_R);
}

}  // namespace game
