// The walking character: the motor that turns a wanted move into turning, root-motion walking, jumping,
// crouching and footsteps, and the player's input that makes the move relative to the camera.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/reflection.h"

namespace platform {
class Animator;
class AudioSource;
class CapsuleCollider;
class Rigidbody;
}  // namespace platform

namespace game {

class ThirdPersonCharacter : public platform::Component {
  public:
    // The two turn rates are the ends of a blend by m_ForwardAmount in Move.
    float m_MovingTurnSpeed = 360;
    float m_StationaryTurnSpeed = 180;
    float m_JumpPower = 12;
    float m_GravityMultiplier = 2;
    // A fraction of one animation cycle, added before the leading leg is chosen.
    float m_RunCycleLegOffset = 0.2f;
    float m_MoveSpeedMultiplier = 1;
    float m_AnimSpeedMultiplier = 1;
    // Rewritten while playing: short during a rise, back to m_OrigGroundCheckDistance otherwise.
    float m_GroundCheckDistance = 0.1f;
    // Distance in step-cycle units between footsteps; at 0, every advance of the cycle counts as a
    // step.
    float m_StepInterval = 0;
    bool footsSoundActive = false;
    std::vector<platform::AssetRef<platform::AudioClip>> m_FootstepSounds;

    // The values from here to m_NextStep are working state, registered in describe alongside the
    // settings.
    bool m_IsGrounded = false;
    float m_OrigGroundCheckDistance = 0;
    // Signed angle to the wanted direction in radians, positive to the right.
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    platform::Vec3 m_GroundNormal{0, 1, 0};
    // Standing size, taken from the collider in start; crouching is undone from these values, not
    // by doubling the halved ones.
    float m_CapsuleHeight = 0;
    platform::Vec3 m_CapsuleCenter{0};
    bool m_Crouching = false;
    float m_StepCycle = 0;
    float m_NextStep = 0;

    // move: world direction, its length the wanted speed fraction (at most 1).
    void Move(platform::Vec3 move, bool crouch, bool jump);

    void start() override;
    void onAnimatorMove() override;
    static void describe(platform::TypeBuilder<ThirdPersonCharacter>& b);

  private:
    void checkGroundStatus();
    void handleGroundedMovement(bool crouch, bool jump);
    void handleAirborneMovement();
    void scaleCapsuleForCrouching(bool crouch);
    void preventStandingInLowHeadroom();
    bool headroomBlocked() const;
    void updateAnimator(const platform::Vec3& move);
    void progressStepCycle(float speed);
    void playFootStepAudio();
    void setRootMotion(bool on);

    // These four are looked up on the same object by start. Any may be missing, so each use must
    // check first.
    platform::Ref<platform::Rigidbody> m_Rigidbody;
    platform::Ref<platform::Animator> m_Animator;
    platform::Ref<platform::CapsuleCollider> m_Capsule;
    platform::Ref<platform::AudioSource> m_AudioSource;
};

class ThirdPersonUserControl : public platform::Component {
  public:
    // Looked up by start, which replaces a value set beforehand.
    platform::Ref<ThirdPersonCharacter> m_Character;
    platform::Ref<platform::Transform> m_Cam;
    platform::Vec3 m_CamForward{0};
    platform::Vec3 m_Move{0};
    // Set by update and cleared by fixedUpdate after the character has received it.
    bool m_Jump = false;
    float h = 0, v = 0;

    void start() override;
    void update() override;
    void fixedUpdate() override;
    static void describe(platform::TypeBuilder<ThirdPersonUserControl>& b);
};

}  // namespace game
