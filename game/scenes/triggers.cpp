/*
 * Resolves a collider to the object that owns it; the pointer comes from a reference, and
 * ownership stays with the scene.
 */
#include "game/scenes/triggers.h"

#include "platform/physics/collider.h"

namespace game {

platform::SceneObject* colliderObject(platform::Collider& collider) { return &collider.object(); }

}  // namespace game
