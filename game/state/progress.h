// The story goal shown when a scene starts: which heads-up marker points where, and the step from level 2
// (home bought) to level 3 (missions open).
#pragma once

#include "platform/core/reflection.h"

namespace game {

class Progress : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> hud_exam;
    platform::Ref<platform::SceneObject> hud_home;
    platform::Ref<platform::SceneObject> missions;
    platform::Ref<platform::SceneObject> exam_panel;
    platform::Ref<platform::SceneObject> home_panel;
    platform::Ref<platform::SceneObject> mis_panel;

    void start() override;
    void Lvl0();
    void Lvl1();
    void Lvl2();
    static void describe(platform::TypeBuilder<Progress>& b);
};

}  // namespace game
