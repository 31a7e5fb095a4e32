// The menu slider's page moves and arrow states, presses while a page moves, and the fixed material choice.
#include <gtest/gtest.h>

#include "game/ambient/ambient_motion.h"
#include "game/ambient/for_slide.h"
#include "platform/render/render_components.h"
#include "platform/ui/controls.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::ForSlide;

namespace {

// Runs the menu slider, the material choice and the tree heading in small scenes written for each
// test. The slider tests start from a chosen page, call Go_right or Go_left as an arrow would, let
// time pass, then compare the page number i, the strip's local x and the two arrows' interactable
// flags. The other two fixtures add nothing to the base and load one object each. A scene has to
// be written before it is loaded, and a component needs a frame before its result can be read.
class SliderTest : public game_testing::GameTest {
  protected:
    // The strip's page 0 sits at local x 100; pages are 600 apart.
    void slider(int page) {
        // Only "i" varies with the page asked for; the strip is written at x 100 even when the
        // slider starts on page 5.
        scene("Slide", R"(
          {"id": "strip", "name": "Strip", "position": [100, 5, 0]},
          {"id": "right", "name": "Right", "components": [{"type": "Button"}]},
          {"id": "left", "name": "Left", "components": [{"type": "Button"}]},
          {"name": "Slider", "position": [0, 0, 0], "components": [{"type": "ForSlide", "obj": "#strip",
             "but_R": "#right:Button", "but_L": "#left:Button", "i": )" +
                           std::to_string(page) + "}]}");
        load("Slide");
        frames(1);
    }
    // Looked up on each call, because one test may call slider() several times and each call loads
    // the scene again.
    ForSlide& slide() { return component<ForSlide>("Slider"); }
    bool rightOn() { return component<Button>("Right").interactable; }
    bool leftOn() { return component<Button>("Left").interactable; }
    float stripX() { return object("Strip").transform().localPosition.x; }
};

TEST_F(SliderTest, PagesMoveInAThirdOfASecondAndTheEndArrowsSwitchOff) {
    slider(0);
    EXPECT_FALSE(leftOn());
    EXPECT_TRUE(rightOn());
    slide().Go_right();
    // 0.2 s falls inside the move, so i is still a fraction; the next 0.2 s makes 0.4 s, past a
    // third of a second, and i must then be exactly 1.
    seconds(0.2f);
    EXPECT_GT(slide().i, 0.3f);
    EXPECT_LT(slide().i, 1);
    seconds(0.2f);
    EXPECT_EQ(slide().i, 1);
    EXPECT_TRUE(leftOn());
    EXPECT_NEAR(stripX(), 100 - 600, 0.01f);

    // One page short of the end, so a single press reaches page 6 and must switch the right arrow
    // off.
    slider(5);
    slide().Go_right();
    seconds(0.5f);
    EXPECT_EQ(slide().i, 6);
    EXPECT_FALSE(rightOn());
    EXPECT_NEAR(stripX(), 100 - 3600, 0.01f);  // where the strip starts is page 0, whatever the first page
    slide().Go_left();
    seconds(0.5f);
    EXPECT_EQ(slide().i, 5);
    EXPECT_TRUE(rightOn());
}

TEST_F(SliderTest, APressWhileAPageMovesIsIgnored) {
    struct Case {
        const char* what;
        int from;
        bool right;   // the first press
        bool second;  // the press during the move: true right, false left
        float to;
    };
    const Case cases[] = {{"the opposite arrow mid-move", 2, true, false, 3},
                          {"the same arrow mid-move", 2, true, true, 3},
                          {"the opposite arrow mid-move to the left", 2, false, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slider(c.from);
        c.right ? slide().Go_right() : slide().Go_left();
        // Puts the second press inside the first move.
        frames(3);
        c.second ? slide().Go_right() : slide().Go_left();
        // Long enough for a second move as well, so a press that was queued instead of ignored
        // would show: two rights from page 2 would end on 4, not 3.
        seconds(1);
        EXPECT_EQ(slide().i, c.to);
        EXPECT_FALSE(slide().bo);
        EXPECT_FALSE(slide().ob);
        // Not frozen: the next press moves on.
        slide().Go_right();
        seconds(0.5f);
        EXPECT_EQ(slide().i, c.to + 1);
    }
}

// Pages 6 and 0 are the ends; pressing outward there must leave i exactly where it was.
TEST_F(SliderTest, NoPressLeavesThePages) {
    slider(6);
    slide().Go_right();
    seconds(0.5f);
    EXPECT_EQ(slide().i, 6);
    slider(0);
    slide().Go_left();
    seconds(0.5f);
    EXPECT_EQ(slide().i, 0);
}

class MaterialTest : public game_testing::GameTest {};

TEST_F(MaterialTest, AMaterialChoiceNeedsTwoMaterials) {
    struct Case {
        const char* list;
        const char* chosen;  // the renderer's material after start
    };
    // The single entry differs from the renderer's own material, so applying it by mistake would
    // show. In the pair the first entry equals the renderer's own, so only taking the second
    // changes the key.
    const Case cases[] = {{"[]", "mat:city_facade"},
                          {R"(["mat:city_asphalt"])", "mat:city_facade"},
                          {R"(["mat:city_facade", "mat:city_asphalt"])", "mat:city_asphalt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        scene("Mat", std::string(R"({"name": "Sign", "components": [{"type": "MeshRenderer",
            "material": "mat:city_facade"}, {"type": "ForMaterial", "material_m": )") +
                         c.list + "}]}");
        load("Mat");
        frames(1);
        EXPECT_EQ(component<MeshRenderer>("Sign").sharedMaterial().key(), c.chosen);
    }
}

class TreeHeadingTest : public game_testing::GameTest {};

// A tree turns once per enabling, to a heading of its own, and draws nothing from the game's own stream.
TEST_F(TreeHeadingTest, EachEnablingTurnsTheTreeOnceWithoutTouchingTheGamesDraws) {
    scene("Park", R"({"name": "Tree", "position": [3, 0, 7], "components": [{"type": "rRotate_V2_Trees"}]})");
    engine().random().setSeed(5);
    // The first value of a separate stream with the same seed, taken without touching the engine's
    // stream.
    const float untouched = Random(5).value();
    load("Park");
    frames(2);
    Transform& tree = object("Tree").transform();
    EXPECT_FALSE(component<game::rRotate_V2_Trees>("Tree").enabled());
    const float first = tree.eulerAngles().y;
    frames(2);
    EXPECT_FLOAT_EQ(tree.eulerAngles().y, first) << "switched off after its turn";
    component<game::rRotate_V2_Trees>("Tree").setEnabled(true);
    frames(1);
    EXPECT_GT(std::abs(tree.eulerAngles().y - first), 1e-3f) << "a new heading for a new enabling";
    // The engine's next value equals the first value for seed 5 only if neither the load nor the
    // two turns drew from its stream.
    EXPECT_FLOAT_EQ(engine().random().value(), untouched);
}

}  // namespace
