/*
 * Runs the balloon ride as a state machine around sit. The trigger offers the board button,
 * In_Ballon parents the player to the balloon and switches off the walking components, and
 * Out_Ballon reverses that. In between, the D_ actions go through press and release, which raise
 * and clear the go_ flags. update reads the flags each frame, ramps the velocity and sets the
 * tilt, or sways the balloon when a sway flag is up. ind_click is the lock that keeps a second
 * button from starting while one is held.
 */
#include "game/player/balloon.h"

#include "game/player/player_camera.h"
#include "game/player/third_person_character.h"
#include "game/vehicles/game_control.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace game {

using platform::RigidbodyConstraint;
using platform::Vec3;

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

template <class T>
void enable(platform::SceneObject& o, bool on) {
    if (T* c = o.getComponent<T>()) c->setEnabled(on);
}

// The tag may sit on the collider's own object or on the object of the body it belongs to, so a
// collider on a child part of the player counts too.
bool isPlayer(const platform::Collider& c) {
    if (c.object().compareTag("Player")) return true;
    const platform::Rigidbody* b = c.attachedRigidbody();
    return b && b->object().compareTag("Player");
}

}  // namespace

platform::Rigidbody* MyController::body() const { return getComponent<platform::Rigidbody>(); }

// Assigns the whole constraint list, so hold(true) also drops a height freeze left by an earlier
// hold(false).
void MyController::hold(bool altitude) {
    if (platform::Rigidbody* b = body()) {
        b->constraints = {RigidbodyConstraint::FreezeRotation};
        if (!altitude) b->constraints.push_back(RigidbodyConstraint::FreezePositionY);
    }
}

void MyController::setCameraDistance(float d) {
    if (cam)
        if (auto* rig = cam->getComponent<PlayerCamera>()) rig->cameraDistance = d;
}

void MyController::onTriggerEnter(platform::Collider& other) {
    if (isPlayer(other)) show(in_button, true);
}

void MyController::onTriggerExit(platform::Collider& other) {
    if (isPlayer(other)) show(in_button, false);
}

void MyController::In_Ballon() {
    platform::SceneObject* p = player.get();
    if (!p || sit) return;
    show(in_button, false);
    show(out_button, true);
    sit = true;
    show(playerpanel, false);
    GameControl::showWalkJoystick(false);
    show(ballonpanel, true);
    // The ride starts with the height locked; pressing up or down unlocks it.
    hold(false);
    // Kinematic, with its collider and walking scripts off, the player is carried by the balloon
    // and neither falls nor pushes against the basket.
    if (auto* pb = p->getComponent<platform::Rigidbody>()) pb->isKinematic = true;
    enable<platform::CapsuleCollider>(*p, false);
    enable<ThirdPersonCharacter>(*p, false);
    enable<ThirdPersonUserControl>(*p, false);
    if (platform::Rigidbody* b = body()) b->mass = 1;
    setCameraDistance(kAboardCamera);
    // Parent first, then position: the player ends on the seat whatever the change of parent did
    // to its place.
    p->transform().setParent(&transform());
    if (sitpoint) p->transform().setPosition(sitpoint->transform().position());
}

void MyController::Out_Ballon() {
    platform::SceneObject* p = player.get();
    if (!p || !sit) return;
    show(out_button, false);
    sit = false;
    show(playerpanel, true);
    GameControl::showWalkJoystick(true);
    show(ballonpanel, false);
    // A button held while leaving never sees its release: without this the balloon would fly off by itself
    // on the next boarding and the lock would refuse every press.
    go_up = go_down = go_left = go_right = go_forward = false;
    ind_click = false;
    arag = Vec3{0};
    // The height is freed again, so the empty balloon is not pinned in the air where it was left.
    hold(true);
    if (platform::Rigidbody* b = body()) {
        b->setVelocity(Vec3{0});
        // Against 1 in flight, this mass makes the parked balloon hard to shove.
        b->mass = 20000;
    }
    if (auto* pb = p->getComponent<platform::Rigidbody>()) pb->isKinematic = false;
    enable<platform::CapsuleCollider>(*p, true);
    enable<ThirdPersonCharacter>(*p, true);
    enable<ThirdPersonUserControl>(*p, true);
    setCameraDistance(kOnFootCamera);
    p->transform().setParent(nullptr);
    // Two units along the world x axis from the seat, whichever way the balloon is turned.
    if (sitpoint) p->transform().setPosition(sitpoint->transform().position() + Vec3{2, 0, 0});
}

// The first button wins: while ind_click is set, another press returns without touching any state.
// An accepted press clears the three sway flags, since sway and lean both write the rotation, and
// restarts time so the lean begins at its first angle.
void MyController::press(bool& flag, bool vertical) {
    if (ind_click) return;
    flag = true;
    time = 0;
    ind_forward_l = ind_forward_r = ind_right = false;
    ind_click = true;
    if (vertical) hold(true);
}

// Stops the balloon dead instead of letting it coast, and clears arag so the next press ramps up
// from rest. The flag passed as `sway` picks the idle motion that follows, starting from time 0; a
// vertical button also locks the height again.
void MyController::release(bool& flag, bool vertical, bool& sway) {
    flag = false;
    if (platform::Rigidbody* b = body()) b->setVelocity(Vec3{0});
    time = 0;
    arag = Vec3{0};
    sway = true;
    ind_click = false;
    if (vertical) hold(false);
}

// arag moves 0.01 per call toward a direction of length 1, so full speed takes 100 frames from
// rest. After 50 frames it is half as long and the speed is 0.5 * 6 = 3.
void MyController::moveToward(const Vec3& d) {
    arag = platform::moveTowards(arag, d, kRamp);
    if (platform::Rigidbody* b = body()) b->setVelocity(arag * kSpeed);
}

// The vector's components are used as angles in degrees: 1.5 * F with F = (0, 0, 1) is a turn of
// 1.5 degrees about z. The whole rotation is replaced, heading included.
void MyController::tilt(const Vec3& v) { transform().setEulerAngles(v); }

void MyController::update() {
    if (!sit || !cam) return;
    const float dt = object().engine().time().deltaTime;
    const platform::Transform& c = cam->transform();
    const Vec3 F = c.forward(), R = c.right(), U = c.up();
    // pingPong takes s from 0 to 1 in 2.2 s and back in the next 2.2 s. At 1.1 s s is 0.5, halfway
    // between 1.5 * F and -1.5 * F, which is level.
    auto sway = [&](const Vec3& from, const Vec3& to) {
        time += dt;
        const float s = platform::clamp01(platform::pingPong(time / 2.2f, 1));
        tilt(from + (to - from) * s);
    };
    if (ind_forward_l) sway(1.5f * F, -1.5f * F);
    if (ind_forward_r) sway(-1.5f * F, 1.5f * F);
    if (ind_right) sway(1.5f * R, -1.5f * R);
    // Up and down leave time and the rotation alone, so the balloon keeps the angle it had when
    // the button went down.
    if (go_up) moveToward(U);
    if (go_down) moveToward(-U);
    // Eases for one second, then holds: moving left, the angle is 1.25 * F after half a second and
    // stays at 1.5 * F from one second on.
    auto lean = [&](const Vec3& from, const Vec3& to) {
        const float k = platform::clamp01(time);
        tilt(from + (to - from) * k);
    };
    if (go_left) {
        time += dt;
        moveToward(-R);
        lean(F, 1.5f * F);
    }
    if (go_right) {
        time += dt;
        moveToward(R);
        lean(F, -1.5f * F);
    }
    if (go_forward) {
        time += dt;
        moveToward(F);
        lean(R, 1.7f * R);
    }
}

void MyController::describe(platform::TypeBuilder<MyController>& b) {
    b.field("player", &MyController::player)
        .field("sitpoint", &MyController::sitpoint)
        .field("in_button", &MyController::in_button)
        .field("out_button", &MyController::out_button)
        .field("playerpanel", &MyController::playerpanel)
        .field("ballonpanel", &MyController::ballonpanel)
        .field("cam", &MyController::cam)
        .field("sit", &MyController::sit)
        .field("go_up", &MyController::go_up)
        .field("go_down", &MyController::go_down)
        .field("go_left", &MyController::go_left)
        .field("go_right", &MyController::go_right)
        .field("go_forward", &MyController::go_forward)
        .field("ind_click", &MyController::ind_click)
        .field("time", &MyController::time)
        .field("arag", &MyController::arag)
        .field("ind_forward_l", &MyController::ind_forward_l)
        .field("ind_forward_r", &MyController::ind_forward_r)
        .field("ind_right", &MyController::ind_right);
    // A control bound to a D_ action needs the matching _Break action on release; apart from
    // leaving the balloon, that is what clears ind_click.
    b.action("In_Ballon", &MyController::In_Ballon)
        .action("Out_Ballon", &MyController::Out_Ballon)
        .action("D_Up", &MyController::D_Up)
        .action("D_Down", &MyController::D_Down)
        .action("D_Left", &MyController::D_Left)
        .action("D_Right", &MyController::D_Right)
        .action("D_Forward", &MyController::D_Forward)
        .action("D_Up_Break", &MyController::D_Up_Break)
        .action("D_Down_Break", &MyController::D_Down_Break)
        .action("D_Left_Break", &MyController::D_Left_Break)
        .action("D_Right_Break", &MyController::D_Right_Break)
        .action("D_Forward_Break", &MyController::D_Forward_Break);
}

}  // namespace game
