// The story goal markers, the step from level 2 to 3, and the nickname panel with the labels that show it.
#include <gtest/gtest.h>

#include "game/model/game_model.h"
#include "game/state/nickname.h"
#include "game/state/save.h"
#include "platform/kits/nav_marker.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// Runs the story goals through whole scene starts: city() stores a level and loads a scene, and
// the tests read which panels and markers are switched on. The objects begin in a known mix of on
// and off, so a changed flag shows that the code switched it.
class ProgressTest : public game_testing::GameTest {
  protected:
    // Both keys go in before the load because the level and licence are taken up as the scene
    // starts. The licence is written even when it is the default 0, so a value from an earlier
    // city() call in the same test does not carry over.
    void city(int lvl, int licence = 0) {
        prefs().setInt("lvl", lvl);
        prefs().setInt("testdriving", licence);
        scene("Hud", R"(
            {"name": "Store", "components": [{"type": "Save"}]},
            {"id": "exam", "name": "HudExam"}, {"id": "home", "name": "HudHome", "active": false,
             "components": [{"type": "NavMarker"}], "children": [{"name": "Marker", "active": false}]},
            {"id": "missions", "name": "Missions", "active": false},
            {"id": "ep", "name": "ExamPanel", "active": false}, {"id": "hp", "name": "HomePanel", "active": false},
            {"id": "mp", "name": "MisPanel", "active": false},
            {"name": "Progress", "components": [{"type": "Progress", "hud_exam": "#exam", "hud_home": "#home",
              "missions": "#missions", "exam_panel": "#ep", "home_panel": "#hp", "mis_panel": "#mp"}]})");
        load("Hud");
        frames(1);
    }
    // Reads the object's own switch rather than its parents', so a child has to be switched on
    // itself to count.
    bool active(const std::string& n) { return object(n).activeSelf(); }
};

// The panel is expected at the first frame and the markers after a delay, so each block checks
// once straight after city() and again at 12.1 s.
TEST_F(ProgressTest, EachLevelAnnouncesItsGoalAndSwitchesTheMarkersLater) {
    city(0);
    EXPECT_TRUE(active("ExamPanel"));
    seconds(12.1f);
    EXPECT_TRUE(active("HudExam"));
    EXPECT_FALSE(active("HudHome"));
    EXPECT_FALSE(active("Missions"));

    city(1);
    EXPECT_TRUE(active("HomePanel"));
    // The reference belongs to the scene just loaded, so it must not be used after the next city()
    // call.
    auto& nav = component<NavMarker>("HudHome");
    EXPECT_FALSE(nav.offScreen || nav.ignoreRadius || nav.showDistance);
    seconds(12.1f);
    EXPECT_TRUE(active("HudHome"));
    // The child starts inactive, so switching on HudHome alone would leave this false.
    EXPECT_TRUE(active("HudHome/Marker"));
    EXPECT_FALSE(active("HudExam"));
    EXPECT_TRUE(nav.offScreen) << "the home marker points the way from off screen";
    EXPECT_TRUE(nav.ignoreRadius);
    EXPECT_TRUE(nav.showDistance);

    // A licence stored beside level 0 has passed the exam: the goal is the home, not the exam again.
    city(0, 1);
    EXPECT_FALSE(active("ExamPanel"));
    EXPECT_TRUE(active("HomePanel"));
    seconds(12.1f);
    EXPECT_TRUE(active("HudHome"));
    EXPECT_FALSE(active("HudExam"));
}

// The waits of 16.5 s and 17.1 s bracket the seventeen seconds. The second city(2) writes level 2
// again and reloads, so its wait is counted from that start.
TEST_F(ProgressTest, LevelTwoOpensTheMissionsAfterSeventeenSecondsUnlessTheSceneEndsFirst) {
    city(2);
    EXPECT_TRUE(active("MisPanel"));
    seconds(16.5f);
    EXPECT_EQ(game::Save::save->lvl, 2);
    city(2);  // left early: the next start announces again
    EXPECT_TRUE(active("MisPanel"));
    seconds(17.1f);
    EXPECT_EQ(game::Save::save->lvl, 3);
    EXPECT_TRUE(active("Missions"));
    // The store's field and the stored key must both move to 3, otherwise the next scene would
    // read level 2 and announce again.
    EXPECT_EQ(prefs().getInt("lvl"), 3);

    // At level 3 no time passes after city(): home marker and missions are expected at once,
    // without a panel.
    city(3);
    EXPECT_FALSE(active("MisPanel"));
    EXPECT_FALSE(active("HudExam"));
    EXPECT_TRUE(active("HudHome"));
    EXPECT_TRUE(active("Missions"));
}

// Drives the name panel through its own operations and reads the result from the labels, the model
// and the preferences. Panel starts shown and PanelName hidden, the reverse of what a first start
// should show.
class NicknameTest : public game_testing::GameTest {
  protected:
    void menu() {
        scene("Menu", R"(
            {"id": "panel", "name": "Panel", "children": [{"id": "label", "name": "Label",
             "components": [{"type": "Text"}]}]},
            {"id": "entry", "name": "PanelName", "active": false, "children": [{"id": "field", "name": "Field",
             "components": [{"type": "InputField"}]}]},
            {"name": "Nick", "components": [{"type": "MenuPanel", "Panel": "#panel", "PanelName": "#entry",
              "Namefield": "#field:InputField", "text": "#label:Text"}]})");
        load("Menu");
        frames(1);
    }
    game::MenuPanel& panel() { return component<game::MenuPanel>("Nick"); }
    InputField& field() { return component<InputField>("PanelName/Field"); }
};

// The checks at 1.9 s and 2.1 s bracket the two-second wait. OK is then pressed with the field
// untouched, which selects the default name.
TEST_F(NicknameTest, FirstStartAsksAfterTwoSecondsAndAnEmptyOkStoresPlayer) {
    menu();
    EXPECT_FALSE(object("Panel").activeSelf());
    seconds(1.9f);
    EXPECT_FALSE(object("PanelName").activeSelf());
    seconds(0.2f);
    EXPECT_TRUE(object("PanelName").activeSelf());
    panel().Okfunc();
    // The name has to reach three places: the model, the preferences and the label.
    EXPECT_EQ(game::model().text(game::Key::playername), "Player");
    EXPECT_EQ(prefs().getString("playername"), "Player");
    EXPECT_EQ(component<Text>("Panel/Label").text, "Player");
    EXPECT_TRUE(object("Panel").activeSelf());
    EXPECT_FALSE(object("PanelName").activeSelf());
}

// An empty OK falls back to the stored name if there is one, so "Ann" survives where a first start
// would get "Player".
TEST_F(NicknameTest, NamesAreTakenAsTypedAndAnEmptyOkKeepsTheOldOne) {
    prefs().setString("playername", "Ann");
    menu();
    EXPECT_TRUE(object("Panel").activeSelf());
    EXPECT_EQ(component<Text>("Panel/Label").text, "Ann");
    panel().Editfunc();
    field().SetText("");
    panel().Okfunc();
    EXPECT_EQ(game::model().text(game::Key::playername), "Ann");
    panel().Editfunc();
    // The outer spaces and the non-ASCII letter must come back unchanged, so trimming or
    // re-encoding would fail here.
    field().SetText("  Zoë the Great  ");
    panel().Okfunc();
    EXPECT_EQ(prefs().getString("playername"), "  Zoë the Great  ");
    panel().Resetfunc();
    EXPECT_EQ(field().text, "");
}

TEST_F(NicknameTest, LabelsInLaterScenesShowTheNameFromTheMenuAndNoPlateBeforeThereIsOne) {
    scene("Home", R"({"name": "Tag", "components": [{"type": "Text"}, {"type": "Nickname"}]})");
    load("Home");
    frames(2);
    EXPECT_FALSE(object("Tag").activeSelf());
    menu();
    panel().Cancelfunc();  // a new player who cancels is "Player" too
    EXPECT_EQ(prefs().getString("playername"), "Player");
    // The text of Home is still registered from the start of the test, so loading it by name is
    // enough. This time a name exists and the label fills in.
    scenes().loadScene("Home");
    frames(2);
    EXPECT_EQ(component<Text>("Tag").text, "Player");
}

}  // namespace
