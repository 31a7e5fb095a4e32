/*
 * Runs the gym stations through one integer animator parameter, "fit", where 0 means no exercise.
 * Entering a station's volume offers its start controls in place of the jump button; begin() sets
 * the exercise, stops the walking and calls the station's ownStep(), and Stop_fit() reverses this
 * with 0. The stations differ in ownStep(), which swaps props or moves the camera's target. A
 * separate component, inter, clones an object once when the player comes near.
 */
#include "game/fitness/gym.h"

#include "game/player/player_camera.h"
#include "game/player/third_person_character.h"
#include "game/police/ai_vehicle.h"
#include "game/vehicles/game_control.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_manager.h"

namespace game {

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// Height of the camera target whenever no exercise runs; fit3 restores it on stopping.
constexpr float kWalkingPivot = 1.7f;

// A field of the shared base, as a field of the station type that registers it.
template <class T, class V>
V T::*asOwn(V GymStation::*member) {
    return static_cast<V T::*>(member);
}

}  // namespace

void GymStation::start() {
    // Without a player, anim keeps the value it already had.
    if (player) anim = player->getComponent<platform::Animator>();
    show(starts(), false);
    show(stop_button, false);
}

void GymStation::onTriggerEnter(platform::Collider& other) {
    // Other tags are ignored on entry and on exit alike, so a passing object cannot switch the
    // buttons.
    if (!other.object().compareTag("Target")) return;
    show(starts(), true);
    show(jump_button, false);
}

void GymStation::onTriggerExit(platform::Collider& other) {
    if (!other.object().compareTag("Target")) return;
    show(starts(), false);
    show(jump_button, true);
}

void GymStation::setWalking(bool on) {
    // The joystick goes with the walking: a control that moves nothing would only sit over the exercise.
    GameControl::showWalkJoystick(on);
    // The on-screen joystick has been switched by now, even when there is no player to enable or
    // disable.
    if (!player) return;
    if (auto* control = player->getComponent<ThirdPersonUserControl>()) control->setEnabled(on);
}

// The exercise number must not be 0: ownStep() takes 0 as the end of the exercise and would show
// the resting state.
void GymStation::begin(int exercise) {
    if (anim) anim->setInteger("fit", exercise);
    show(starts(), false);
    show(stop_button, true);
    setWalking(false);
    ownStep(exercise);
    show(gem_plus, true);
}

void GymStation::Stop_fit() {
    if (anim) anim->setInteger("fit", 0);
    // The start controls return at once, so another exercise can begin without leaving the volume
    // and entering again.
    show(starts(), true);
    show(stop_button, false);
    setWalking(true);
    ownStep(0);
    show(gem_plus, false);
}

template <class T>
void GymStation::describeCommon(platform::TypeBuilder<T>& b) {
    b.field("player", asOwn<T>(&GymStation::player))
        .field("anim", asOwn<T>(&GymStation::anim))
        .field("stop_button", asOwn<T>(&GymStation::stop_button))
        .field("jump_button", asOwn<T>(&GymStation::jump_button))
        .field("gem_plus", asOwn<T>(&GymStation::gem_plus));
    // The cast makes the inherited method a member pointer of T, as asOwn does for fields.
    b.action("Stop_fit", static_cast<void (T::*)()>(&GymStation::Stop_fit));
}

// The two props are opposites: 0 shows shtanga_stat and hides shtanga_mob, and other numbers do
// the reverse.
void fit1::ownStep(int exercise) {
    show(shtanga_stat, exercise == 0);
    show(shtanga_mob, exercise != 0);
}

void fit1::describe(platform::TypeBuilder<fit1>& b) {
    describeCommon(b);
    b.field("start_button", &fit1::start_button)
        .field("shtanga_stat", &fit1::shtanga_stat)
        .field("shtanga_mob", &fit1::shtanga_mob);
    b.action("Start_fit", &fit1::Start_fit);
}

// One resting prop gives way to two moving ones, which must switch together.
void fit2::ownStep(int exercise) {
    show(gantel_stat, exercise == 0);
    show(gantel_mob1, exercise != 0);
    show(gantel_mob2, exercise != 0);
}

void fit2::describe(platform::TypeBuilder<fit2>& b) {
    describeCommon(b);
    b.field("start_button", &fit2::start_button)
        .field("gantel_stat", &fit2::gantel_stat)
        .field("gantel_mob1", &fit2::gantel_mob1)
        .field("gantel_mob2", &fit2::gantel_mob2);
    b.action("Start_fit", &fit2::Start_fit);
}

void fit3::ownStep(int exercise) {
    // Just the y of the offset changes: 1.7 for 0, 1.4 for 5 and 1.0 for other numbers.
    if (!main_camera) return;
    // Push-ups and sit-ups lie lower than squats.
    main_camera->targetOffset.y = exercise == 0 ? kWalkingPivot : exercise == 5 ? 1.4f : 1.0f;
}

void fit3::describe(platform::TypeBuilder<fit3>& b) {
    describeCommon(b);
    b.field("start_buttons", &fit3::start_buttons).field("main_camera", &fit3::main_camera);
    b.action("Start_fit1", &fit3::Start_fit1)
        .action("Start_fit2", &fit3::Start_fit2)
        .action("Start_fit3", &fit3::Start_fit3);
}

void inter::update() {
    AIContoller* traffic = AIContoller::manager.get();
    // aa must be true for anything to happen, and these tests come before the distance is taken
    // because it reads through the references.
    if (!traffic || !traffic->player || !aa) return;
    if (!qd || !myRoot) return;
    const platform::Vec3 at = qd->transform().position();
    // bb allows a single clone: it is cleared below, so staying in range makes no more. The limit
    // is strict, so at exactly 20 units nothing appears.
    if (platform::distance(at, traffic->player->position()) < 20 && bb) {
        platform::log("aaaaaaaaaaa");
        // The copy stands at qd's position, unrotated, and is activated explicitly so that it does
        // not depend on the template's own active state.
        platform::clone(*myRoot, at, platform::kIdentity).setActive(true);
        bb = false;
    }
}

void inter::describe(platform::TypeBuilder<inter>& b) {
    b.field("myRoot", &inter::myRoot).field("qd", &inter::qd).field("aa", &inter::aa).field("bb", &inter::bb);
}

}  // namespace game
