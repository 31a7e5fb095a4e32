/*
 * Walks a pedestrian between random points of the navigation surface and turns it into a ragdoll
 * when a fast vehicle hits it. While alive, update lets the agent move the object, picks a new
 * destination when the agent has all but stopped, and derives the facing and the walk animation
 * from the agent's wanted velocity. A hard enough collision leads to knockDown, which hands the
 * body from animator and agent to physics and then removes this component, so the wandering does
 * not resume.
 */
#include "game/police/ai_character_control.h"

#include "game/police/traffic_spawner.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_world.h"

namespace game {

void AICharacterControl::start() {
    // References set in advance are kept; only empty ones are searched for among the children.
    if (!agent) agent = object().getComponentInChildren<platform::NavAgent>();
    if (!animator) animator = object().getComponentInChildren<platform::Animator>();
    if (agent) {
        agent->updateRotation = false;  // the pedestrian turns itself toward where it walks
        agent->updatePosition = true;
    }
}

void AICharacterControl::update() {
    platform::NavAgent* a = agent.get();
    // While a path is still being computed, the distance and velocity do not yet describe the new
    // destination, so the frame is skipped.
    if (!a || !a->enabled() || a->pathPending()) return;
    MuckAbout();
    platform::Vec3 move(0);
    // Half the wanted velocity feeds the walk: a pace of 1.2 gives Forward 0.6, and any pace of 2
    // or more reaches the limit of 1. Within the stopping distance the move stays zero and the
    // walk fades out.
    if (a->remainingDistance() > a->stoppingDistance) move = a->desiredVelocity() * 0.5f;
    const float dt = object().engine().time().deltaTime;
    platform::Vec3 flat(move.x, 0, move.z);
    // A zero vector cannot be normalised, so a standing pedestrian keeps its facing.
    if (glm::length(flat) > 1e-3f) {
        const platform::Quat want = platform::lookRotation(glm::normalize(flat));
        // Turns a share of the remaining angle each frame, 0.1 at 60 frames per second; the cap at
        // 1 stops a long frame from turning past the target.
        transform().setRotation(glm::slerp(transform().rotation(), want, std::min(1.0f, dt * 6)));
    }
    if (animator) animator->setFloat("Forward", std::min(1.0f, glm::length(flat)), 0.1f, dt);
}

void AICharacterControl::MuckAbout() {
    // Nearly no wanted speed covers both having arrived and having no way on. The agent must
    // exist, which update has checked before calling.
    if (glm::length(agent->desiredVelocity()) < 0.1f) agent->setDestination(GetRandomTargetPoint());
}

platform::Vec3 AICharacterControl::GetRandomTargetPoint() {
    auto* nav = object().engine().system<platform::NavSystem>();
    if (!nav) return transform().position();
    // The box is computed on the first request and then reused; later changes to the surface do
    // not alter it.
    if (boundsSize < 0) {
        // The corners start inverted so that the first vertex sets both.
        minBoundsPoint = platform::Vec3(INFINITY);
        maxBoundsPoint = platform::Vec3(-INFINITY);
        for (const platform::Vec3& v : nav->triangulation().vertices) {
            minBoundsPoint = glm::min(minBoundsPoint, v);
            maxBoundsPoint = glm::max(maxBoundsPoint, v);
        }
        boundsSize = glm::length(maxBoundsPoint - minBoundsPoint);
        if (!std::isfinite(boundsSize)) boundsSize = 0;  // no surface: stays put
    }
    auto& r = platform::random();
    const platform::Vec3 p(r.range(minBoundsPoint.x, maxBoundsPoint.x),
                           r.range(minBoundsPoint.y, maxBoundsPoint.y),
                           r.range(minBoundsPoint.z, maxBoundsPoint.z));
    // A random point of the box seldom lies on the surface, so it is moved to the nearest one,
    // with a hundredth of the diagonal as the search size: 5 for a diagonal of 500.
    return nav->nearestPoint(p, boundsSize / 100).point;
}

void AICharacterControl::onCollisionEnter(const platform::Collision& c) {
    // The vehicle's speed as it arrived (the step has already stopped or bounced it); a "Vehicle" collider
    // without a body is standing still.
    auto* own = object().getComponent<platform::Rigidbody>();
    // The other body's velocity is its own minus the relative one: walking at 1 with a relative
    // velocity of 13 along the same axis gives -12, a speed of 12, which is above the limit of 10.
    const platform::Vec3 mine = own ? own->velocity() : platform::Vec3(0);
    const float speed = c.rigidbody ? glm::length(mine - c.relativeVelocity) : 0;
    if (c.collider && c.collider->object().tag == "Vehicle" && speed > kKnockSpeed) knockDown();
}

void AICharacterControl::knockDown() {
    platform::SceneObject& me = object();
    // The main body stops reacting to forces before the ragdoll's own bodies are released.
    if (auto* body = me.getComponent<platform::Rigidbody>()) body->isKinematic = true;
    if (auto* col = me.getComponent<platform::Collider>()) {
        // The collider is off while its trigger flag changes and returns as a trigger, so it no
        // longer blocks the limbs or passing cars.
        col->setEnabled(false);
        col->isTrigger = true;
        col->setEnabled(true);
    }
    // The animator has to stop, or it would go on posing the bones that physics now moves.
    if (animator) animator->setEnabled(false);
    if (agent) me.engine().destroy(*agent);
    DisableRagdoll(true);
    if (!deathSoundClips.empty())
        if (auto* voice = me.getComponent<platform::AudioSource>()) {
            voice->clip = deathSoundClips[static_cast<size_t>(
                platform::random().range(0, static_cast<int>(deathSoundClips.size())))];
            voice->play();
        }
    // Down is gone from the live count at once, so the spawner can refill while the body lies there.
    if (auto* d = me.getComponent<TrafficDespawner>()) d->release();
    // The body stays for kRemoveAfter, but this component goes right away, so the lying pedestrian
    // neither walks nor is knocked down again.
    me.engine().destroy(me, kRemoveAfter);
    me.engine().destroy(*this);
}

// Passing true switches the ragdoll on, despite the name: its bodies become free to move and its
// colliders active. False holds the bodies and switches the colliders off.
void AICharacterControl::DisableRagdoll(bool active) {
    if (!playerRoot) return;
    for (auto* b : playerRoot->object().getComponentsInChildren<platform::Rigidbody>(true))
        b->isKinematic = !active;
    for (auto* c : playerRoot->object().getComponentsInChildren<platform::Collider>(true))
        c->setEnabled(active);
}

void AICharacterControl::describe(platform::TypeBuilder<AICharacterControl>& b) {
    b.field("agent", &AICharacterControl::agent)
        .field("animator", &AICharacterControl::animator)
        .field("playerRoot", &AICharacterControl::playerRoot)
        .field("deathSoundClips", &AICharacterControl::deathSoundClips)
        .field("minBoundsPoint", &AICharacterControl::minBoundsPoint)
        .field("maxBoundsPoint", &AICharacterControl::maxBoundsPoint)
        .field("boundsSize", &AICharacterControl::boundsSize)
        .field("findTarget", &AICharacterControl::findTarget);
}

}  // namespace game
