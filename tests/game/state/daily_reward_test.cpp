// The daily reward: the field-by-field date test, the stamp on opening, one card per visit and its payout.
#include <gtest/gtest.h>

#include "game/state/daily_reward.h"
#include "game/state/save.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::DailyReward;

namespace {

TEST(DailyRewardDate, EachPartIsComparedOnItsOwn) {
    struct Case {
        int day, month, year;
        LocalDateTime today;
        bool claimed;
    } cases[] = {
        {0, 0, 0, {2026, 3, 5}, false},       // never claimed
        {5, 3, 2026, {2026, 3, 5}, true},     // today
        {31, 12, 2025, {2026, 1, 1}, false},  // new year
        {31, 1, 2026, {2026, 2, 1}, false},   // new month
        {6, 3, 2026, {2026, 3, 5}, true},     // clock moved back a day
        {5, 3, 2026, {2026, 2, 10}, false},   // the day is smaller although the month is larger
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.iso() + " after " + std::to_string(c.day) + "." + std::to_string(c.month));
        EXPECT_EQ(DailyReward::claimedOn(c.day, c.month, c.year, c.today), c.claimed);
    }
}

class DailyRewardTest : public game_testing::GameTest {
  protected:
    // The reward button, the card panel with two cards (each under a flipping parent whose first child's
    // first child holds the value label) and the store.
    void menu() {
        auto card = [](int i) {
            std::string n = std::to_string(i);
            return R"({"name": "Flip)" + n + R"(", "children": [
                {"name": "Face", "children": [{"id": "value)" +
                   n + R"(", "name": "Value", "components": [{"type": "Text"}]}]},
                {"id": "card)" +
                   n + R"(", "name": "Card)" + n + R"(", "components": [{"type": "Button",
                 "onClick": {"target": "#reward:DailyReward", "action": "GetObject", "arg": "#card)" +
                   n + R"("}}]}]})";
        };
        scene("Menu", R"(
            {"name": "Store", "components": [{"type": "Save"}]},
            {"id": "button", "name": "RewardButton", "components": [{"type": "Button"}, {"type": "Animator"}]},
            {"id": "panel", "name": "Cards", "active": false, "children": [)" +
                          card(0) + "," + card(1) + R"(]},
            {"id": "reward", "name": "Reward", "components": [{"type": "DailyReward", "rewardbut": "#button:Button",
              "rewbutton": "#button:Animator", "PanelGame": "#panel",
              "text": ["#value0:Text", "#value1:Text"]}]})");
        load("Menu");
        frames(1);
    }
    DailyReward& reward() { return component<DailyReward>("Reward"); }
    Button& button() { return component<Button>("RewardButton"); }
    SceneObject* card(int i) { return &object("Card" + std::to_string(i)); }
};

TEST_F(DailyRewardTest, ClaimStampsTheDayPaysTheCardAndClosesThePanel) {
    menu();
    EXPECT_TRUE(button().interactable);
    const std::string& shown = component<Text>("Cards/Flip0/Face/Value").text;
    EXPECT_TRUE(shown == "5" || shown == "10" || shown == "20" || shown == "30" || shown == "50") << shown;
    int value = std::stoi(shown);

    reward().Panelactiv();
    EXPECT_TRUE(object("Cards").activeSelf());
    EXPECT_FALSE(button().interactable);
    EXPECT_FALSE(component<Animator>("RewardButton").enabled());
    EXPECT_EQ(prefs().getInt("day"), 5);
    EXPECT_EQ(prefs().getInt("month"), 3);
    EXPECT_EQ(prefs().getInt("year"), 2026);

    component<Button>("Card0").Click();  // the card's button passes itself, as the scene file binds it
    reward().GetObject(card(1));         // one card per visit
    seconds(1.05f);
    EXPECT_EQ(game::Save::save->gem, value);
    EXPECT_NEAR(object("Flip0").transform().eulerAngles().y, 180, 1e-3f);  // 3 degrees a frame for 60 frames
    EXPECT_NEAR(object("Flip1").transform().eulerAngles().y, 0, 1e-3f);
    seconds(3.0f);
    EXPECT_FALSE(object("Cards").activeSelf());
    EXPECT_EQ(game::Save::save->gem, value);

    // The next visit the same day finds the button used up.
    menu();
    EXPECT_FALSE(button().interactable);
}

TEST_F(DailyRewardTest, ACardThatIsNotANumberPaysNothing) {
    menu();
    component<Text>("Cards/Flip1/Face/Value").text = "ten";
    reward().GetObject(card(1));
    seconds(1.1f);
    EXPECT_EQ(game::Save::save->gem, 0);
    EXPECT_TRUE(logged("not a whole number"));
}

}  // namespace
