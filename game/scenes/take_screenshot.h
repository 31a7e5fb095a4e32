// The screenshot key (F9): the next free "screenshotN.png" in the working directory.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

class TakeScreenshot : public platform::Component {
  public:
    int screenshotCount = 0;

    void update() override;
    // The next free "screenshotN.png" in the working directory.
    std::string nextName();
    static void describe(platform::TypeBuilder<TakeScreenshot>& b);
};

}  // namespace game
