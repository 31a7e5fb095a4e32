// Trigger callbacks hand the game a collider; the game's doors and zones only ask whose object it is.
#pragma once

#include "platform/core/scene_object.h"

namespace game {

platform::SceneObject* colliderObject(platform::Collider& collider);

}  // namespace game
