// A pedestrian: wanders the walkable surface between random destinations with a walk that follows its pace,
// and goes limp as a ragdoll when a fast vehicle hits it, cries out and is gone 10 s later.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/reflection.h"

namespace platform {
class NavAgent;
class Animator;
struct Collision;
}  // namespace platform

namespace game {

class AICharacterControl : public platform::Component {
  public:
    platform::Ref<platform::NavAgent> agent;
    platform::Ref<platform::Animator>
        animator;  // the walk, driven by the pace; stands in for the walking motor
    platform::Ref<platform::Transform> playerRoot;  // root of the ragdoll's bodies
    std::vector<platform::AssetRef<platform::AudioClip>> deathSoundClips;
    platform::Vec3 minBoundsPoint{0}, maxBoundsPoint{0};
    float boundsSize = -INFINITY;  // below 0: the surface's box is not computed yet
    bool findTarget = false;

    static constexpr float kKnockSpeed = 10;  // a vehicle faster than this knocks a pedestrian down
    static constexpr float kRemoveAfter = 10;

    void start() override;
    void update() override;
    void onCollisionEnter(const platform::Collision& c) override;

    virtual void MuckAbout();
    platform::Vec3 GetRandomTargetPoint();
    void DisableRagdoll(bool active);
    static void describe(platform::TypeBuilder<AICharacterControl>& b);

  private:
    void knockDown();
};

}  // namespace game
