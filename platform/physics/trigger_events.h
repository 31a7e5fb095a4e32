// A level designer's trigger: bindings run when something (with a given tag, if set) enters or leaves the
// volume, so a door can open or a gate close without a script of its own.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace platform {

class TriggerEvents : public Component {
  public:
    Binding onEnter;
    Binding onExit;
    std::string tag;    // empty: anything
    bool once = false;  // fire onEnter only the first time
    static void describe(TypeBuilder<TriggerEvents>& b);

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    bool matches(Collider& other) const;
    bool fired_ = false;
};

}  // namespace platform
