/*
 * Moves the player between walking and flying a helicopter and places the flight camera. Heli
 * keeps the state in bul: In seats and hides the player, swaps the camera scripts and calls
 * fly(true); Out undoes this and calls fly(false). HeliStation reads bul, and the balloon's sit,
 * to offer the leave button while the craft stands in its trigger, so leaving depends on a
 * station. HeliCamera follows the craft by physics step, taking the heading from its movement
 * script. Heli also spawns the hit effects, through a static hook that start installs.
 */
#include "game/player/heli.h"

#include "game/player/balloon.h"
#include "game/player/player_camera.h"
#include "game/player/third_person_character.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/heli_movement.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"

namespace game {

using platform::Vec3;

// The helicopter started last; the explosion hook reaches its instance through this.
platform::Ref<Heli> Heli::heli;

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

template <class T>
void enable(platform::SceneObject* o, bool on) {
    if (!o) return;
    if (T* c = o->getComponent<T>()) c->setEnabled(on);
}

}  // namespace

void Heli::start() {
    heli = this;
    // The hook captures nothing and tests the static reference at each hit, so a hit with no
    // helicopter does nothing.
    Explosion::onHit = [](platform::Transform& at, bool checkpoint) {
        if (heli) heli->Explosion(at, checkpoint);
    };
    show(GetIn, false);
    show(GetOut, false);
    show(HeliSound, false);
    show(Target, false);
    platform::SceneObject* rig = PlayerCamera.get();
    // The two camera scripts share one object, and one of them is enabled at a time; the scene
    // starts with the walking one.
    enable<game::PlayerCamera>(rig, true);
    enable<HeliCamera>(rig, false);
    fly(false);
}

void Heli::onDestroy() {
    // If another helicopter has started since, the hook serves that one and must stay.
    if (heli.get() == this) Explosion::onHit = nullptr;
}

// The flight scripts and the body sit on the parent when there is one, otherwise on this object.
// In finds the root the same way, so both must agree.
void Heli::fly(bool on) {
    platform::Transform* root = transform().parent() ? transform().parent() : &transform();
    enable<HeliMovementScript>(&root->object(), on);
    enable<ElisaScript>(&root->object(), on);
    if (auto* body = root->object().getComponent<platform::Rigidbody>())
        body->mass = on ? kFlownMass : kParkedMass;
    enable<platform::Animator>(Anim.get(), on);
    // A fire held while leaving would keep the parked helicopter shooting: the gun stops with the flight.
    if (!on)
        if (auto* gun = root->object().getComponent<HeliMovementScript>()) gun->Hangist();
}

// Get In shows only to a player on foot: aboard, the player's own target rides inside this trigger.
void Heli::onTriggerStay(platform::Collider& other) {
    // Tested on every stay and not just on entry, so the button comes back after Out while the
    // player still stands in the trigger.
    if (other.object().compareTag("Target") && !bul) show(GetIn, true);
}

void Heli::onTriggerExit(platform::Collider& other) {
    if (other.object().compareTag("Target")) show(GetIn, false);
}

void Heli::In() {
    platform::SceneObject* player = Player.get();
    platform::SceneObject* seat = Trig.get();
    if (!player || !seat || bul) return;
    // Leave shows by the station the helicopter stands in (next physics step), never at a spot without one:
    // shown here, it would stay up in flight and let the player step out in the air.
    show(GetIn, false);
    // Without its capsule the player does not collide with the helicopter it sits in.
    enable<platform::CapsuleCollider>(player, false);
    // The walker stays put on the seat: no walking, no turning to the desktop's keys.
    enable<ThirdPersonUserControl>(player, false);
    enable<ThirdPersonCharacter>(player, false);
    // Hides the body by its direct children; the player object itself stays active.
    for (platform::Transform* c : player->transform().children()) c->object().setActive(false);
    show(MainPanel, false);
    GameControl::showWalkJoystick(false);
    show(HeliControlPanel, true);
    enable<game::PlayerCamera>(PlayerCamera.get(), false);
    enable<HeliCamera>(PlayerCamera.get(), true);
    platform::Transform& p = player->transform();
    // Parented before it is placed, so it lands on the seat whatever the change of parent did to
    // its position.
    p.setParent(&seat->transform());
    p.setPosition(seat->transform().position());
    // Kinematic, the player is carried by the seat and is not pulled off it by gravity.
    if (auto* body = player->getComponent<platform::Rigidbody>()) body->isKinematic = true;
    platform::Transform* root = transform().parent() ? transform().parent() : &transform();
    p.setRotation(root->rotation());
    fly(true);
    show(HeliSound, true);
    show(Target, true);
    // From now on In is refused, Get In stays hidden and a station may show the leave button.
    bul = true;
}

void Heli::Out() {
    platform::SceneObject* player = Player.get();
    // A second press, or one on foot, changes nothing.
    if (!player || !bul) return;
    if (OutPos) player->transform().setPosition(OutPos->transform().position());
    show(GetOut, false);
    enable<platform::CapsuleCollider>(player, true);
    // The body's parts come back as the wardrobe left them: only the model's own hidden nodes stay hidden.
    for (platform::Transform* c : player->transform().children()) c->object().setActive(true);
    show(MainPanel, true);
    GameControl::showWalkJoystick(true);
    show(HeliControlPanel, false);
    // Releases all children of the seat, so anything else parented there would be let go along
    // with the player.
    if (Trig) Trig->transform().detachChildren();
    if (auto* body = player->getComponent<platform::Rigidbody>()) {
        // Made dynamic first and then stopped, so the player does not carry speed from the ride
        // into walking.
        body->isKinematic = false;
        body->setVelocity(Vec3{0});
    }
    enable<ThirdPersonUserControl>(player, true);
    enable<ThirdPersonCharacter>(player, true);
    enable<game::PlayerCamera>(PlayerCamera.get(), true);
    enable<HeliCamera>(PlayerCamera.get(), false);
    fly(false);
    show(HeliSound, false);
    show(Target, false);
    // Cleared in the same call that hid the leave button; otherwise the station would show it
    // again on the next physics step.
    bul = false;
}

// `b` picks the fire effect, otherwise the spark. The effect object serves as a template: a copy
// is placed at the hit, switched on in case the template is inactive, and destroyed after
// kEffectLife, while the template stays untouched.
void Heli::Explosion(platform::Transform& trans, bool b) {
    const platform::Ref<platform::SceneObject>& effect = b ? p_fire : p_spark;
    if (!effect) return;
    platform::SceneObject& copy = platform::clone(*effect, trans.position(), platform::kIdentity);
    copy.setActive(true);
    object().engine().destroy(copy, kEffectLife);
}

void Heli::describe(platform::TypeBuilder<Heli>& b) {
    b.field("GetIn", &Heli::GetIn)
        .field("GetOut", &Heli::GetOut)
        .field("Player", &Heli::Player)
        .field("PlayerCamera", &Heli::PlayerCamera)
        .field("MainPanel", &Heli::MainPanel)
        .field("Anim", &Heli::Anim)
        .field("HeliSound", &Heli::HeliSound)
        .field("Trig", &Heli::Trig)
        .field("OutPos", &Heli::OutPos)
        .field("Target", &Heli::Target)
        .field("HeliControlPanel", &Heli::HeliControlPanel)
        .field("bul", &Heli::bul)
        .field("p_fire", &Heli::p_fire)
        .field("p_spark", &Heli::p_spark);
    b.action("In", &Heli::In).action("Out", &Heli::Out);
}

void HeliCamera::awake() {
    platform::input().recenter();
    platform::input().setGyroEnabled(true);
}

void HeliCamera::update() {
    if (platform::input().getKeyDown("u")) platform::input().recenter();
}

// The position is eased toward a point behind the helicopter, while the rotation is built
// separately from a fixed pitch, the heading and the optional free look.
void HeliCamera::fixedUpdate() {
    platform::SceneObject* drone = ourDrone.get();
    if (!drone) return;
    const float dt = object().engine().time().deltaTime;
    platform::Transform& heliRoot = drone->transform();
    platform::Transform& t = transform();
    const Vec3 behind = positionBehindHeli + Vec3{0, yScrollValue, zScrollValue};
    // The offset is turned with the helicopter: for one facing 90 degrees, an offset of (0, 2, -5)
    // becomes (-5, 2, 0). The full rotation is used, so banking moves the camera's spot as well.
    const Vec3 target = heliRoot.position() + heliRoot.rotation() * behind;
    // velocitiCameraFollow carries the current speed from one step to the next and must not be
    // reset between them, or the motion loses its smoothness. INFINITY leaves the speed uncapped.
    t.setPosition(platform::smoothDamp(t.position(), target, velocitiCameraFollow, cameraFollowPositionTime,
                                       dt, INFINITY));
    const auto* flight = drone->getComponent<HeliMovementScript>();
    // Uses the heading alone, so the view does not roll or pitch with the aircraft. Without a
    // movement script the heading is 0.
    const platform::Quat base = platform::euler(kPitch, flight ? flight->currentYRotation : 0, 0);
    platform::Input& in = platform::input();
    if (freeMouseMovement) {
        // The wanted angles add up the mouse movement without a limit, and the current ones ease
        // after them, each axis with its own stored velocity.
        mouseXwanted -= in.getAxis("Mouse Y") * dt * mouseSensitvity;
        mouseYwanted += in.getAxis("Mouse X") * dt * mouseSensitvity;
        currentXPos =
            platform::smoothDamp(currentXPos, mouseXwanted, xVelocity, mouseFollowTime, dt, INFINITY);
        currentYPos =
            platform::smoothDamp(currentYPos, mouseYwanted, yVelocity, mouseFollowTime, dt, INFINITY);
        // The free look is applied within the base rotation, so the chosen side view turns along
        // with the helicopter.
        t.setRotation(base * platform::euler(currentXPos, currentYPos, 0));
    } else {
        t.setRotation(base);
    }
    if (const float wheel = in.getAxis("Mouse ScrollWheel"); wheel != 0) {
        // Takes effect on the next step, as this step's position is already set. Height and
        // distance change together, so the wheel moves the camera along a slanted line.
        zScrollValue += wheel * zScrollAmountSensitivity;
        yScrollValue += wheel * yScrollAmountSensitivity;
    }
}

void HeliCamera::describe(platform::TypeBuilder<HeliCamera>& b) {
    b.field("ourDrone", &HeliCamera::ourDrone)
        .field("positionBehindHeli", &HeliCamera::positionBehindHeli)
        .field("cameraFollowPositionTime", &HeliCamera::cameraFollowPositionTime)
        .field("freeMouseMovement", &HeliCamera::freeMouseMovement)
        .field("mouseSensitvity", &HeliCamera::mouseSensitvity)
        .field("mouseFollowTime", &HeliCamera::mouseFollowTime)
        .field("zScrollAmountSensitivity", &HeliCamera::zScrollAmountSensitivity)
        .field("yScrollAmountSensitivity", &HeliCamera::yScrollAmountSensitivity)
        .field("zScrollValue", &HeliCamera::zScrollValue)
        .field("yScrollValue", &HeliCamera::yScrollValue);
}

namespace {

// Accepts the tag on the collider's object or on its body's object, so a part of the craft with an
// untagged collider still counts.
bool tagged(const platform::Collider& c, const char* tag) {
    if (c.object().compareTag(tag)) return true;
    const platform::Rigidbody* body = c.attachedRigidbody();
    return body && body->object().compareTag(tag);
}

}  // namespace

void HeliStation::onTriggerStay(platform::Collider& other) {
    // Checked on each physics step, so the button appears soon after boarding inside the station
    // and also when the craft is flown in. An empty craft parked here shows nothing, because bul
    // and sit are false.
    if (tagged(other, "Helicop") && HeliTrigger)
        if (auto* h = HeliTrigger->getComponent<Heli>(); h && h->bul) show(GetOutButton, true);
    if (tagged(other, "Ballon") && BallonTrigger)
        if (auto* b = BallonTrigger->getComponent<MyController>(); b && b->sit) show(BallonOutButton, true);
}

// Hides the button whether or not anyone is aboard, which keeps it from staying up once the craft
// has left the station.
void HeliStation::onTriggerExit(platform::Collider& other) {
    if (tagged(other, "Helicop")) show(GetOutButton, false);
    if (tagged(other, "Ballon")) show(BallonOutButton, false);
}

// HeliTrigger must be the object that carries Heli, and BallonTrigger the one that carries
// MyController; with either unset, the station does not offer to leave that craft.
void HeliStation::describe(platform::TypeBuilder<HeliStation>& b) {
    b.field("GetOutButton", &HeliStation::GetOutButton)
        .field("HeliTrigger", &HeliStation::HeliTrigger)
        .field("BallonOutButton", &HeliStation::BallonOutButton)
        .field("BallonTrigger", &HeliStation::BallonTrigger);
}

}  // namespace game
