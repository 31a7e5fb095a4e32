// The player's nickname: entered on the main menu panel, kept under "playername", shown by labels elsewhere.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace game {

class MenuPanel : public platform::Component {
  public:
    static platform::Ref<MenuPanel> Name;

    platform::Ref<platform::SceneObject> Panel;
    platform::Ref<platform::SceneObject> PanelName;
    // PlayerName, the nickname, is a view of the model (see describe).
    platform::Ref<platform::InputField> Namefield;
    platform::Ref<platform::Text> text;

    void awake() override;
    void start() override;
    void Nick_panel_on();
    void Editfunc();
    void Okfunc();
    void Cancelfunc();
    void Resetfunc();
    static void describe(platform::TypeBuilder<MenuPanel>& b);

  private:
    void close();
    void store(const std::string& name);
};

class Nickname : public platform::Component {
  public:
    void start() override;
    static void describe(platform::TypeBuilder<Nickname>&) {}
};

}  // namespace game
