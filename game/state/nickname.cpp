#include "game/state/nickname.h"

#include "platform/storage/preferences.h"

namespace game {

using platform::prefs;

platform::Ref<MenuPanel> MenuPanel::Name;

void MenuPanel::describe(platform::TypeBuilder<MenuPanel>& b) {
    b.field("Panel", &MenuPanel::Panel);
    b.field("PanelName", &MenuPanel::PanelName);
    b.field("PlayerName", &MenuPanel::PlayerName);
    b.field("Namefield", &MenuPanel::Namefield);
    b.field("text", &MenuPanel::text);
    b.action("Nick_panel_on", &MenuPanel::Nick_panel_on);
    b.action("Editfunc", &MenuPanel::Editfunc);
    b.action("Okfunc", &MenuPanel::Okfunc);
    b.action("Cancelfunc", &MenuPanel::Cancelfunc);
    b.action("Resetfunc", &MenuPanel::Resetfunc);
    b.staticField("Name", &MenuPanel::Name);
}

void MenuPanel::awake() { PlayerName = prefs().getString("playername", ""); }

void MenuPanel::start() {
    Name = this;
    if (PlayerName.empty()) {
        if (Panel) Panel->setActive(false);
        invoke("Nick_panel_on", 2.0f);
    } else {
        if (Panel) Panel->setActive(true);
        if (PanelName) PanelName->setActive(false);
        if (text) text->SetText(PlayerName);
    }
}

void MenuPanel::update() { prefs().setString("playername", PlayerName); }

void MenuPanel::Nick_panel_on() {
    if (PanelName) PanelName->setActive(true);
}

void MenuPanel::Editfunc() {
    if (Panel) Panel->setActive(false);
    if (PanelName) PanelName->setActive(true);
}

void MenuPanel::close() {
    if (Panel) Panel->setActive(true);
    if (PanelName) PanelName->setActive(false);
}

void MenuPanel::store() {
    prefs().setString("playername", PlayerName);
    if (text) text->SetText(PlayerName);
}

void MenuPanel::Okfunc() {
    std::string typed = Namefield ? Namefield->text : std::string();
    if (!typed.empty()) {
        PlayerName = typed;
    } else if (PlayerName.empty()) {
        PlayerName = "Player";
    } else {
        close();
        return;
    }
    store();
    close();
}

void MenuPanel::Cancelfunc() {
    if (PlayerName.empty()) {
        PlayerName = "Player";
        store();
    }
    close();
}

void MenuPanel::Resetfunc() {
    if (Namefield) Namefield->SetText("");
}

void Nickname::start() {
    auto* label = getComponent<platform::Text>();
    if (!label) return;
    // The menu panel is gone once its scene is; the name it stored is what it would still show.
    label->SetText(MenuPanel::Name ? MenuPanel::Name->PlayerName : prefs().getString("playername", ""));
}

}  // namespace game
