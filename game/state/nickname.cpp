/*
 * Takes the player's name in the main menu and shows it on labels. The name lives in the model,
 * and both components read it through nickname() instead of keeping a copy. MenuPanel::start picks
 * the panel to show, Editfunc opens the entry panel, and Okfunc or Cancelfunc stores a name if
 * needed and closes it.
 */
#include "game/state/nickname.h"

#include "game/model/game_model.h"

namespace game {

namespace {
const std::string& nickname() { return model().text(Key::playername); }
}  // namespace

platform::Ref<MenuPanel> MenuPanel::Name;

void MenuPanel::describe(platform::TypeBuilder<MenuPanel>& b) {
    b.field("Panel", &MenuPanel::Panel);
    b.field("PanelName", &MenuPanel::PanelName);
    b.property<std::string>(
        "PlayerName", [](const MenuPanel&) { return nickname(); },
        [](MenuPanel&, std::string v) { model().set(Key::playername, v); });
    b.field("Namefield", &MenuPanel::Namefield);
    b.field("text", &MenuPanel::text);
    b.action("Nick_panel_on", &MenuPanel::Nick_panel_on);
    b.action("Editfunc", &MenuPanel::Editfunc);
    b.action("Okfunc", &MenuPanel::Okfunc);
    b.action("Cancelfunc", &MenuPanel::Cancelfunc);
    b.action("Resetfunc", &MenuPanel::Resetfunc);
    b.staticField("Name", &MenuPanel::Name);
}

void MenuPanel::awake() { model().reload(); }

void MenuPanel::start() {
    Name = this;
    if (nickname().empty()) {
        if (Panel) Panel->setActive(false);
        // Without a name the normal panel stays hidden and the entry panel follows after a delay
        // of 2.
        invoke("Nick_panel_on", 2.0f);
    } else {
        if (Panel) Panel->setActive(true);
        if (PanelName) PanelName->setActive(false);
        if (text) text->SetText(nickname());
    }
}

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

// Changes model and label together; the PlayerName property setter changes only the model.
void MenuPanel::store(const std::string& name) {
    model().set(Key::playername, name);
    if (text) text->SetText(name);
}

void MenuPanel::Okfunc() {
    std::string typed = Namefield ? Namefield->text : std::string();
    // Typed text wins, even a lone space. An empty field keeps an existing name, and "Player" is
    // stored only when there is none.
    if (!typed.empty()) {
        store(typed);
    } else if (nickname().empty()) {
        store("Player");
    }
    close();
}

void MenuPanel::Cancelfunc() {
    // Cancelling also leaves a name behind, so the menu does not close with the name still empty.
    if (nickname().empty()) store("Player");
    close();
}

void MenuPanel::Resetfunc() {
    if (Namefield) Namefield->SetText("");
}

void Nickname::start() {
    auto* label = getComponent<platform::Text>();
    if (!label) return;
    // The menu panel's name is the model's, so it shows here after the menu's scene is gone.
    label->SetText(nickname());
    // A player who went on before naming themselves would see an empty plate.
    if (nickname().empty()) object().setActive(false);
}

}  // namespace game
