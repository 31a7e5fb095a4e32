/*
 * The helicopter flies by letters: the panel's buttons set the sym flags through HeliGo and
 * HeliStop, and each physics step copies them and turns them into speed limits, forces, yaw and
 * tilt. The rigidbody itself only ever gets a yaw rotation, while the tilt goes to the visible
 * model. Smoothing velocities and input ramps carry over from step to step, so the order inside
 * fixedUpdate() matters. Firing runs on a repeating timer that clones projectiles, and each
 * projectile reports its first hit through a shared callback and then destroys itself.
 */
#include "game/vehicles/heli_movement.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"

namespace game {

using platform::Vec3;

float HeliMovementScript::lift(const HeliKeys& k, bool& hovering) const {
    const bool side = k.A || k.D;
    const bool turn = k.J || k.L;
    if (k.I) {
        hovering = false;
        return forceUpHover;
    }
    if (k.K) {
        hovering = false;
        return forceDownHover;
    }
    if (!(k.W || k.S || side)) {
        hovering = true;
        return kHover;
    }
    hovering = false;
    if (!(k.W || k.S)) return 98.002f;
    if (k.W && k.S) return turn ? (side ? 98.003f : 98.005f) : 98.001f;
    if (!side) return turn ? 98.005f : 98.001f;
    return turn ? 98.003f : 98.002f;
}

void HeliMovementScript::awake() {
    // Without a rigidbody fixedUpdate() returns at once and the helicopter does not fly. The sound
    // child is optional.
    ourHeli = getComponent<platform::Rigidbody>();
    if (platform::Transform* s = transform().find("heli_sound"))
        heliSound = s->object().getComponent<platform::AudioSource>();
}

// Accepts exactly one uppercase letter out of the eight; anything else is ignored. A flag stays
// set until the same letter is released, so each HeliGo needs its HeliStop.
void HeliMovementScript::setSym(const std::string& sym, bool held) {
    if (sym.size() != 1) return;
    bool* flag = nullptr;
    switch (sym[0]) {
        case 'W':
            flag = &symW;
            break;
        case 'S':
            flag = &symS;
            break;
        case 'A':
            flag = &symA;
            break;
        case 'D':
            flag = &symD;
            break;
        case 'I':
            flag = &symI;
            break;
        case 'J':
            flag = &symJ;
            break;
        case 'K':
            flag = &symK;
            break;
        case 'L':
            flag = &symL;
            break;
        default:
            return;
    }
    *flag = held;
}

void HeliMovementScript::fixedUpdate() {
    if (!ourHeli) return;
    const float dt = object().engine().time().deltaTime;
    // The panel flies the helicopter: its held buttons are this step's letters (whatever keys or a
    // joystick held before, the copy replaces them, so only the panel is read).
    W = symW, S = symS, A = symA, D = symD, I = symI, J = symJ, K = symK, L = symL;
    Vec3 v = ourHeli->velocity();
    velocity = platform::magnitude(v);

    if (W || S)
        ourHeli->setVelocity(
            platform::clampMagnitude(v, platform::lerp(velocity, float(maxForwardSpeed), 5 * dt)));
    else if (A || D)
        ourHeli->setVelocity(
            platform::clampMagnitude(v, platform::lerp(velocity, float(maxSidewaySpeed), 5 * dt)));
    else
        ourHeli->setVelocity(
            platform::smoothDamp(v, Vec3{0}, velocityToSmoothDampToZero, slowDownTime, dt, INFINITY));

    upForce = lift(held(), idle);
    if (!I && !K && (W || S || A || D)) {
        Vec3 now = ourHeli->velocity();
        now.y = platform::lerp(now.y, 0, 5 * dt);
        ourHeli->setVelocity(now);
    }

    // A wins over D when both are held. Horizontal_A runs from 0 to -1, so the push along right
    // goes left and the tilt heads for +20 degrees; D mirrors this with -20. The ramps are updated
    // further down, so this step uses the strength from the step before, and a fresh press starts
    // with no force.
    if (A) {
        ourHeli->addRelativeForce(platform::vec3::right * Horizontal_A * sideMovementAmount);
        tiltAmountSideways = platform::smoothDamp(tiltAmountSideways, Horizontal_A * -20,
                                                  tiltVelocitySideways, tiltMovementSpeed, dt, INFINITY);
    } else if (D) {
        ourHeli->addRelativeForce(platform::vec3::right * Horizontal_D * sideMovementAmount);
        tiltAmountSideways = platform::smoothDamp(tiltAmountSideways, Horizontal_D * -20,
                                                  tiltVelocitySideways, tiltMovementSpeed, dt, INFINITY);
    } else {
        // The two tilt settings are smoothing times, not speeds: the larger value here makes the
        // model level out more slowly than it leans.
        tiltAmountSideways = platform::smoothDamp(tiltAmountSideways, 0, tiltVelocitySideways,
                                                  tiltNoMovementSpeed, dt, INFINITY);
    }

    // The heading changes by a fixed amount per physics step, not per second, so a different step
    // length changes the turn rate. J and L held together cancel out.
    if (!joystick_turned_on) {
        if (J) wantedYRotation -= rotationAmount;
        if (L) wantedYRotation += rotationAmount;
    }
    // This smooths plain numbers, not angles, so the wanted heading must keep counting past 360.
    // Wrapping it from 361 to 1 would spin the helicopter almost a full turn back.
    currentYRotation =
        platform::smoothDamp(currentYRotation, wantedYRotation, rotationYVelocity, 0.25f, dt, INFINITY);

    // W wins over S. Vertical_S runs down to -1, so the same formula gives a backward force and a
    // tilt of -20 degrees.
    if (W) {
        ourHeli->addRelativeForce(platform::vec3::forward * Vertical_W * movementForwardSpeed);
        tiltAmountForward = platform::smoothDamp(tiltAmountForward, Vertical_W * 20, tiltVelocityForward,
                                                 tiltMovementSpeed, dt, INFINITY);
    } else if (S) {
        ourHeli->addRelativeForce(platform::vec3::forward * Vertical_S * movementForwardSpeed);
        tiltAmountForward = platform::smoothDamp(tiltAmountForward, Vertical_S * 20, tiltVelocityForward,
                                                 tiltMovementSpeed, dt, INFINITY);
    } else {
        tiltAmountForward = platform::smoothDamp(tiltAmountForward, 0, tiltVelocityForward,
                                                 tiltNoMovementSpeed, dt, INFINITY);
    }

    velocity = platform::magnitude(ourHeli->velocity());
    // The animator's flag comes from the actual speed, not from the idle field, which lift() sets
    // from the held letters.
    if (animatedGameObject) animatedGameObject->setBool("idle", velocity <= 1);

    platform::Input& in = platform::input();
    // Each ramp closes a share of the remaining gap: at 0.02 s the share is 0.2, so a held W goes
    // 0.2, 0.36, 0.49. The weight is not clamped, so it stays short of the target only for steps
    // under 0.1 s.
    if (!joystick_turned_on) {
        Vertical_W = platform::lerpUnclamped(Vertical_W, W ? 1.f : 0.f, 10 * dt);
        Vertical_S = platform::lerpUnclamped(Vertical_S, S ? -1.f : 0.f, 10 * dt);
        Horizontal_A = platform::lerpUnclamped(Horizontal_A, A ? -1.f : 0.f, 10 * dt);
        Horizontal_D = platform::lerpUnclamped(Horizontal_D, D ? 1.f : 0.f, 10 * dt);
    } else {
        // The letters still choose the branch above; the axis replaces only the strength and sign
        // of the force and tilt.
        Vertical_W = Vertical_S = in.getAxis(left_analog_y);
        Horizontal_D = Horizontal_A = in.getAxis(left_analog_x);
    }

    ourHeli->addRelativeForce(platform::vec3::up * upForce);
    // The body gets yaw alone, which keeps its up axis vertical, so the lift does not push it
    // sideways. The model's rotation is set in world space and therefore has to repeat the yaw
    // along with the tilt.
    transform().setRotation(platform::euler(0, currentYRotation, 0));
    if (heliObject)
        heliObject->setRotation(platform::euler(tiltAmountForward, currentYRotation, tiltAmountSideways));
}

// The flag stops a second call from starting another timer and doubling the rate of fire. The
// first shot has no delay: holding fire for one second gives shots at 0, 0.4 and 0.8 s.
void HeliMovementScript::Haytnvi() {
    if (ind) return;
    invokeRepeating("Krak", 0, kShotPeriod);
    ind = true;
}

// Clearing the flag is what lets Haytnvi() start again. Projectiles already in flight are not
// affected.
void HeliMovementScript::Hangist() {
    cancelInvoke("Krak");
    ind = false;
}

// The copy is activated explicitly, so the template itself can stay inactive in the scene. The
// shot keeps the identity rotation, and its direction comes only from the muzzle's forward axis.
// The timed destroy removes shots that hit nothing.
void HeliMovementScript::Krak() {
    if (!gndak || !kord) return;
    platform::SceneObject& shot = platform::clone(*gndak, kord->position(), platform::kIdentity);
    shot.setActive(true);
    if (auto* body = shot.getComponent<platform::Rigidbody>()) body->addForce(kord->forward() * kShotForce);
    object().engine().destroy(shot, kShotLife);
}

void HeliMovementScript::describe(platform::TypeBuilder<HeliMovementScript>& b) {
    b.field("maxForwardSpeed", &HeliMovementScript::maxForwardSpeed)
        .field("maxSidewaySpeed", &HeliMovementScript::maxSidewaySpeed)
        .field("slowDownTime", &HeliMovementScript::slowDownTime)
        .field("forceUpHover", &HeliMovementScript::forceUpHover)
        .field("forceDownHover", &HeliMovementScript::forceDownHover)
        .field("sideMovementAmount", &HeliMovementScript::sideMovementAmount)
        .field("movementForwardSpeed", &HeliMovementScript::movementForwardSpeed)
        .field("rotationAmount", &HeliMovementScript::rotationAmount)
        .field("tiltMovementSpeed", &HeliMovementScript::tiltMovementSpeed)
        .field("tiltNoMovementSpeed", &HeliMovementScript::tiltNoMovementSpeed)
        .field("left_analog_x", &HeliMovementScript::left_analog_x)
        .field("left_analog_y", &HeliMovementScript::left_analog_y)
        .field("right_analog_x", &HeliMovementScript::right_analog_x)
        .field("downButton", &HeliMovementScript::downButton)
        .field("upButton", &HeliMovementScript::upButton)
        .field("mobile_turned_on", &HeliMovementScript::mobile_turned_on)
        .field("joystick_turned_on", &HeliMovementScript::joystick_turned_on)
        .field("heliObject", &HeliMovementScript::heliObject)
        .field("animatedGameObject", &HeliMovementScript::animatedGameObject)
        .field("idle", &HeliMovementScript::idle)
        .field("velocity", &HeliMovementScript::velocity)
        .field("upForce", &HeliMovementScript::upForce)
        .field("wantedYRotation", &HeliMovementScript::wantedYRotation)
        .field("currentYRotation", &HeliMovementScript::currentYRotation)
        .field("tiltAmountForward", &HeliMovementScript::tiltAmountForward)
        .field("tiltAmountSideways", &HeliMovementScript::tiltAmountSideways)
        .field("gndak", &HeliMovementScript::gndak)
        .field("kord", &HeliMovementScript::kord)
        .field("ind", &HeliMovementScript::ind)
        .field("symW", &HeliMovementScript::symW)
        .field("symS", &HeliMovementScript::symS)
        .field("symA", &HeliMovementScript::symA)
        .field("symD", &HeliMovementScript::symD)
        .field("symI", &HeliMovementScript::symI)
        .field("symJ", &HeliMovementScript::symJ)
        .field("symK", &HeliMovementScript::symK)
        .field("symL", &HeliMovementScript::symL);
    // Krak is also named as a string in Haytnvi() and Hangist(), so renaming it means changing
    // those calls too.
    b.action("HeliGo", &HeliMovementScript::HeliGo)
        .action("HeliStop", &HeliMovementScript::HeliStop)
        .action("Haytnvi", &HeliMovementScript::Haytnvi)
        .action("Hangist", &HeliMovementScript::Hangist)
        .action("Krak", &HeliMovementScript::Krak);
}

void ElisaScript::update() {
    platform::Input& in = platform::input();
    const bool steering =
        in.getKey("w") || in.getKey("s") || in.getKey("a") || in.getKey("i") || in.getKey("k");
    // Overwritten on every update, so the speed is tuned through the idle and moving values, not
    // through this field.
    rotationSpeed = steering ? movingRotationSpeed : idleRotationSpeed;
    // One angle drives both rotors. At 1000 degrees per second a 0.02 s frame adds 20 degrees, and
    // at 2000 it adds 40.
    currentYRotation += object().engine().time().deltaTime * rotationSpeed;
    const platform::Quat q = transform().rotation();
    const float qy = q.y, qz = q.z;
    // With spinDifference on, blades at odd indexes run 90 degrees ahead, so a pair forms a cross.
    // The main blades spin about their y axis and the tail blades below about x; empty slots are
    // skipped.
    for (size_t i = 0; i < elisa.size(); ++i)
        if (elisa[i])
            elisa[i]->setLocalEulerAngles(
                {elisaAngle, currentYRotation + (spinDifference && i % 2 ? 90.f : 0.f), qz});
    for (size_t i = 0; i < back_elisa.size(); ++i)
        if (back_elisa[i])
            back_elisa[i]->setLocalEulerAngles(
                {currentYRotation + (spinDifference && i % 2 ? 90.f : 0.f), qy, qz});
}

void ElisaScript::describe(platform::TypeBuilder<ElisaScript>& b) {
    b.field("elisa", &ElisaScript::elisa)
        .field("back_elisa", &ElisaScript::back_elisa)
        .field("currentYRotation", &ElisaScript::currentYRotation)
        .field("rotationSpeed", &ElisaScript::rotationSpeed)
        .field("idleRotationSpeed", &ElisaScript::idleRotationSpeed)
        .field("movingRotationSpeed", &ElisaScript::movingRotationSpeed)
        .field("elisaAngle", &ElisaScript::elisaAngle)
        .field("spinDifference", &ElisaScript::spinDifference);
}

// One callback serves all projectiles. It may be empty, in which case a hit only removes the
// projectile.
std::function<void(platform::Transform&, bool)> Explosion::onHit;

void Explosion::onCollisionEnter(const platform::Collision& c) {
    // The hit is reported before the destroy call because the listener receives this projectile's
    // own transform. A collision without an object counts as no checkpoint.
    if (onHit) onHit(transform(), c.object && c.object->compareTag("checkpoint"));
    object().engine().destroy(object());
}

}  // namespace game
