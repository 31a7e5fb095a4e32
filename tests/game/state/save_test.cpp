// The economy store: what a first start reads, what every frame writes to disk, the balance labels, the reset
// switch and the feedback operations.
#include <gtest/gtest.h>

#include "game/state/save.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/graphics.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::Save;

namespace {

// Seeds the preferences, loads a scene around the store, then changes the store's fields directly
// and lets frames carry them to labels and disk. Calling store() again in a test acts as the next
// scene's start.
class SaveTest : public game_testing::GameTest {
  protected:
    // A store with its two labels, coin sound and no-reward notice, as the city and the menu hold it.
    void store(const std::string& extra = "") {
        // Both insertions land inside JSON that already has entries, so a non-empty labelAnimator
        // or extra must begin with a comma. labelAnimator has to be set before the call.
        scene("Store", R"(
            {"id": "money", "name": "Money", "components": [{"type": "Text"})" +
                           labelAnimator + R"(]},
            {"id": "gems", "name": "Gems", "components": [{"type": "Text"})" +
                           labelAnimator + R"(]},
            {"id": "notice", "name": "NoReward"},
            {"id": "store", "name": "Store", "components": [
                {"type": "AudioSource", "clip": "clip:tone/880/0.2", "playOnAwake": false},
                {"type": "Save", "money_text": "#money:Text", "gem_text": "#gems:Text",
                 "no_reward_panel": "#notice")" +
                           extra + R"(}]})");
        load("Store");
    }
    Save& save() { return *Save::save; }
    // Extra components of both balance labels, e.g. an animator.
    std::string labelAnimator;
    // Looks the label up on each call, so it reads the current scene's label even after a second
    // store().
    std::string moneyLabel() { return component<Text>("Money").text; }
};

TEST_F(SaveTest, FirstStartReadsTheDefaultsAndHidesTheNotice) {
    store();
    Save& s = save();
    // The static pointer must lead to the component of the scene just loaded.
    EXPECT_EQ(&s, &component<Save>("Store"));
    for (int v : std::initializer_list<int>{s.money, s.gem, s.lvl, s.ind0, s.ind5, s.mis1, s.mis15, s.hat_off,
                                            s.eyes_off, s.glov_off, s.mask_off, s.top_col, s.bottom_col,
                                            s.shoes_col, s.hair_col})
        EXPECT_EQ(v, 0);
    // These two fields start at 1 without a key, unlike the zeros above.
    EXPECT_EQ(s.top_off, 1);
    EXPECT_EQ(s.shoes_off, 1);
    EXPECT_FALSE(object("NoReward").activeSelf());
}

// A stored key wins over the scene's value and over the built-in default: top_off is stored as 0
// and reads 0, although its default is 1.
TEST_F(SaveTest, ReadsEveryKeyAndWardrobeKeysFallBackToTheDesignersValue) {
    prefs().setInt("money", 1500);
    prefs().setInt("gem", 7);
    prefs().setInt("lvl", 2);
    prefs().setInt("ind4", 1);
    prefs().setInt("mis13", 1);
    prefs().setInt("top_off", 0);
    store(R"(, "hat_off": 1, "hair_col": 3)");
    Save& s = save();
    EXPECT_EQ(s.money, 1500);
    EXPECT_EQ(s.gem, 7);
    EXPECT_EQ(s.lvl, 2);
    EXPECT_EQ(s.ind4, 1);
    EXPECT_EQ(s.mis13, 1);
    EXPECT_EQ(s.top_off, 0);
    EXPECT_EQ(s.hat_off, 1);  // no key: the scene's starting look stays
    EXPECT_EQ(s.hair_col, 3);
}

TEST_F(SaveTest, EveryFrameWritesBalancesAndLevelThroughToTheFileOnDisk) {
    store();
    // The fields are assigned without any call to save; the next frame alone has to write them.
    save().money = 4321;
    save().gem = 12;
    save().lvl = 1;
    frames(1);
    // A second connection sees only what was committed: the frame flushed.
    Preferences onDisk(prefs().path());
    EXPECT_EQ(onDisk.getInt("money"), 4321);
    EXPECT_EQ(onDisk.getInt("gem"), 12);
    EXPECT_EQ(onDisk.getInt("lvl"), 1);
}

// The locale changes while the scene runs, so the label must take the separator from the device
// afresh in each frame. 999 and 0 cover amounts too short to group.
TEST_F(SaveTest, LabelsGroupMoneyByTheLocaleAndShowGemsPlain) {
    store();
    struct Case {
        const char* locale;
        int money;
        const char* shown;
    } cases[] = {{"en_US", 1234567, "1,234,567"},
                 {"en_US", 999, "999"},
                 {"en_US", 0, "0"},
                 {"de_DE", 12500, "12.500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + std::string(" ") + std::to_string(c.money));
        engine().device().setLocale(c.locale);
        save().money = c.money;
        // A four-digit gem count would show a separator if it were grouped like money.
        save().gem = 1234;
        frames(1);
        EXPECT_EQ(moneyLabel(), c.shown);
        EXPECT_EQ(component<Text>("Gems").text, "1234");
    }
}

TEST_F(SaveTest, ResetAllWipesProgressButKeepsTheLevel) {
    prefs().setInt("money", 900);
    prefs().setInt("lvl", 2);
    prefs().setInt("ind2", 1);
    prefs().setInt("mis7", 1);
    prefs().setInt("mask_off", 1);
    prefs().setInt("top_off", 0);
    store();
    // The switch is a plain flag that the next frame acts on, not a call that wipes at once.
    save().reset_all = true;
    frames(1);
    EXPECT_EQ(moneyLabel(), "0");
    EXPECT_EQ(component<Text>("Gems").text, "0");
    // The flag must clear itself, or later frames would wipe whatever the player earned next.
    EXPECT_FALSE(save().reset_all);
    EXPECT_EQ(save().lvl, 2);
    // The next scene's store reads the wiped keys back.
    store();
    EXPECT_EQ(save().ind2, 0);
    EXPECT_EQ(save().mis7, 0);
    EXPECT_EQ(save().mask_off, 0);
    // With its key wiped, top_off returns to its default of 1, not to 0.
    EXPECT_EQ(save().top_off, 1);
    EXPECT_EQ(save().lvl, 2);
}

// The first reward takes the balance from 0 to 1000 and the second adds 500. The other four
// operations change no balance, so their callers have to move the money or gems themselves.
TEST_F(SaveTest, RewardsPayAndSoundWhileTheFeedbackOperationsOnlySound) {
    store();
    auto& coin = component<AudioSource>("Store");
    save().RewardSucces();
    EXPECT_EQ(save().money, 1000);
    EXPECT_TRUE(coin.isPlaying());
    save().RewardSucces2();
    EXPECT_EQ(save().money, 1500);
    // Stopped by hand so that a coin still sounding from the rewards is not mistaken for one
    // started by a loss.
    coin.stop();
    save().minus_money_gem();
    save().minus_money();
    EXPECT_FALSE(coin.isPlaying());  // losses make no sound
    save().plus_money_gem();
    save().plus_gem();
    EXPECT_TRUE(coin.isPlaying());
    EXPECT_EQ(save().money, 1500);
    EXPECT_EQ(save().gem, 0);
}

// Up and Down in the table are the states that the plus and minus triggers lead to; Idle means the
// operation left that label alone. RewardSucces, for example, moves money to Up and leaves gems at
// Idle.
TEST_F(SaveTest, EachOperationAnimatesItsLabelsUpOrDown) {
    // The controller file must exist before store() loads the labels that name it. It has no
    // transition back to Idle.
    write("animation/balance_label.json", R"({"format": "marrowvale-anim/1",
        "parameters": [{"name": "plus", "type": "trigger"}, {"name": "minus", "type": "trigger"}],
        "layers": [{"name": "Base Layer", "default": "Idle",
            "states": [{"name": "Idle", "length": 1}, {"name": "Up", "length": 1}, {"name": "Down", "length": 1}],
            "transitions": [{"from": "Idle", "to": "Up", "conditions": [{"parameter": "plus"}]},
                            {"from": "Idle", "to": "Down", "conditions": [{"parameter": "minus"}]}]}]})");
    labelAnimator = R"(, {"type": "Animator", "controller": "anim:balance_label"})";
    store();
    struct Case {
        const char* name;
        void (Save::*operation)();
        const char* money;
        const char* gems;
    } cases[] = {{"RewardSucces", &Save::RewardSucces, "Up", "Idle"},
                 {"plus_money_gem", &Save::plus_money_gem, "Up", "Up"},
                 {"minus_money_gem", &Save::minus_money_gem, "Down", "Down"},
                 {"plus_gem", &Save::plus_gem, "Idle", "Up"},
                 {"minus_money", &Save::minus_money, "Down", "Idle"}};
    auto& money = component<Animator>("Money");
    auto& gems = component<Animator>("Gems");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Since Up and Down lead nowhere, each case puts both labels back to Idle, or the state of
        // the previous case would still be showing.
        for (Animator* a : {&money, &gems}) a->play("Idle", 0);
        frames(1);
        (save().*c.operation)();
        frames(2);
        EXPECT_EQ(money.currentStateName(), c.money);
        EXPECT_EQ(gems.currentStateName(), c.gems);
    }
}

// At the last check 0.5 + 0.55 = 1.05 s have passed since the first showing but 0.55 s since the
// second, so a repeat does not extend the notice.
TEST_F(SaveTest, NoRewardNoticeStaysOneSecondFromTheFirstShowing) {
    store();
    save().RewardUnsucces();
    seconds(0.5f);
    save().RewardUnsucces();
    EXPECT_TRUE(object("NoReward").activeSelf());
    seconds(0.55f);
    EXPECT_FALSE(object("NoReward").activeSelf());  // hidden by the first pan_off
}

}  // namespace
