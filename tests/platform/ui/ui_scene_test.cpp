// The UI as level designers write it: components, enums and bindings from a scene file, driven by script
// taps.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_controls.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// A "#" reference points to an object by its "id", and "#label:Text" to the Text on that object,
// so an id and the references to it must change together. The toggle starts on, with its mark and
// the music object active, which is the state the first checks rely on.
const char* kScene = R"({"format": "marrowvale-scene/1", "name": "Settings", "objects": [
  {"id": "music", "name": "Music"},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [640, 480], "matchWidthOrHeight": 1,
                                     "sortOrder": 2}],
   "children": [
     {"id": "toggle", "name": "MusicToggle",
      "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                      "anchoredPosition": [20, -20], "sizeDelta": [100, 40]},
                     {"type": "Image", "color": [0.2, 0.4, 0.8, 1], "sprite": "ui/toggle"},
                     {"type": "Toggle", "isOn": true, "graphic": "#mark",
                      "onValueChanged": {"target": "#music", "action": "SetActive"}}],
      "children": [{"id": "mark", "name": "Mark"}]},
     {"name": "Name", "components": [{"type": "UiRect", "sizeDelta": [300, 40]}, {"type": "Image"},
                                     {"type": "InputField", "characterLimit": 8, "textComponent": "#label:Text"}],
      "children": [{"id": "label", "name": "Label",
                    "components": [{"type": "Text", "fontSize": 20, "alignment": "MiddleLeft", "wrap": false}]}]},
     {"name": "Stick", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0],
                                       "anchoredPosition": [100, 100]},
                                      {"type": "Image", "fillAmount": 0.5, "fillMethod": "Radial360"},
                                      {"type": "Joystick", "axesToUse": "OnlyHorizontal", "movementRange": 50}]}
   ]}
]})";

class UiSceneTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The scene names its components as text, such as "Toggle", so the types are registered
        // before build has to create them.
        registerUiTypes();
        build(engine(), parseScene(kScene, "Settings.scene.json"), engine().activeScene());
    }
    UiSystem& ui() { return engine().requireSystem<UiSystem>(); }
    // Throws with the path on a miss, so a wrong path fails the test by name. Objects that have
    // been switched off must still be found: Mark and Music are looked up again after that.
    SceneObject& at(const char* path) {
        SceneObject* o = engine().find(path, true);
        if (!o) throw std::runtime_error(std::string("no ") + path);
        return *o;
    }
};

// The toggle's rectangle follows from the scale: its offset of 20 becomes 30 pixels and its size
// 150 by 60. With y growing upwards, the top edge is at 720 - 30 = 690 and the bottom at 630.
TEST_F(UiSceneTest, FileWrittenControlsLayOutAndPassTheirValuesThroughBindings) {
    // Matched to the height: 720 / 480 = 1.5 pixels per unit; the toggle hangs from the top-left corner.
    EXPECT_EQ(at("Canvas/MusicToggle").getComponent<UiRect>()->screenRect(), (Rect{30, 630, 150, 60}));
    EXPECT_TRUE(at("Canvas/MusicToggle/Mark").activeSelf());

    ui().tap(at("Canvas/MusicToggle"));
    // A tap presses in one frame and lets go in the next, so the toggle has not changed until both
    // have run.
    frames(2);
    EXPECT_FALSE(at("Canvas/MusicToggle").getComponent<Toggle>()->isOn);
    EXPECT_FALSE(at("Music").activeSelf());  // SetActive got the toggle's state
    EXPECT_FALSE(at("Canvas/MusicToggle/Mark").activeSelf());
    ui().tap(at("Canvas/MusicToggle"));
    frames(2);
    EXPECT_TRUE(at("Music").activeSelf());

    ui().tap(at("Canvas/Name"));
    frames(2);
    engine().requireSystem<Input>().textInput("Alexandria");
    frames(1);
    // Ten letters were typed into a field with a limit of 8, so the last two are dropped.
    EXPECT_EQ(at("Canvas/Name/Label").getComponent<Text>()->text, "Alexandr");

    // The stick moves only across, within 50 units (75 pixels) of where it rests.
    ui().press(at("Canvas/Stick"));
    frames(1);
    Input& in = engine().requireSystem<Input>();
    // The stick rests at 100 units, or 150 pixels, on both axes. A slide of 30 pixels out of 75
    // gives 0.4, and the 90 upwards count for nothing.
    in.touchMoved(in.touches().at(0).id, {150 + 30, 150 + 90});  // the script's finger slides
    frames(1);
    EXPECT_NEAR(in.virtualAxis("HorizontalJoystick"), 0.4f, 1e-5f);
    // The unused axis is not created at all, rather than held at zero.
    EXPECT_FALSE(in.hasVirtualAxis("VerticalJoystick"));
    ui().release(at("Canvas/Stick"));
    frames(1);
    EXPECT_EQ(in.virtualAxis("HorizontalJoystick"), 0);

    const auto items = ui().buildDrawList();
    auto stick = std::find_if(items.begin(), items.end(),
                              [](auto& i) { return i.fillMethod == FillMethod::Radial360; });
    ASSERT_NE(stick, items.end());
    EXPECT_EQ(stick->fillAmount, 0.5f);
    // The order is the canvas's, carried over to the item drawn from it.
    EXPECT_EQ(stick->sortOrder, 2);
}

}  // namespace
