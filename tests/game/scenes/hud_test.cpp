// Every shipped scene's HUD as a person meets it: each text readable over what lies behind it, the
// banner advertisement's strip free of controls, and the city's panels that open during play on top.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/core/content.h"
#include "platform/services/services.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_controls.h"
#include "platform/ui/ui_system.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

std::vector<std::string> shippedScenes() {
    auto city = content().find("scenes/City.scene.json");
    std::vector<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(city->parent_path())) {
        std::string n = f.path().filename().string();
        if (n.ends_with(".scene.json")) names.push_back(n.substr(0, n.size() - 11));
    }
    // The loading scene goes last: the city it loads in the background would replace the next one.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return (a == "ToCity") != (b == "ToCity") ? b == "ToCity" : a < b;
    });
    return names;
}

// Relative luminance of an sRGB colour.
float luminance(Vec3 c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
}

float contrast(Vec3 a, Vec3 b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Vec3 over(const Color& top, Vec3 below) { return Vec3{top.r, top.g, top.b} * top.a + below * (1 - top.a); }

// The text over the plates of its own object and its ancestors, laid on a world that may be as dark or as
// bright as it likes: the worse of the two.
float worstContrast(const Text& text) {
    std::vector<const Image*> plates;
    for (const Transform* t = &text.transform(); t; t = t->parent())
        if (const Image* image = t->object().getComponent<Image>(); image && image->enabled())
            plates.push_back(image);
    float worst = INFINITY;
    for (Vec3 world : {Vec3{0}, Vec3{1}}) {
        Vec3 back = world;
        for (auto it = plates.rbegin(); it != plates.rend(); ++it) back = over((*it)->color, back);
        worst = std::min(worst, contrast(over(text.color, back), back));
    }
    return worst;
}

std::string pathOf(const SceneObject& o) {
    std::string p = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) p = t->object().name + "/" + p;
    return p;
}

// One fault a line, for a failure's message.
std::string lines(const std::vector<std::string>& faults) {
    std::string all;
    for (auto& f : faults) all += "\n  " + f;
    return all;
}

bool within(const SceneObject* o, const SceneObject* panel) {
    for (; o; o = o->parentObject())
        if (o == panel) return true;
    return false;
}

// The phone and tablet shapes every layout must hold on: 16:9, 2:1, 20:9, 4:3 and 4:3 large.
const Vec2 kScreenShapes[] = {{1280, 720}, {2160, 1080}, {2400, 1080}, {1024, 768}, {1920, 1440}};

bool overlap(const Rect& a, const Rect& b) {
    const Rect i = a.intersect(b);
    return i.width > 0 && i.height > 0;
}

class HudTest : public game_testing::GameTest {};

TEST_F(HudTest, EveryTextReadsAtFourAndAHalfToOneOverWhatIsBehindIt) {
    std::vector<std::string> faults;
    int checked = 0;
    for (const std::string& name : shippedScenes()) {
        load(name);
        frames(2);
        ASSERT_EQ(activeScene(), name);
        for (Text* text : engine().findObjectsOfType<Text>(true)) {
            if (text->object().sceneHandle() != engine().activeScene()) continue;
            ++checked;
            float ratio = worstContrast(*text);
            if (ratio < 4.5f)
                faults.push_back(name + ": " + pathOf(text->object()) + " \"" + text->text + "\" " +
                                 std::to_string(ratio) + ":1");
        }
    }
    EXPECT_GT(checked, 50);
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts too faint:" << lines(faults);
}

TEST_F(HudTest, NoControlOrTextLiesUnderTheBannerNorAControlOverAnotherOnAnyScreenShape) {
    std::string error;
    ASSERT_TRUE(selectServicesBackend("desktop", error)) << error;
    std::vector<std::string> faults;
    int bannered = 0;
    for (const std::string& name : shippedScenes()) {
        load(name);
        seconds(1);
        for (Vec2 size : kScreenShapes) {
            engine().device().setScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
            frames(2);
            SceneObject* banner = engine().find("ServicesScreen/Banner");
            if (!banner || !banner->activeInHierarchy()) continue;
            ++bannered;
            const Rect strip = screenRectOf(*banner);
            std::vector<const SceneObject*> controls;
            for (PointerReceiver* control : engine().findObjectsOfType<PointerReceiver>()) {
                // The look pad lies under every control on purpose: the banner may cover part of it.
                if (dynamic_cast<TouchPad*>(control) || !control->isActiveAndEnabled()) continue;
                if (control->object().sceneHandle() == engine().activeScene())
                    controls.push_back(&control->object());
            }
            const std::string at =
                name + " at " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
            // A counter or a label under the banner is as lost to the player as a button there.
            for (Text* text : engine().findObjectsOfType<Text>())
                if (text->isActiveAndEnabled() && !text->text.empty() &&
                    text->object().sceneHandle() == engine().activeScene() &&
                    overlap(strip, screenRectOf(text->object())))
                    faults.push_back(at + ": " + pathOf(text->object()) + " reads under the banner");
            for (size_t i = 0; i < controls.size(); ++i) {
                const Rect r = screenRectOf(*controls[i]);
                if (overlap(strip, r))
                    faults.push_back(at + ": " + pathOf(*controls[i]) + " under the banner");
                // Nor does one control lie over another, where a thumb would press both or the wrong one.
                for (size_t j = i + 1; j < controls.size(); ++j)
                    if (overlap(r, screenRectOf(*controls[j])))
                        faults.push_back(at + ": " + pathOf(*controls[i]) + " over " + pathOf(*controls[j]));
            }
        }
    }
    EXPECT_GT(bannered, 0) << "no scene showed a banner";
    EXPECT_TRUE(faults.empty()) << faults.size() << " controls covered:" << lines(faults);
}

// The exam seats the player at the wheel from the first frame: nothing on its screen offers to get in, to get
// out or to jump, before the start or after it.
TEST_F(HudTest, TheExamOffersNoOnFootControls) {
    load("ToExam");
    frames(2);
    auto offered = [&] {
        std::vector<std::string> found;
        for (Button* b : engine().findObjectsOfType<Button>())
            for (const Binding* binding : {&b->onClick, &b->onPress, &b->onRelease})
                for (const char* action : {"GetInVehicle", "GetOutVehicle", "Jumping"})
                    if (b->isActiveAndEnabled() && binding->action == action)
                        found.push_back(pathOf(b->object()) + " " + action);
        return found;
    };
    EXPECT_EQ(offered(), std::vector<std::string>{}) << "before the start";
    component<Button>("ExamHud/Start").Click();
    frames(2);
    EXPECT_EQ(offered(), std::vector<std::string>{}) << "after the start";
}

// A panel that opens over the city's HUD is seen and pressed whole: at the centre of each of its parts the
// topmost element is the panel's own, never the phone, the minimap or another button drawn later.
TEST_F(HudTest, PanelsOpenedInTheCityLieOverTheRestOfItsHud) {
    load("City");
    frames(2);
    std::vector<std::string> faults;
    for (const char* path : {"Canvas/PauseCanvas", "Canvas/CheckpointPanel"}) {
        SceneObject* panel = engine().find(path, true);
        ASSERT_TRUE(panel) << path;
        panel->setActive(true);
        for (Transform* child : panel->transform().children()) child->object().setActive(true);
        frames(1);
        for (Transform* child : panel->transform().children()) {
            const SceneObject* top = ui().hitTest(screenRectOf(child->object()).center());
            if (!within(top, panel))
                faults.push_back(pathOf(child->object()) + " under " + (top ? pathOf(*top) : "nothing"));
        }
        panel->setActive(false);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " parts hidden:" << lines(faults);
}

// A mission offer opens at the centre over the street view, the phone's page under the top row: no other
// control of the HUD reaches into either on any screen shape, where a thumb meant for the panel would press
// that instead, or the control would hide its text; and each lies whole on the screen.
TEST_F(HudTest, NoControlReachesIntoAMissionOfferOrThePhone) {
    load("City");
    frames(2);
    std::vector<std::string> faults;
    for (const char* path : {"Canvas/Offer10", "Canvas/PhonePage"}) {
        SceneObject* opened = engine().find(path, true);
        ASSERT_TRUE(opened) << path;
        opened->setActive(true);
        for (Vec2 size : kScreenShapes) {
            engine().device().setScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
            frames(2);
            const std::string at =
                std::string(path) + " at " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
            const Rect panel = screenRectOf(*opened);
            // Half a pixel of rounding is still on the screen.
            if (panel.x < -0.5f || panel.y < -0.5f || panel.max().x > size.x + 0.5f ||
                panel.max().y > size.y + 0.5f)
                faults.push_back(at + ": off the screen");
            for (PointerReceiver* control : engine().findObjectsOfType<PointerReceiver>()) {
                if (dynamic_cast<TouchPad*>(control) || !control->isActiveAndEnabled()) continue;
                if (!within(&control->object(), opened) && overlap(panel, screenRectOf(control->object())))
                    faults.push_back(at + ": " + pathOf(control->object()));
            }
        }
        opened->setActive(false);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " controls in an open panel:" << lines(faults);
}

// What play shows at once reads apart on every screen shape: no part of one element lies over a part of
// another, where one would hide the other's text or take a touch meant for it. A part is the first plate
// met going down from the element: a panel whole, a group of buttons button by button.
TEST_F(HudTest, WhatShowsAtOnceLiesApartOnEveryScreenShape) {
    load("City");
    frames(2);
    const std::vector<const char*> wheel = {"DriveHud/Canvas/Vehicle", "DriveHud/Canvas/Dashboard"};
    const std::vector<const char*> foot = {"DriveHud/Canvas/OnFoot/Jump", "WalkControls/Joystick"};
    auto with = [](std::vector<const char*> all, std::initializer_list<const char*> more) {
        all.insert(all.end(), more);
        return all;
    };
    const std::pair<const char*, std::vector<const char*>> situations[] = {
        {"chased at the wheel", with(wheel, {"Canvas/Police/Chase", "Canvas/HomePanel"})},
        {"chased on foot by a car",
         with(foot, {"DriveHud/Canvas/OnFoot/GetIn", "Canvas/Police/Chase", "Canvas/HomePanel"})},
        {"the job offered at the wheel, the phone open",
         with(wheel,
              {"Canvas/Police/JobOffer", "Canvas/Police/TakeJob", "Canvas/PhonePage", "Canvas/HomePanel"})},
        {"by a car, the phone open, the exam the goal",
         with(foot, {"DriveHud/Canvas/OnFoot/GetIn", "Canvas/PhonePage", "Canvas/ExamPanel"})},
        {"by a car, the phone open, the missions open",
         with(foot, {"DriveHud/Canvas/OnFoot/GetIn", "Canvas/PhonePage", "Canvas/MissionsPanel"})},
        {"by the horse, the phone open",
         with(foot, {"Canvas/HorseSit", "Canvas/PhonePage", "Canvas/HomePanel"})},
        {"by the helicopter, the phone open", with(foot, {"Canvas/HeliGetIn", "Canvas/PhonePage"})},
        {"by the balloon, the phone open", with(foot, {"Canvas/BalloonGetIn", "Canvas/PhonePage"})},
        {"by the ship, the phone open", with(foot, {"Canvas/ShipGetIn", "Canvas/PhonePage"})},
        {"at the gym's mat", with(foot, {"Canvas/FloorStarts", "Canvas/HomePanel"})},
        {"at the barbell", with(foot, {"Canvas/BarbellStart", "Canvas/HomePanel"})},
        {"at the boxing bag", with(foot, {"Canvas/BoxStart", "Canvas/HomePanel"})},
        {"flying the helicopter, the phone open",
         {"Canvas/HeliPanel", "Canvas/PhonePage", "Canvas/HomePanel"}},
        {"in the balloon, the phone open", {"Canvas/BalloonPanel", "Canvas/PhonePage", "Canvas/HomePanel"}},
    };
    std::vector<std::string> faults;
    for (const auto& [situation, shown] : situations) {
        std::vector<SceneObject*> elements;
        for (const char* path : shown) {
            SceneObject* element = engine().find(path, true);
            ASSERT_TRUE(element) << path;
            elements.push_back(element);
        }
        std::vector<std::pair<bool, SceneObject*>> before;
        for (SceneObject* element : elements) before.emplace_back(element->activeSelf(), element);
        for (SceneObject* element : elements) element->setActive(true);
        std::vector<std::vector<const SceneObject*>> parts;
        for (SceneObject* element : elements) {
            parts.emplace_back();
            std::vector<const SceneObject*> open{element};
            while (!open.empty()) {
                const SceneObject* o = open.back();
                open.pop_back();
                if (!o->activeSelf()) continue;
                if (const Image* plate = o->getComponent<Image>(); plate && plate->enabled()) {
                    parts.back().push_back(o);
                    continue;
                }
                for (Transform* child : o->transform().children()) open.push_back(&child->object());
            }
        }
        for (Vec2 size : kScreenShapes) {
            engine().device().setScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
            frames(2);
            const std::string at = std::string(situation) + " at " + std::to_string(int(size.x)) + "x" +
                                   std::to_string(int(size.y)) + ": ";
            for (size_t i = 0; i < parts.size(); ++i)
                for (size_t j = i + 1; j < parts.size(); ++j)
                    for (const SceneObject* a : parts[i])
                        for (const SceneObject* b : parts[j])
                            if (overlap(screenRectOf(*a), screenRectOf(*b)))
                                faults.push_back(at + pathOf(*a) + " over " + pathOf(*b));
        }
        for (auto& [was, element] : before) element->setActive(was);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " parts over others:" << lines(faults);
}

// Buttons on the screen at once read apart: two with one label would leave the player guessing which does
// what. By the horse its get-on button joins the city's HUD, beside the map's button that finds the horse.
TEST_F(HudTest, ButtonsShownTogetherHaveTheirOwnLabels) {
    load("City");
    frames(2);
    engine().find("Canvas/HorseSit", true)->setActive(true);
    frames(1);
    std::map<std::string, std::vector<std::string>> byLabel;
    for (Button* button : engine().findObjectsOfType<Button>()) {
        if (!button->isActiveAndEnabled()) continue;
        // "Horse" and "HORSE" read as one word.
        if (const Text* label = button->object().getComponentInChildren<Text>()) {
            std::string word = label->text;
            for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            byLabel[word].push_back(pathOf(button->object()));
        }
    }
    std::string all;
    for (auto& [label, paths] : byLabel)
        if (paths.size() > 1)
            for (auto& path : paths) all += "\n  \"" + label + "\": " + path;
    EXPECT_TRUE(all.empty()) << "labels shared:" << all;
}

// The chase view frames the car in the middle of the lower half of the screen; the dashboard keeps out of
// that column on every screen shape, so the car is seen whole.
TEST_F(HudTest, TheDashboardLeavesTheChasedCarInView) {
    load("City");
    frames(2);
    SceneObject* dashboard = engine().find("DriveHud/Canvas/Dashboard", true);
    ASSERT_TRUE(dashboard);
    dashboard->setActive(true);
    const Vec2 screens[] = {{1280, 720}, {2400, 1080}, {1024, 768}};
    std::vector<std::string> faults;
    for (Vec2 size : screens) {
        engine().device().setScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
        frames(2);
        const Rect car = screenRectOf(*engine().find("DriveHud/Canvas/Vehicle", true));
        const Rect column{car.x + car.width * 0.3f, car.y, car.width * 0.4f, car.height * 0.5f};
        for (Transform* part : dashboard->transform().children())
            if (overlap(column, screenRectOf(part->object())))
                faults.push_back(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) + ": " +
                                 pathOf(part->object()));
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " dashboard parts over the car:" << lines(faults);
}

}  // namespace
