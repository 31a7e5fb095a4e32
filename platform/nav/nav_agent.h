// NavAgent walks its object over the walkable surface to a destination, steered by the crowd; NavObstacle is
// a box or capsule that agents keep clear of, or that is cut out of the surface; NavArea and NavAreaVolume
// say which area of the surface (by the navigation settings' names) a collider's top or a box belongs to.
#pragma once

#include "platform/core/reflection.h"
#include "platform/nav/nav_system.h"

namespace platform {

class NavAgent final : public Component {
  public:
    float speed = 3.5f;          // metres per second at most
    float angularSpeed = 120;    // degrees per second of turning toward the way it moves
    float acceleration = 8;      // metres per second squared
    float stoppingDistance = 0;  // it stops this far short of the destination
    float radius = 0.5f;
    float height = 2;
    float baseOffset = 0;  // the object's pivot above the surface
    bool updatePosition = true;
    bool updateRotation = true;
    bool isStopped = false;

    static void describe(TypeBuilder<NavAgent>& b);

    // Asks for a path to the surface point nearest `target`; false when the surface has none near it.
    bool setDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    void resetPath();
    // Puts the agent at `pos` on the surface at once, keeping its destination.
    void warp(const Vec3& pos);

    // A path is being computed (from setDestination until the crowd has one).
    bool pathPending() const { return requested_ || pending_; }
    bool hasPath() const { return hasPath_; }
    // Along the path; 0 without a destination.
    float remainingDistance() const { return remaining_; }
    Vec3 velocity() const { return velocity_; }
    // The velocity the agent wants this frame along its path, before avoidance and acceleration.
    Vec3 desiredVelocity() const { return desired_; }
    // Where the agent is on the surface (the transform follows it when updatePosition is on).
    Vec3 nextPosition() const { return next_; }
    bool isOnNavMesh() const { return onSurface_; }

    void onEnable() override;
    void onDisable() override;

    void SetDestination(SceneObject* target) {
        if (target) setDestination(target->transform().position());
    }
    void ResetPath() { resetPath(); }
    // A destination drawn at random on the surface (demos, wanderers).
    void WalkToRandomPoint();

  private:
    friend class NavSystem;
    Vec3 destination_{0};
    Vec3 target_{0};  // the destination snapped to the surface
    uint64_t targetRef_ = 0;
    bool lastLeg_ = true;  // the crowd walks to the target itself, not to a point on the way
    bool hasDestination_ = false;
    bool requested_ = false;  // not yet handed to the crowd
    bool pending_ = false;    // the crowd is finding the path
    bool hasPath_ = false;
    bool arrived_ = false;
    bool onSurface_ = false;
    float remaining_ = 0;
    Vec3 velocity_{0}, desired_{0}, next_{0}, written_{0};
    bool warp_ = false;
    bool cancel_ = false;  // the crowd must forget the target
    int crowdIndex_ = -1;
    float appliedSpeed_ = -1, appliedAccel_ = -1, appliedRadius_ = -1, appliedHeight_ = -1;
};

enum class NavObstacleShape { Box, Capsule };

class NavObstacle final : public Component {
  public:
    NavObstacleShape shape = NavObstacleShape::Box;
    Vec3 center{0};
    Vec3 size{1};         // box
    float radius = 0.5f;  // capsule
    float height = 2;     // capsule, upright
    // Cut out of the surface (rebuilds the tiles it touches when it moves) instead of avoided by the crowd.
    bool carve = false;

    static void describe(TypeBuilder<NavObstacle>& b);
    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavSystem;
    int crowdIndex_ = -1;
    Mat4 carvedAt_{0};
};

// The walkable tops of the static colliders on this object belong to `area`.
class NavArea final : public Component {
  public:
    std::string area;  // "" the plain surface

    static void describe(TypeBuilder<NavArea>& b);
};

// The surface inside this box (its object's transform, `center`, `size`) belongs to `area`, whatever collider
// it was built from.
class NavAreaVolume final : public Component {
  public:
    std::string area;
    Vec3 center{0};
    Vec3 size{1};

    static void describe(TypeBuilder<NavAreaVolume>& b);
};

}  // namespace platform
