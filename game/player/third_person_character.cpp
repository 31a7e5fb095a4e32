/*
 * Moves a walking character from a wanted direction and turns the player's input into that
 * direction. ThirdPersonUserControl collects the jump in update and calls Move once per fixed step
 * with a camera-relative vector. Move checks the ground first, because the turn, the jump, the
 * crouch and the animator values all depend on the result. Walking speed does not come from Move
 * itself: it feeds the animator, and onAnimatorMove converts the animation's displacement into the
 * body's velocity. The shared state is m_IsGrounded, m_Crouching and the ground ray's length,
 * which changes between ground and air.
 */
#include "game/player/third_person_character.h"

#include <cmath>

#include "game/vehicles/game_control.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"

namespace game {

namespace {

constexpr float kHalf = 0.5f;

// The queries start inside the character's own capsule, so its own layer never counts as ground or ceiling.
platform::LayerMask solidAroundMe(const platform::SceneObject& self) {
    // Clears the single bit of the character's layer from the default mask: on layer 8 the bit 1
    // << 8 = 256 is removed and the others stay.
    return platform::LayerMask{platform::kDefaultRaycastLayers.value & ~(1u << self.layer())};
}

// Gives the horizontal direction at length 1. A vector pointing almost straight up or down has no
// such direction and yields zero instead of a division by a tiny length.
platform::Vec3 flatten(platform::Vec3 v) {
    v.y = 0;
    float len = glm::length(v);
    return len > 1e-5f ? v / len : platform::Vec3{0};
}

}  // namespace

// ---------------------------------------------------------------- ThirdPersonCharacter

void ThirdPersonCharacter::describe(platform::TypeBuilder<ThirdPersonCharacter>& b) {
    using T = ThirdPersonCharacter;
    b.field("m_MovingTurnSpeed", &T::m_MovingTurnSpeed)
        .field("m_StationaryTurnSpeed", &T::m_StationaryTurnSpeed)
        .field("m_JumpPower", &T::m_JumpPower)
        .field("m_GravityMultiplier", &T::m_GravityMultiplier)
        .field("m_RunCycleLegOffset", &T::m_RunCycleLegOffset)
        .field("m_MoveSpeedMultiplier", &T::m_MoveSpeedMultiplier)
        .field("m_AnimSpeedMultiplier", &T::m_AnimSpeedMultiplier)
        .field("m_GroundCheckDistance", &T::m_GroundCheckDistance)
        .field("m_StepInterval", &T::m_StepInterval)
        .field("footsSoundActive", &T::footsSoundActive)
        .field("m_FootstepSounds", &T::m_FootstepSounds)
        .field("m_IsGrounded", &T::m_IsGrounded)
        .field("m_OrigGroundCheckDistance", &T::m_OrigGroundCheckDistance)
        .field("m_TurnAmount", &T::m_TurnAmount)
        .field("m_ForwardAmount", &T::m_ForwardAmount)
        .field("m_GroundNormal", &T::m_GroundNormal)
        .field("m_CapsuleHeight", &T::m_CapsuleHeight)
        .field("m_CapsuleCenter", &T::m_CapsuleCenter)
        .field("m_Crouching", &T::m_Crouching)
        .field("m_StepCycle", &T::m_StepCycle)
        .field("m_NextStep", &T::m_NextStep);
}

void ThirdPersonCharacter::start() {
    m_AudioSource = getComponent<platform::AudioSource>();
    m_Animator = getComponent<platform::Animator>();
    m_Rigidbody = getComponent<platform::Rigidbody>();
    m_Capsule = getComponent<platform::CapsuleCollider>();
    if (m_Capsule) {
        m_CapsuleHeight = m_Capsule->height;
        m_CapsuleCenter = m_Capsule->center;
    }
    m_StepCycle = 0;
    m_NextStep = 0;
    // Physics may not turn the body, so collisions cannot tip the character over; Move writes the
    // rotation through the transform.
    if (m_Rigidbody) m_Rigidbody->constraints = {platform::RigidbodyConstraint::FreezeRotation};
    // Saved before Move can shorten the ray, because handleAirborneMovement restores this length
    // once the body stops rising.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void ThirdPersonCharacter::Move(platform::Vec3 move, bool crouch, bool jump) {
    // Only longer vectors are cut, so a half-pushed stick keeps its half speed, while a diagonal
    // of (1, 0, 1), length 1.41, becomes (0.71, 0, 0.71).
    if (glm::length(move) > 1) move = glm::normalize(move);
    // From here on the move is in the character's own axes: z is ahead and x is to the side, which
    // the turn and forward amounts rely on.
    move = glm::inverse(transform().rotation()) * move;
    // Must come before the projection, which uses the ground normal found here.
    checkGroundStatus();
    move = platform::projectOnPlane(move, m_GroundNormal);
    // In radians: 0 is straight ahead and a move purely to the right, (1, 0, 0), gives about 1.57.
    // A zero move gives 0, so an idle character does not turn.
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;

    // The turn rate follows the forward part of the move: with 180 and 360, a forward amount of
    // 0.5 gives 270.
    const float turnSpeed = platform::lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    const float dt = object().engine().time().deltaTime;
    transform().setRotation(platform::angleAxis(m_TurnAmount * turnSpeed * dt, platform::vec3::up) *
                            transform().rotation());

    if (m_IsGrounded)
        handleGroundedMovement(crouch, jump);
    else
        handleAirborneMovement();
    scaleCapsuleForCrouching(crouch);
    preventStandingInLowHeadroom();
    updateAnimator(move);
}

void ThirdPersonCharacter::setRootMotion(bool on) {
    if (m_Animator) m_Animator->applyRootMotion = on;
}

void ThirdPersonCharacter::checkGroundStatus() {
    // The ray starts 0.1 above the position, so it reaches only its length minus 0.1 below it. At
    // the airborne length of 0.01 it ends 0.09 above the position, which keeps a rising jump from
    // being taken for standing on the ground.
    auto hit =
        platform::raycast(transform().position() + platform::vec3::up * 0.1f, platform::vec3::down,
                          m_GroundCheckDistance, solidAroundMe(object()), platform::QueryTriggers::Ignore);
    m_IsGrounded = hit.has_value();
    m_GroundNormal = hit ? hit->normal : platform::vec3::up;
    setRootMotion(m_IsGrounded);
}

void ThirdPersonCharacter::handleGroundedMovement(bool crouch, bool jump) {
    // A jump needs the animator to be in its "Grounded" state as well as the ray's hit, so none
    // starts in the middle of another state or while crouching.
    if (!jump || crouch || !m_Animator || !m_Animator->currentStateIs("Grounded")) return;
    if (m_Rigidbody) {
        platform::Vec3 v = m_Rigidbody->velocity();
        // The upward speed is replaced, not added to, so the jump is equally strong on a slope or
        // a step; the horizontal speed carries on into the air.
        m_Rigidbody->setVelocity({v.x, m_JumpPower, v.z});
    }
    // Cleared at once so that the rest of this Move already treats the character as airborne and
    // the animator hears of the jump in the same step.
    m_IsGrounded = false;
    setRootMotion(false);
    m_GroundCheckDistance = 0.1f;
}

void ThirdPersonCharacter::handleAirborneMovement() {
    if (!m_Rigidbody) return;
    // Extra gravity is an acceleration, so a heavier walker falls no slower than a light one.
    const platform::Vec3 g = platform::PhysicsWorld::require().gravity();
    // Only the part beyond normal gravity is added: with a multiplier of 2, g * 2 - g is one extra
    // g on top of the body's own.
    m_Rigidbody->addForce(g * m_GravityMultiplier - g, platform::ForceMode::Acceleration);
    // Only a rising body keeps the short ray; one resting at exactly 0 after a landing must find the ground.
    m_GroundCheckDistance = m_Rigidbody->velocity().y <= 0 ? m_OrigGroundCheckDistance : 0.01f;
}

// Tells whether something lies within the standing height, whatever the capsule's present height.
// With radius 0.4 and height 1.6, a sphere of radius 0.2 starts 0.2 above the position and travels
// 1.4, so its centre ends at 1.6. A missing capsule or body counts as free.
bool ThirdPersonCharacter::headroomBlocked() const {
    if (!m_Capsule || !m_Rigidbody) return false;
    const float r = m_Capsule->radius;
    return platform::PhysicsWorld::require()
        .sphereCast(m_Rigidbody->position() + platform::vec3::up * r * kHalf, r * kHalf, platform::vec3::up,
                    m_CapsuleHeight - r * kHalf, solidAroundMe(object()), platform::QueryTriggers::Ignore)
        .has_value();
}

void ThirdPersonCharacter::scaleCapsuleForCrouching(bool crouch) {
    if (!m_Capsule) return;
    if (m_IsGrounded && crouch) {
        // The halving happens once per crouch; without this return the capsule would shrink on
        // every step, 1.6 to 0.8 to 0.4.
        if (m_Crouching) return;
        m_Capsule->height = m_Capsule->height / 2;
        m_Capsule->center = m_Capsule->center / 2.0f;
        m_Crouching = true;
        return;
    }
    // Releasing crouch under a low ceiling keeps the character down and leaves the capsule's size
    // alone, so it does not grow into the ceiling. This is tried again on each Move until there is
    // room.
    if (headroomBlocked()) {
        m_Crouching = true;
        return;
    }
    m_Capsule->height = m_CapsuleHeight;
    m_Capsule->center = m_CapsuleCenter;
    m_Crouching = false;
}

void ThirdPersonCharacter::preventStandingInLowHeadroom() {
    if (!m_Crouching && headroomBlocked()) m_Crouching = true;
}

void ThirdPersonCharacter::updateAnimator(const platform::Vec3& move) {
    const float dt = object().engine().time().deltaTime;
    if (m_Animator) {
        m_Animator->setFloat("Forward", m_ForwardAmount, 0.1f, dt);
        m_Animator->setFloat("Turn", m_TurnAmount, 0.1f, dt);
        m_Animator->setBool("Crouch", m_Crouching);
        m_Animator->setBool("OnGround", m_IsGrounded);
        // Written only in the air, so after landing the animator keeps the last vertical speed
        // from the fall.
        if (!m_IsGrounded && m_Rigidbody) m_Animator->setFloat("Jump", m_Rigidbody->velocity().y);
        // Wraps the animation time to one cycle to find which leg leads: time 1.9 plus offset 0.2
        // is 2.1, wrapped to 0.1, which is in the first half and gives a positive JumpLeg.
        const float runCycle = platform::repeat(m_Animator->normalizedTime(0) + m_RunCycleLegOffset, 1);
        const float jumpLeg = (runCycle < kHalf ? 1.0f : -1.0f) * m_ForwardAmount;
        if (m_IsGrounded) m_Animator->setFloat("JumpLeg", jumpLeg);
        m_Animator->speed = m_IsGrounded && glm::length(move) > 0 ? m_AnimSpeedMultiplier : 1.0f;
    }
    if (!m_Crouching) progressStepCycle(glm::length(move));
}

void ThirdPersonCharacter::progressStepCycle(float speed) {
    // The cycle grows with the commanded speed but only while the body really has velocity. At
    // speed 1, a fixed step of 0.02 and an interval of 0.5, a step is due about every 25 calls.
    if (m_Rigidbody && m_Rigidbody->velocity() != platform::Vec3{0})
        m_StepCycle += object().engine().time().fixedDeltaTime * speed;
    if (m_StepCycle <= m_NextStep) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    if (footsSoundActive) playFootStepAudio();
}

void ThirdPersonCharacter::playFootStepAudio() {
    if (!m_IsGrounded || !m_AudioSource || m_FootstepSounds.empty()) return;
    // One clip is simply repeated; with more, the clip just played waits in slot 0 so it never plays twice
    // in a row.
    size_t n = 0;
    if (m_FootstepSounds.size() > 1)
        n = static_cast<size_t>(platform::random().range(1, static_cast<int>(m_FootstepSounds.size())));
    m_AudioSource->clip = m_FootstepSounds[n];
    m_AudioSource->loop = false;
    m_AudioSource->play();
    // The clip just played moves to slot 0, which the next draw skips. A single clip swaps with
    // itself.
    std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void ThirdPersonCharacter::onAnimatorMove() {
    const float dt = object().engine().time().deltaTime;
    // A frame of zero length, as when time is stopped, would divide by zero below; in the air the
    // body keeps its own momentum.
    if (!m_IsGrounded || dt <= 0 || !m_Animator || !m_Rigidbody) return;
    // Displacement over time gives speed: 0.03 moved in 0.02 s with a multiplier of 1 is 1.5 per
    // second.
    platform::Vec3 v = m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt;
    // The vertical speed stays the body's own, so the animation does not cancel gravity or a jump.
    v.y = m_Rigidbody->velocity().y;
    m_Rigidbody->setVelocity(v);
}

// ---------------------------------------------------------------- ThirdPersonUserControl

void ThirdPersonUserControl::describe(platform::TypeBuilder<ThirdPersonUserControl>& b) {
    using T = ThirdPersonUserControl;
    b.field("m_Character", &T::m_Character)
        .field("m_Cam", &T::m_Cam)
        .field("m_CamForward", &T::m_CamForward)
        .field("m_Move", &T::m_Move)
        .field("m_Jump", &T::m_Jump)
        .field("h", &T::h)
        .field("v", &T::v);
}

void ThirdPersonUserControl::start() {
    if (platform::Camera* cam = platform::Camera::main())
        m_Cam = &cam->transform();
    else
        object().engine().log().write(platform::LogLevel::Warning,
                                      "Warning: no main camera found. Third person character needs a Camera "
                                      "tagged \"MainCamera\", for camera-relative controls.");
    m_Character = getComponent<ThirdPersonCharacter>();
}

void ThirdPersonUserControl::update() {
    // The jump is held until a fixed step uses it, since a frame may pass without one and the
    // press would be lost.
    if (!m_Jump) m_Jump = GameControl::takeJump();
}

void ThirdPersonUserControl::fixedUpdate() {
    // When no input value is returned, h and v keep their previous values.
    if (auto move = GameControl::moveInput()) {
        h = move->x;
        v = move->y;
    }
    const bool crouch = platform::input().getKey("c");
    if (m_Cam) {
        // Looking down must not slow the walk: a camera pitched 60 degrees has only 0.5 of its
        // forward vector on the ground, and flatten brings it back to 1.
        m_CamForward = flatten(m_Cam->forward());
        m_Move = v * m_CamForward + h * m_Cam->right();
    } else {
        m_Move = v * platform::vec3::forward + h * platform::vec3::right;
    }
    if (m_Character) m_Character->Move(m_Move, crouch, m_Jump);
    // Cleared even if Move refused the jump, so a press made in the air does not fire on landing.
    m_Jump = false;
}

}  // namespace game
