// Tells the player once, on screen, that progress cannot be saved and why: a banner across the top for a few
// seconds the first time the preference store reports a problem, and a line in the log.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace platform {

class SavingNotice : public Component {
  public:
    static constexpr float kShownSeconds = 8;

    void update() override;
    void onGui() override;
    // The banner's text while it shows, else empty.
    std::string showing() const { return left_ > 0 ? text_ : std::string(); }

  private:
    std::string text_;  // set once, so the notice never comes back in this run
    float left_ = 0;    // seconds of real time the banner still shows
};

// Puts the notice on an object kept across scene loads, so it watches every scene of the run.
void addSavingNotice(Engine& engine);

}  // namespace platform
