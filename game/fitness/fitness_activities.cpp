/*
 * Runs exercises by setting a named bool on the player's animator. Entering the volume shows the
 * start button; pressing it sets the bool and, except for the somersault, puts the player on the
 * activity's spot and swaps the start button for the stop button. stop() clears the bool and
 * undoes what that activity switched on. The somersault has a timed routine in place of a stop
 * button.
 */
#include "game/fitness/fitness_activities.h"

#include "game/ambient/ambient_motion.h"
#include "game/services/ad.h"
#include "game/vehicles/game_control.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/pointer_controls.h"

namespace game {

namespace {

void show(platform::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

// Naming an inherited member yields a pointer to a member of the base; the cast turns it into one
// of T, so that a builder for T can register it.
template <class T, class V>
V T::*asOwn(V FitnessActivity::*member) {
    return static_cast<V T::*>(member);
}

constexpr float kBeltSpeed = 3;
constexpr float kSaltoSeconds = 3;

}  // namespace

void FitnessActivity::start() {
    show(button1.get(), false);
    // stopButton() is virtual and returns null for an activity without one, which show() accepts.
    show(stopButton(), false);
}

void FitnessActivity::onTriggerEnter(platform::Collider& other) {
    if (other.object().compareTag("Player")) show(button1.get(), true);
}

void FitnessActivity::onTriggerExit(platform::Collider&) { show(button1.get(), false); }

void FitnessActivity::setParameter(const char* name, bool on) {
    if (!player) return;
    if (auto* a = player->getComponent<platform::Animator>()) a->setBool(name, on);
}

void FitnessActivity::place(const platform::Vec3& at, float heading) {
    if (!player) return;
    player->transform().setPosition(at);
    // Sets the whole rotation, so any tilt the player had is dropped along with the old heading.
    player->transform().setEulerAngles({0, heading, 0});
}

// The template body lives in this source file, so describe functions that call it must be here
// too.
template <class T>
void FitnessActivity::describeCommon(platform::TypeBuilder<T>& b) {
    b.field("player", asOwn<T>(&FitnessActivity::player))
        .field("button1", asOwn<T>(&FitnessActivity::button1));
}

void FitnessBox::box() {
    setParameter("Box", true);
    place(pos, rot);
    show(button2.get(), true);
    show(button1.get(), false);
}

void FitnessBox::stop() {
    setParameter("Box", false);
    show(button2.get(), false);
}

void FitnessBox::describe(platform::TypeBuilder<FitnessBox>& b) {
    describeCommon(b);
    b.field("button2", &FitnessBox::button2).field("pos", &FitnessBox::pos).field("rot", &FitnessBox::rot);
    b.action("box", &FitnessBox::box).action("stop", &FitnessBox::stop);
}

void FitnessWalk::walk() {
    setParameter("Walk", true);
    place(pos, rot);
    show(button2.get(), true);
    show(button1.get(), false);
}

void FitnessWalk::stop() {
    setParameter("Walk", false);
    show(button2.get(), false);
}

void FitnessWalk::describe(platform::TypeBuilder<FitnessWalk>& b) {
    describeCommon(b);
    b.field("button2", &FitnessWalk::button2).field("pos", &FitnessWalk::pos).field("rot", &FitnessWalk::rot);
    b.action("walk", &FitnessWalk::walk).action("stop", &FitnessWalk::stop);
}

void FitnessRun::start() {
    if (Ad::ad) Ad::ad->LoadBanner();
    // The override replaces the base start(), so without this call both buttons would keep their
    // scene state.
    FitnessActivity::start();
}

void FitnessRun::run() {
    setParameter("Run", true);
    place(pos, rot);
    show(button2.get(), true);
    show(button1.get(), false);
    // The control is disabled as well as hidden, and stop() has to restore both.
    if (Joystick) Joystick->setEnabled(false);
    GameControl::showWalkJoystick(false);
    if (speed) speed->scrollSpeed_Y = kBeltSpeed;
    show(gem.get(), true);
}

void FitnessRun::stop() {
    setParameter("Run", false);
    show(button2.get(), false);
    if (Joystick) Joystick->setEnabled(true);
    GameControl::showWalkJoystick(true);
    // Scroll multiplies speed by total game time, so zero also puts the belt's vertical offset
    // back to 0.
    if (speed) speed->scrollSpeed_Y = 0;
    show(gem.get(), false);
}

void FitnessRun::describe(platform::TypeBuilder<FitnessRun>& b) {
    describeCommon(b);
    b.field("button2", &FitnessRun::button2)
        .field("gem", &FitnessRun::gem)
        .field("Joystick", &FitnessRun::Joystick)
        .field("speed", &FitnessRun::speed)
        .field("pos", &FitnessRun::pos)
        .field("rot", &FitnessRun::rot);
    b.action("run", &FitnessRun::run).action("stop", &FitnessRun::stop);
}

void FitnessSalto::Salto() {
    setParameter("Salto", true);
    // Each press runs its own timer. Pressing at 0 s and again at 2 s clears the bool at 3 s, from
    // the first press, and once more at 5 s.
    startRoutine(Stop());
}

platform::Routine FitnessSalto::Stop() {
    co_await platform::wait(kSaltoSeconds);
    setParameter("Salto", false);
}

void FitnessSalto::describe(platform::TypeBuilder<FitnessSalto>& b) {
    describeCommon(b);
    b.action("Salto", &FitnessSalto::Salto);
}

}  // namespace game
