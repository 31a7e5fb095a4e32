#include "game/scenes/triggers.h"

// Colliders come with the physics module; until it is part of the build no trigger can fire.
#if __has_include("platform/physics/collider.h")
#include "platform/physics/collider.h"
#define MARROWVALE_HAS_PHYSICS 1
#endif

namespace game {

platform::SceneObject* colliderObject([[maybe_unused]] platform::Collider& collider) {
#ifdef MARROWVALE_HAS_PHYSICS
    return &collider.object();
#else
    return nullptr;
#endif
}

}  // namespace game
