// The ball of the pitch: every contact with a goal counts on the checkpoint counter that the mission
// display shows.
#pragma once

#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace game {

class SciptForGndak : public platform::Component {
  public:
    void update() override;
    void onCollisionEnter(const platform::Collision& c) override;
    static void describe(platform::TypeBuilder<SciptForGndak>&) {}
};

}  // namespace game
