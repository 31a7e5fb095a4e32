// Desktop testing aid: holding keypad 0 flips the driving hub on the same object between keyboard and touch.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class Controller_switch_editor : public platform::Component {
  public:
    void update() override;
    static void describe(platform::TypeBuilder<Controller_switch_editor>&) {}
};

}  // namespace game
