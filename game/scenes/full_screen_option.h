// The desktop full-screen key (F5): full screen at the display's size, or back to a 1280x720 window.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class FullScreenOption : public platform::Component {
  public:
    void update() override;
    static void describe(platform::TypeBuilder<FullScreenOption>&) {}
};

}  // namespace game
