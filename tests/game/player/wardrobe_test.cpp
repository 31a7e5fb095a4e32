// The stored wardrobe put on the character when a scene starts, and the wardrobe's garment and colour
// buttons, on a small figure whose parts are plain boxes.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "game/model/game_model.h"
#include "game/player/change_clothes.h"
#include "game/player/player_customization.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui_types.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::Player_customization;

namespace {

// Each part starts grey and active, as the scene places it; the lists give each part two or three colours.
const char* kFigure = R"(
  {"id": "fig", "name": "Figure", "components": [{"type": "Player_customization",
     "top": "#top", "bottom": "#bottom", "shoes": "#shoes", "hair": "#hair", "hat": "#hat",
     "gloves": "#gloves", "eyes": "#eyes", "mask": "#mask",
     "top_colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
     "bottom_colors": [[0.1, 0.1, 0.1, 1], [0.2, 0.2, 0.2, 1]],
     "shoes_colors": [[0.3, 0.3, 0.3, 1], [0.4, 0.4, 0.4, 1]],
     "hair_colors": [[0.6, 0.4, 0.2, 1], [0.9, 0.9, 0.1, 1]]}],
   "children": [
     {"id": "top", "name": "Top", "components": [{"type": "MeshRenderer", "color": [0.5, 0.5, 0.5, 1]}]},
     {"id": "bottom", "name": "Bottom", "components": [{"type": "MeshRenderer", "color": [0.5, 0.5, 0.5, 1]}]},
     {"id": "shoes", "name": "Shoes", "components": [{"type": "MeshRenderer", "color": [0.5, 0.5, 0.5, 1]}]},
     {"id": "hair", "name": "Hair", "components": [{"type": "MeshRenderer", "color": [0.5, 0.5, 0.5, 1]}]},
     {"id": "hat", "name": "Hat", "components": [{"type": "MeshRenderer"}]},
     {"id": "gloves", "name": "Gloves", "components": [{"type": "MeshRenderer"}]},
     {"id": "eyes", "name": "Eyes", "components": [{"type": "MeshRenderer"}]},
     {"id": "mask", "name": "Mask", "components": [{"type": "MeshRenderer"}]}]})";

// The order must match the worn array of the cases below, which is read by the same index. Bottom
// is left out because it has a colour but no switch here.
const char* kParts[] = {"Top", "Shoes", "Hair", "Hat", "Gloves", "Eyes", "Mask"};
// The grey that the scene gives the four coloured parts, so a part still in it was not painted.
const Color kGrey{0.5f, 0.5f, 0.5f, 1};

class WardrobeTest : public game_testing::GameTest {
  protected:
    // The stored keys as the game finds them when the scene starts; a key left out is absent.
    void start(const std::map<std::string, int>& stored) {
        for (const auto& [key, value] : stored) prefs().setInt(key, value);
        prefs().flush();
        const game::Wardrobe freshLook;  // what absent keys mean, whatever an earlier case stored
        // The model is shared between cases. Without a look, reload() would keep the values of the
        // case before for the absent keys.
        game::model().reload(&freshLook);
        scene("Fig", kFigure);
        // The figure dresses itself when the scene starts, so the store and the model have to be
        // ready by now.
        load("Fig");
        frames(2);
    }
    Color colorOf(const char* part) { return component<MeshRenderer>("Figure/" + std::string(part)).color(); }
    // The part's own switch, whatever the state of its parent.
    bool worn(const char* part) { return object("Figure/" + std::string(part)).activeSelf(); }
    Player_customization& wardrobe() { return component<Player_customization>("Figure"); }
};

// Compares red, green and blue; alpha is not looked at.
void expectColor(const Color& actual, const Color& wanted, const std::string& what) {
    EXPECT_NEAR(actual.r, wanted.r, 1e-4f) << what;
    EXPECT_NEAR(actual.g, wanted.g, 1e-4f) << what;
    EXPECT_NEAR(actual.b, wanted.b, 1e-4f) << what;
}

TEST_F(WardrobeTest, TheStoredLookIsPutOnAtStartAndTheStoreIsOnlyRead) {
    struct Case {
        const char* what;
        std::map<std::string, int> stored;
        // Top, Shoes, Hair, Hat, Gloves, Eyes, Mask
        bool worn[7];
        std::optional<Color> top, bottom, shoes, hair;  // empty: left as the scene placed it
    };
    // In the store 1 means worn and 0 means not worn, even though the keys end in "off": top_off 0
    // takes the top off and hat_off 1 puts the hat on. The shoes have two colours, so shoes_col 2
    // is the first index past the end, and the top has three, so top_col 2 is still its last
    // colour, blue.
    const Case cases[] = {
        {"a fresh game: top and shoes on, no hat, the first colours",
         {},
         {true, true, true, false, false, false, false},
         Color{1, 0, 0, 1},
         Color{0.1f, 0.1f, 0.1f, 1},
         Color{0.3f, 0.3f, 0.3f, 1},
         Color{0.6f, 0.4f, 0.2f, 1}},
        {"everything chosen: the hat hides the hair, which still takes its colour",
         {{"top_off", 0},
          {"shoes_off", 0},
          {"hat_off", 1},
          {"eyes_off", 1},
          {"glov_off", 1},
          {"mask_off", 1},
          {"top_col", 2},
          {"bottom_col", 1},
          {"shoes_col", 1},
          {"hair_col", 1}},
         {false, false, false, true, true, true, true},
         Color{0, 0, 1, 1},
         Color{0.2f, 0.2f, 0.2f, 1},
         Color{0.4f, 0.4f, 0.4f, 1},
         Color{0.9f, 0.9f, 0.1f, 1}},
        {"an index past the list skips its part only, the parts after it still get theirs",
         {{"top_col", 99}, {"bottom_col", 1}, {"shoes_col", 2}, {"hair_col", 1}},
         {true, true, true, false, false, false, false},
         std::nullopt,
         Color{0.2f, 0.2f, 0.2f, 1},
         std::nullopt,
         Color{0.9f, 0.9f, 0.1f, 1}},
        {"a negative index is no index either",
         {{"bottom_col", -1}, {"hair_col", -3}},
         {true, true, true, false, false, false, false},
         Color{1, 0, 0, 1},
         std::nullopt,
         Color{0.3f, 0.3f, 0.3f, 1},
         std::nullopt},
        {"a switch that is neither 0 nor 1 leaves its part as placed",
         {{"top_off", 5}, {"hat_off", 2}, {"mask_off", -1}},
         {true, true, true, true, false, false, true},
         Color{1, 0, 0, 1},
         Color{0.1f, 0.1f, 0.1f, 1},
         Color{0.3f, 0.3f, 0.3f, 1},
         Color{0.6f, 0.4f, 0.2f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the keys of the case before, so that a key missing from this one is really
        // absent.
        prefs().deleteAll();
        start(c.stored);
        // For a switch of 2 or -1 the expected value is true, because the scene places the parts
        // active and nothing may change that.
        for (int p = 0; p < 7; ++p) EXPECT_EQ(worn(kParts[p]), c.worn[p]) << kParts[p];
        // A case without a colour expects the scene's grey, which shows that the part was skipped
        // and not given a nearby colour from its list.
        expectColor(colorOf("Top"), c.top.value_or(kGrey), "top");
        expectColor(colorOf("Bottom"), c.bottom.value_or(kGrey), "bottom");
        expectColor(colorOf("Shoes"), c.shoes.value_or(kGrey), "shoes");
        expectColor(colorOf("Hair"), c.hair.value_or(kGrey), "hair");
        // Only read: what was stored is still there as it was, and absent keys stay absent.
        frames(1);
        // Anything still waiting to be written is brought out before the keys are compared.
        prefs().flush();
        for (const char* key : {"top_off", "shoes_off", "hat_off", "eyes_off", "glov_off", "mask_off",
                                "top_col", "bottom_col", "shoes_col", "hair_col"}) {
            // A value out of range must stay as it was: the stored top_col of 99 still reads 99,
            // neither clamped nor replaced by 0.
            auto it = c.stored.find(key);
            if (it == c.stored.end())
                EXPECT_FALSE(prefs().hasKey(key)) << key;
            else
                EXPECT_EQ(prefs().getInt(key), it->second) << key;
        }
    }
}

TEST_F(WardrobeTest, ButtonsChangeTheFigureAndStoreAtOnce) {
    start({});
    // An absent hat_off counts as 0, so the first press puts the hat on and the second takes it
    // off again.
    wardrobe().Off_Hat();
    EXPECT_TRUE(worn("Hat"));
    // The hat and the hair are never shown together: putting one on hides the other, and taking
    // the hat off brings the hair back.
    EXPECT_FALSE(worn("Hair"));
    // Read with no frame run since the press, so the button itself has to store the value.
    EXPECT_EQ(prefs().getInt("hat_off"), 1);
    wardrobe().Off_Hat();
    EXPECT_FALSE(worn("Hat"));
    EXPECT_TRUE(worn("Hair"));
    EXPECT_EQ(prefs().getInt("hat_off"), 0);
    // The top starts worn, so here the first press takes it off and stores 0.
    wardrobe().Off_Top();
    EXPECT_FALSE(worn("Top"));
    EXPECT_EQ(prefs().getInt("top_off"), 0);

    wardrobe().Color_Shoes(1);
    expectColor(colorOf("Shoes"), {0.4f, 0.4f, 0.4f, 1}, "shoes");
    EXPECT_EQ(prefs().getInt("shoes_col"), 1);
    // Outside the list: neither the colour nor the store changes.
    for (int i : {2, -1}) {
        wardrobe().Color_Shoes(i);
        expectColor(colorOf("Shoes"), {0.4f, 0.4f, 0.4f, 1}, "shoes");
        EXPECT_EQ(prefs().getInt("shoes_col"), 1);
    }
}

TEST_F(WardrobeTest, AToggleOverAnOutsideValueDoesNothing) {
    // 3 is neither on nor off, so there is no opposite to switch to. The button must not turn it
    // into 0 or 1.
    start({{"glov_off", 3}});
    wardrobe().Off_Gloves();
    EXPECT_TRUE(worn("Gloves"));  // as placed
    EXPECT_EQ(prefs().getInt("glov_off"), 3);
}

TEST_F(WardrobeTest, DraggingTurnsTheFigureAboutItsVerticalAxis) {
    start({});
    Transform& figure = object("Figure").transform();
    figure.setEulerAngles({0, 90, 0});
    // The component sits on an object apart from the figure and turns the one it is given in its
    // player field, not itself.
    SceneObject& area = engine().createObject("TurnArea");
    auto& rot = area.addComponent<game::Player_rot>();
    rot.player = figure;
    PointerEvent e;
    e.delta = {100, 30};  // 100 pixels right: the mouse axis's 10, times 0.2
    rot.onDrag(e);
    // 100 pixels become 10, times 0.2 is 2 degrees, and a drag to the right takes them away: 90 -
    // 2 = 88.
    EXPECT_NEAR(figure.eulerAngles().y, 88, 0.01f);
    // The 30 pixels of vertical drag must not tilt the figure.
    EXPECT_NEAR(figure.eulerAngles().x, 0, 0.01f);
    e.delta = {-50, 0};
    rot.onDrag(e);
    // Continues from 88: -50 pixels become -5, times 0.2 is -1, and taking that away gives 89.
    EXPECT_NEAR(figure.eulerAngles().y, 89, 0.01f);
}

}  // namespace
