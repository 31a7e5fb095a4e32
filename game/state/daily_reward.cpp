/*
 * Runs the reward card panel and keeps the date of the last claim in the model. Enabling the
 * component compares that date with the device's, sets the button to match and draws the card
 * values. Panelactiv records the claim and opens the panel; GetObject accepts a card and queues
 * the payout, the closing animation and the hiding of the panel, while update turns the card.
 */
#include "game/state/daily_reward.h"

#include <charconv>
#include <stdexcept>

#include "game/model/game_model.h"
#include "platform/core/engine.h"

namespace game {

void DailyReward::describe(platform::TypeBuilder<DailyReward>& b) {
    b.field("rewbutton", &DailyReward::rewbutton);
    b.field("PanelGame", &DailyReward::PanelGame);
    b.field("rewardbut", &DailyReward::rewardbut);
    b.field("text", &DailyReward::text);
    b.field("mas", &DailyReward::mas);
    b.field("rotobject", &DailyReward::rotobject);
    b.field("ind", &DailyReward::ind);
    b.field("begin", &DailyReward::begin);
    // The date parts live in the model, so these properties read and write it instead of the
    // component. k is captured by value, as the loop variable is gone when the accessors run.
    for (Key k : {Key::day, Key::month, Key::year})
        b.property<int>(
            keyInfo(k).name, [k](const DailyReward&) { return model().get(k); },
            [k](DailyReward&, int v) { model().set(k, v); });
    b.action("Panelactiv", &DailyReward::Panelactiv);
    b.action("GetObject", &DailyReward::GetObject);
    b.action("gemadd", &DailyReward::gemadd);
    b.action("Animstart", &DailyReward::Animstart);
    b.action("Panelsetactiv", &DailyReward::Panelsetactiv);
    b.action("fixdate", &DailyReward::fixdate);
}

// A year of 0 means no claim yet. With 10 May stored, 10 May of the same year gives true, while 11
// May fails at 10 >= 11 and gives false.
bool DailyReward::claimedOn(int d, int m, int y, const platform::LocalDateTime& today) {
    return y != 0 && y >= today.year && m >= today.month && d >= today.day;
}

void DailyReward::awake() { model().reload(); }

void DailyReward::useUp() {
    if (rewardbut) rewardbut->interactable = false;
    if (rewbutton) rewbutton->setEnabled(false);
}

void DailyReward::onEnable() {
    if (claimedOn(day, month, year, object().engine().device().now()))
        useUp();
    else
        fixdate();
    // Only the first five values are ever drawn; 100 stays on the list unused.
    for (auto& label : text) {
        // Drawn separately for each label, so values can repeat; the size test below covers a
        // shorter list set in the scene.
        int i = object().engine().random().range(0, 5);
        if (label && i < static_cast<int>(mas.size()))
            label->SetText(std::to_string(mas[static_cast<size_t>(i)]));
    }
}

void DailyReward::fixdate() {
    if (rewardbut) rewardbut->interactable = true;
}

void DailyReward::Panelactiv() {
    platform::LocalDateTime now = object().engine().device().now();
    // Opening the panel already counts as the claim: the date is written before a card is chosen.
    day = now.day;
    month = now.month;
    year = now.year;
    if (PanelGame) {
        PanelGame->setActive(true);
        if (PanelGame->transform().childCount() > 0)
            if (auto* a = PanelGame->transform().child(0)->object().getComponent<platform::Animator>())
                a->setTrigger("PanelActiv");
    }
    useUp();
}

void DailyReward::GetObject(platform::SceneObject* card) {
    // Once ind is set, further clicks are ignored, so a second card cannot queue another payout.
    if (ind || !card) return;
    platform::log("{}", card->name);
    rotobject = card;
    ind = true;
    begin = true;
    // The delays set the order: payout at 1, closing trigger at 3, panel hidden at 4.
    invoke("gemadd", 1.0f);
    invoke("Animstart", 3.0f);
    invoke("Panelsetactiv", 4.0f);
}

platform::Transform* DailyReward::cardParent() const {
    return rotobject ? rotobject->transform().parent() : nullptr;
}

void DailyReward::update() {
    if (begin)
        if (platform::Transform* flip = cardParent()) {
            // Turns by at most 3 degrees per update, so a half turn from 0 takes 60 updates.
            float yaw = platform::moveTowards(flip->eulerAngles().y, 180.0f, 3.0f);
            flip->setEulerAngles({0.0f, yaw, 0.0f});
        }
}

// Reads the amount from the text under the turned card's parent, so what is paid is what the card
// shows.
void DailyReward::gemadd() {
    platform::Transform* flip = cardParent();
    if (!flip || flip->childCount() == 0 || flip->child(0)->childCount() == 0) return;
    auto* label = flip->child(0)->child(0)->object().getComponent<platform::Text>();
    if (!label) return;
    const std::string& s = label->text;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The entire text has to parse: "20" pays 20, while "20 " or an empty label throws before
    // anything is paid.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        throw std::invalid_argument("card value \"" + s + "\" is not a whole number");
    model().reward(0, value);
}

void DailyReward::Animstart() {
    if (PanelGame && PanelGame->transform().childCount() > 0)
        if (auto* a = PanelGame->transform().child(0)->object().getComponent<platform::Animator>())
            a->setTrigger("PanelSetactiv");
}

void DailyReward::Panelsetactiv() {
    if (PanelGame) PanelGame->setActive(false);
}

}  // namespace game
