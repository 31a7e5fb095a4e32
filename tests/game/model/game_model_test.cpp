// The game's model without a scene: every fact reaches the file on disk by the frame's end, an unchanged
// frame writes nothing, and the economy's rules (saturating balances, fines stop at 0, buys check the
// balance).
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "game/model/fact_field.h"
#include "game/model/game_model.h"
#include "platform/storage/database.h"
#include "platform/storage/preferences.h"
#include "tests/support/engine_fixture.h"

using namespace game;
using platform::prefs;

namespace {

// The tests change the shared model through m() and then look at the result from up to three
// sides: the facts held in memory, the shared preferences, and a second connection to the same
// file. A change is readable through prefs() at once, but another connection sees it only after a
// frame has run, so a test of the file must call frames(1) first.
class GameModelTest : public testing_support::EngineTest {
  protected:
    GameModel& m() { return model(); }
};

// Each call appends a sign and its letters, so a fine of money and gems reads "-mg". Because the
// text is appended, a second unwanted call would show as well.
struct Feedback : BalanceFeedback {
    std::string seen;
    void gained(bool money, bool gems) override {
        seen += std::string("+") + (money ? "m" : "") + (gems ? "g" : "");
    }
    void lost(bool money, bool gems) override {
        seen += std::string("-") + (money ? "m" : "") + (gems ? "g" : "");
    }
};

TEST_F(GameModelTest, TheKeyTableIsIndexedByKeyWithOneRowPerName) {
    std::set<std::string> names;
    for (size_t i = 0; i < kKeys.size(); ++i) {
        // The key's number is the row's index, so a row put in the middle without its enumerator
        // in the same place shifts the later rows and fails here.
        EXPECT_EQ(static_cast<size_t>(kKeys[i].key), i) << kKeys[i].name;
        // insert().second is false for a name already in the set; two keys with one name would
        // share a single stored value.
        EXPECT_TRUE(names.insert(kKeys[i].name).second) << kKeys[i].name;
        // The two sides differ only when exactly one pointer is set. A row with both, or with
        // neither, compares equal and fails.
        EXPECT_NE(kKeys[i].number == nullptr, kKeys[i].text == nullptr) << kKeys[i].name;
    }
}

TEST_F(GameModelTest, EveryFactIsOnDiskAfterTheFrameThatChangedIt) {
    for (const KeyInfo& k : kKeys) {
        SCOPED_TRACE(k.name);
        if (k.text)
            m().set(k.key, std::string("Ann Lee"));
        else
            m().set(k.key, 7);
        // Without this frame the change is not yet committed and the connection opened below would
        // read the old value.
        frames(1);
        // A second connection sees only what was committed, as the next run of the program would.
        platform::Preferences onDisk(prefs().path());
        if (k.text)
            EXPECT_EQ(onDisk.getString(k.name), "Ann Lee");
        else
            EXPECT_EQ(onDisk.getInt(k.name), 7);
    }
    // And the next run's model reads them all back.
    GameModel next;
    // A separate object holds none of the values set above, so the sevens must come through
    // reload().
    next.reload();
    for (const KeyInfo& k : kKeys) {
        if (k.number) {
            EXPECT_EQ(next.get(k.key), 7) << k.name;
        }
    }
    EXPECT_EQ(next.text(Key::playername), "Ann Lee");
}

TEST_F(GameModelTest, AFrameThatChangesNothingWritesNothing) {
    m().set(Key::money, 100);
    frames(1);
    platform::Database probe(prefs().path());
    auto version = [&] {
        platform::Statement s = probe.prepare("PRAGMA data_version");
        // data_version changes only when some other connection commits, so both readings must be
        // taken on this same probe.
        s.step();
        return s.columnInt(0);
    };
    std::int64_t before = version();
    m().set(Key::money, 100);  // the same value again
    // Three frames rather than one, so that a write put off to a later frame would be caught too.
    frames(3);
    EXPECT_EQ(version(), before);
    m().set(Key::money, 101);
    frames(1);
    EXPECT_NE(version(), before);  // the probe does see a write
}

TEST_F(GameModelTest, BalancesSaturateAndFinesStopAtZero) {
    struct Case {
        const char* what;
        int money, gem;
        // A plain function pointer: the lambdas capture nothing and get the model as their
        // argument.
        void (*change)(GameModel&);
        int moneyAfter, gemAfter;
        const char* feedback;
    } cases[] = {
        {"reward at the largest int", INT_MAX - 10, INT_MAX, [](GameModel& g) { g.reward(1000, 5); }, INT_MAX,
         INT_MAX, "+mg"},
        {"money-only reward", 10, 3, [](GameModel& g) { g.reward(500, 0); }, 510, 3, "+m"},
        {"fine within the balance", 1200, 30, [](GameModel& g) { g.fine(500, 10); }, 700, 20, "-mg"},
        {"fine beyond the balance", 300, 5, [](GameModel& g) { g.fine(1000, 20); }, 0, 0, "-mg"},
        {"buy with enough", 300, 0, [](GameModel& g) { EXPECT_TRUE(g.buy(300)); }, 0, 0, "-m"},
        {"buy short", 299, 0, [](GameModel& g) { EXPECT_FALSE(g.buy(300)); }, 299, 0, ""},
    };
    // A reward of 1000 on INT_MAX - 10 stops at INT_MAX, and a fine of 1000 on 300 stops at 0 yet
    // still reports "-mg". A purchase that falls short, 299 against 300, changes nothing and
    // reports nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Feedback f;
        m().setFeedback(&f);
        // The listener is already in place here, and the expected texts hold only the change's own
        // call: set() by itself must report nothing.
        m().set(Key::money, c.money);
        m().set(Key::gem, c.gem);
        c.change(m());
        EXPECT_EQ(m().facts().wallet.money, c.moneyAfter);
        EXPECT_EQ(m().facts().wallet.gem, c.gemAfter);
        EXPECT_EQ(f.seen, c.feedback);
        // The listener is a local of this loop while the model lives on, so the pointer has to go
        // before f does.
        m().setFeedback(nullptr);
    }
}

TEST_F(GameModelTest, AFieldViewWritesTheModelAndSaturatesToo) {
    FactField money{Key::money};
    money = INT_MAX - 1;
    // INT_MAX - 1 + 1000 does not fit in an int; the result must stop at INT_MAX instead of
    // wrapping to a negative balance.
    money += 1000;
    EXPECT_EQ(m().facts().wallet.money, INT_MAX);
    EXPECT_EQ(prefs().getInt("money"), INT_MAX);
    money -= INT_MAX;
    EXPECT_EQ(money, 0);
}

TEST_F(GameModelTest, VehiclesAndMissionsAreOwnedAndFinishedByNumber) {
    m().set(Key::money, 50000);
    EXPECT_FALSE(m().buyVehicle(2, 80000));
    EXPECT_FALSE(m().owns(2));
    EXPECT_TRUE(m().buyVehicle(1, 40000));
    EXPECT_TRUE(m().owns(1));
    EXPECT_EQ(prefs().getInt("ind1"), 1);
    EXPECT_EQ(m().facts().wallet.money, 10000);
    // The slots are 0 to 5, so 6 is the first number outside. The price of 0 rules out the balance
    // as the reason for the refusal.
    EXPECT_FALSE(m().buyVehicle(6, 0));  // there are six slots

    m().finishMission(7);
    EXPECT_TRUE(m().finished(7));
    EXPECT_EQ(prefs().getInt("mis7"), 1);
    m().finishMission(4);  // a mission that can be played again keeps nothing
    EXPECT_FALSE(m().finished(4));
    EXPECT_FALSE(prefs().hasKey("mis4"));
}

TEST_F(GameModelTest, ReloadKeepsTheStartingLookForAbsentWardrobeKeys) {
    prefs().setInt("money", 40);
    // Written past the model, so the model knows nothing of these two values until reload() reads
    // them.
    prefs().setInt("top_off", 0);
    Wardrobe look;
    look.hat_off = 1;
    look.hair_col = 3;
    m().reload(&look);
    EXPECT_EQ(m().facts().wallet.money, 40);
    EXPECT_EQ(m().facts().wardrobe.top_off, 0);  // stored
    EXPECT_EQ(m().facts().wardrobe.hat_off, 1);  // absent: the look's
    EXPECT_EQ(m().facts().wardrobe.hair_col, 3);
    // Not set on the look above, so this 1 is the default of Wardrobe itself.
    EXPECT_EQ(m().facts().wardrobe.shoes_off, 1);
    EXPECT_FALSE(prefs().hasKey("hat_off"));  // a starting look is not a change
    m().reload();                             // without a look, what is held now stays
    EXPECT_EQ(m().facts().wardrobe.hat_off, 1);
}

TEST_F(GameModelTest, ResetWipesProgressButNotLevelLicenceDateOrName) {
    // Ones everywhere make the wiped numbers, which go to 0, differ from the kept ones, which stay
    // 1.
    for (const KeyInfo& k : kKeys)
        if (k.number) m().set(k.key, 1);
    m().set(Key::playername, std::string("Ann"));
    m().resetProgress();
    const Facts& f = m().facts();
    EXPECT_EQ(f.wallet.money, 0);
    EXPECT_EQ(f.wallet.gem, 0);
    EXPECT_FALSE(m().owns(0));
    EXPECT_FALSE(m().finished(15));
    // The top's starting value is 1, not 0: a reset goes back to the starting look and does not
    // simply zero the wardrobe.
    EXPECT_EQ(f.wardrobe.top_off, 1);
    EXPECT_EQ(f.wardrobe.hat_off, 0);
    EXPECT_EQ(f.wardrobe.hair_col, 0);
    // The fallback of -1 tells a stored 0 from a missing key: the reset writes the value and does
    // not delete it.
    EXPECT_EQ(prefs().getInt("hair_col", -1), 0);
    EXPECT_EQ(f.lvl, 1);
    EXPECT_EQ(f.testdriving, 1);
    EXPECT_EQ(f.rewardDate.year, 1);
    EXPECT_EQ(f.playername, "Ann");
}

}  // namespace
