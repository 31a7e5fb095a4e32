// Walks the player object with the movement input until the walking character takes over: keyboard axes, or
// the hub's movement input where a driving hub is in the scene.
#pragma once

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace game {

class PlayerStandIn : public platform::Component {
  public:
    float speed = 4;  // metres a second at full input

    void update() override;
    static void describe(platform::TypeBuilder<PlayerStandIn>& b);
};

}  // namespace game
