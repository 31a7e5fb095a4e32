// The main menu, the pause screen, the wasted zone and the display helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include "game/scenes/fps_display.h"
#include "game/scenes/full_screen_option.h"
#include "game/scenes/layout_chooser.h"
#include "game/scenes/menu_script.h"
#include "game/scenes/pause.h"
#include "game/scenes/take_screenshot.h"
#include "game/state/save.h"
#include "game/state/save_system.h"
#include "platform/audio/audio_system.h"
#include "platform/core/project.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// The pause and wasted fixtures derive from this one and call its SetUp first, so the four
// destination scenes exist before they load their own scene. Tests that need other scenes define
// them in their own bodies.
class ScreensTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The tests read activeScene() a frame or so after asking for a load, so the result must
        // not depend on how long parsing a scene takes.
        scenes().setWaitForParses(true);
        // A destination needs no more than one object, because the tests check only which scene
        // became active and what state was carried into it.
        for (const char* s : {"ToGarage", "ToHome", "ToMenu", "Exam"}) scene(s, R"({"name": "Inside"})");
    }
    float timeScale() { return engine().time().timeScale; }
};

// ---------------------------------------------------------------- menu

TEST_F(ScreensTest, MenuGivesABrokePlayerFiveHundredAndPlayGoesByLevel) {
    // The store sits beside the menu because the test reads the balance through Save::save as well
    // as through the preferences.
    scene("Menu", R"({"name": "Store", "components": [{"type": "Save"}]},
                     {"name": "Menu", "components": [{"type": "MenuScript"}]})");
    // Levels 0 and 1 lead to the garage, levels 2 and 3 to the home. The gift depends on the
    // balance alone: 0 becomes 500 at level 0 and at level 2, while 20 and 7 stay as they are.
    struct Case {
        int lvl, money, shown;
        const char* destination;
    } cases[] = {
        {0, 0, 500, "ToGarage"}, {1, 20, 20, "ToGarage"}, {2, 0, 500, "ToHome"}, {3, 7, 7, "ToHome"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lvl);
        // The preferences go in before the load, because the components that read them are created
        // by it. Each case overwrites both values, so nothing carries over from the case before.
        prefs().setInt("lvl", c.lvl);
        prefs().setInt("money", c.money);
        load("Menu");
        frames(1);
        EXPECT_EQ(game::Save::save->money, c.shown);
        // The stored preference has to match the live balance, so a gift that existed only in
        // memory would not pass.
        EXPECT_EQ(prefs().getInt("money"), c.shown);
        component<game::MenuScript>("Menu").Play();
        frames(1);
        EXPECT_EQ(activeScene(), c.destination);
    }
}

TEST_F(ScreensTest, MenuLinksComeFromTheProjectSettingsAndExitQuits) {
    // Each setting gets a different address, so a button wired to another button's setting would
    // show up in the log.
    project().setSetting("menu.rate", "https://example.org/rate");
    project().setSetting("menu.promo3", "https://example.org/three");
    project().setSetting("menu.privacy_policy", "https://example.org/privacy");
    scene("Menu", R"({"name": "Menu", "components": [{"type": "MenuScript"}]})");
    load("Menu");
    auto& m = component<game::MenuScript>("Menu");
    m.Rate();
    m.PromoGame3();
    m.PP();
    EXPECT_TRUE(logged("service: url.open url=https://example.org/rate"));
    EXPECT_TRUE(logged("service: url.open url=https://example.org/three"));
    EXPECT_TRUE(logged("service: url.open url=https://example.org/privacy"));
    // Exit is seen as a logged request to the platform; the test process itself keeps running,
    // which is why the check can follow the call.
    m.Exit();
    EXPECT_TRUE(logged("service: app.quit"));
}

// ---------------------------------------------------------------- pause

class PauseTest : public ScreensTest {
  protected:
    // Builds a scene with every object the pause component refers to. A value such as "#p1" points
    // at the object with that id. The main camera gets an uneven position and rotation, so a
    // copied pose can be told from a default one.
    void SetUp() override {
        ScreensTest::SetUp();
        scene("Play", R"(
            {"name": "Store", "components": [{"type": "Save"}]},
            {"name": "Games", "components": [{"type": "PlayService"}]},
            {"id": "p1", "name": "Panel1"}, {"id": "p2", "name": "Panel2"},
            {"id": "canvas", "name": "PauseCanvas"},
            {"id": "cam", "name": "MainCam", "position": [1, 2, 3], "rotation": [10, 20, 0]},
            {"id": "still", "name": "StillCam"},
            {"id": "heli", "name": "HeliPanel", "active": false},
            {"id": "balloon", "name": "BalloonPanel", "active": false},
            {"name": "Pause", "components": [{"type": "PauseScript", "Main_panel1": "#p1", "Main_panel2": "#p2",
              "Pause_canvas": "#canvas", "MainCamera": "#cam", "PauseCamera": "#still", "Heli_panel": "#heli",
              "Ballon_panel": "#balloon"}]})");
        prefs().setInt("gem", 0);
        load("Play");
        frames(2);
    }
    // Looks the component up on every call instead of keeping a reference, because the exit test
    // reloads "Play" for each case and so gets a new component each time.
    game::PauseScript& pause() { return component<game::PauseScript>("Pause"); }
    bool active(const char* n) { return object(n).activeSelf(); }
};

TEST_F(PauseTest, PauseFreezesAndSilencesSwapsTheCameraAndReportsGems) {
    // The scene text leaves the canvas and the still camera active, so finding them inactive here
    // shows that the pause component hid them while starting.
    EXPECT_FALSE(active("PauseCanvas"));
    EXPECT_FALSE(active("StillCam"));
    pause().Pause();
    EXPECT_EQ(timeScale(), 0);
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_TRUE(active("PauseCanvas"));
    EXPECT_FALSE(active("Panel1"));
    EXPECT_FALSE(active("Panel2"));
    EXPECT_FALSE(active("MainCam"));
    EXPECT_TRUE(active("StillCam"));
    // The still camera has no pose of its own in the scene. The z of 3 and the y angle of 20 are
    // the main camera's values, so pausing must copy the pose when it swaps the cameras.
    EXPECT_NEAR(object("StillCam").transform().position().z, 3, 1e-4f);
    EXPECT_NEAR(object("StillCam").transform().eulerAngles().y, 20, 1e-3f);
    // Frames still advance while the time scale is 0, so a reply from the games service can be
    // delivered during the pause.
    frames(1);
    EXPECT_TRUE(logged("service: games.score"));
    EXPECT_TRUE(logged("success leaderboard"));

    // Continue has to undo each change made by Pause: time, volume, both panels and the camera
    // swap. Neither the helicopter nor the balloon panel is active here, so Panel1 comes back too.
    pause().Continue();
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_TRUE(active("Panel1"));
    EXPECT_TRUE(active("Panel2"));
    EXPECT_TRUE(active("MainCam"));
    EXPECT_FALSE(active("StillCam"));
}

TEST_F(PauseTest, BackKeyTogglesAndTheBalloonPanelKeepsPanelOneHidden) {
    // The balloon panel is switched on before the pause because its state decides what resuming
    // does: Panel1 stays hidden while Panel2 returns as usual.
    object("BalloonPanel").setActive(true);
    // Each tap is followed by two frames, so the press is handled before the next one is sent. The
    // same key pauses the first time and resumes the second time.
    input().keyTap("escape");
    frames(2);
    EXPECT_TRUE(pause().pauseEnabled);
    input().keyTap("escape");
    frames(2);
    EXPECT_FALSE(pause().pauseEnabled);
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_FALSE(active("Panel1"));
    EXPECT_TRUE(active("Panel2"));
}

TEST_F(PauseTest, EveryWayOutOfThePauseScreenStartsTheNextSceneRunningAndAudible) {
    // The action is stored as a callable because the four exits have different signatures: Menu
    // and NewGame know their destination, while the other two are given the scene name.
    struct Case {
        const char* name;
        std::function<void(game::PauseScript&)> press;
        const char* destination;
    } cases[] = {{"Menu", [](auto& p) { p.Menu(); }, "ToMenu"},
                 {"New game", [](auto& p) { p.NewGame(); }, "ToHome"},
                 {"Back to town", [](auto& p) { p.Back_to_town("ToGarage"); }, "ToGarage"},
                 {"Try the test again", [](auto& p) { p.Try_test_again("Exam"); }, "Exam"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended in another scene, so "Play" is loaded again to get a fresh pause
        // component.
        load("Play");
        frames(1);
        // Pausing first puts the time scale and the volume at 0. Both belong to the engine and not
        // to the scene, so they would stay at 0 in the next scene if the exit did not restore
        // them.
        pause().Pause();
        c.press(pause());
        frames(1);
        EXPECT_EQ(activeScene(), c.destination);
        EXPECT_EQ(timeScale(), 1);
        EXPECT_EQ(AudioListener::volume(), 1);
    }
}

TEST_F(PauseTest, GamesScreensOpenFromThePauseScreen) {
    pause().Show_leaderboard();
    pause().Show_achievements();
    EXPECT_TRUE(logged("service: games.showLeaderboard"));
    EXPECT_TRUE(logged("service: games.showAchievements"));
}

// ---------------------------------------------------------------- wasted

class WastedTest : public ScreensTest {
  protected:
    // The zone's box is 4 units wide around z = 30, so it reaches from 28 to 32 and a player at
    // the origin starts outside. The collider that enters is on the child tagged "Target", while
    // the kinematic body is on its parent.
    void SetUp() override {
        ScreensTest::SetUp();
        scene("Play", R"(
            {"name": "Return", "components": [{"type": "SaveSystem"}]},
            {"name": "Player", "position": [0, 1, 0],
             "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false}],
             "children": [{"name": "Body", "tag": "Target", "components": [{"type": "SphereCollider"}]}]},
            {"id": "loss", "name": "Loss"}, {"id": "slider", "name": "Slider"},
            {"id": "audio", "name": "Sound"}, {"id": "panels", "name": "Panels"},
            {"name": "Zone", "position": [0, 1, 30], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
                {"type": "Wasted", "losspanel": "#loss", "slider": "#slider", "Audio": "#audio",
                 "Panels": "#panels"}]})");
        load("Play");
        frames(2);
    }
    // Moves the player in one jump and runs a frame so that the trigger notices the change.
    // Nothing between the two points is touched.
    void walk(Vec3 to) {
        object("Player").transform().setPosition(to);
        frames(1);
    }
    game::Wasted& zone() { return component<game::Wasted>("Zone"); }
    bool active(const char* n) { return object(n).activeSelf(); }
};

TEST_F(WastedTest, LeavingBeforeTwelveSecondsRestartsTheCount) {
    // Both objects are active in the scene text, so the zone itself must have hidden them at the
    // start.
    EXPECT_FALSE(active("Loss"));
    EXPECT_FALSE(active("Slider"));
    walk({0, 1, 30});
    EXPECT_TRUE(active("Slider"));
    seconds(11.9f);
    walk({0, 1, 0});
    EXPECT_FALSE(active("Slider"));
    EXPECT_EQ(zone().time, 0);
    // The two stays add up to 23.8 s, well over twelve. With no loss by the end, the count must
    // have started again from zero instead of adding up.
    walk({0, 1, 30});
    seconds(11.9f);
    EXPECT_FALSE(active("Loss"));
    EXPECT_EQ(timeScale(), 1);
}

TEST_F(WastedTest, TwelveSecondsInsideLosesAndNewGameDropsThePendingReturn) {
    // Set by hand to stand for a return recorded earlier, so that there is something for NewGame
    // to clear.
    game::SaveSystem::instance->saved = true;
    walk({0, 1, 30});
    // The 0.2 s above the limit leaves room for the count to pass twelve in whole frames.
    seconds(12.2f);
    EXPECT_TRUE(active("Loss"));
    EXPECT_FALSE(active("Slider"));
    EXPECT_FALSE(active("Sound"));
    EXPECT_FALSE(active("Panels"));
    EXPECT_EQ(timeScale(), 0);
    // The loss froze the time scale at 0, so NewGame has to set it back as well as change the
    // scene.
    zone().NewGame();
    frames(1);
    EXPECT_EQ(activeScene(), "ToHome");
    EXPECT_EQ(timeScale(), 1);
    // "ToHome" contains no SaveSystem, so this instance is the one from "Play", kept across the
    // load. A flag left set would follow the player into the new game.
    EXPECT_FALSE(game::SaveSystem::instance->saved);
}

// ---------------------------------------------------------------- display helpers

TEST_F(ScreensTest, LayoutPanelFollowsTheCameraAspectAtItsThresholds) {
    struct Case {
        // The standard panel starts at exactly 1.6: that value gets it, while 1.59 falls to the
        // narrow one. Both 2.0 and 2.4 are already wide.
        float aspect;
        const char* panel;
    } cases[] = {{2.0f, "Wide"}, {1.6f, "Standard"}, {1.59f, "Narrow"}, {2.4f, "Wide"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        // The chooser is reached through a static handle that outlives a case, so it is emptied
        // before the next scene creates its own.
        game::Aspect_ratio::ratio.reset();
        scene("Layout", R"(
            {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "aspect": )" +
                            std::to_string(c.aspect) + R"(}]},
            {"id": "w", "name": "Wide", "active": false}, {"id": "s", "name": "Standard", "active": false},
            {"id": "n", "name": "Narrow", "active": false},
            {"name": "Chooser", "components": [{"type": "Aspect_ratio", "panel_18_9": "#w", "panel_16_9": "#s",
              "panel_4_3": "#n"}]})");
        load("Layout");
        game::Aspect_ratio::ratio->On_panel();
        for (const char* p : {"Wide", "Standard", "Narrow"})
            EXPECT_EQ(object(p).activeSelf(), p == c.panel) << p;
        // Objects kept across loads would otherwise still be there in the next case, next to its
        // new chooser and panels. They are destroyed at once, not at the end of a frame that this
        // loop never runs.
        for (SceneObject* r : engine().allRoots())
            if (r->keptAcrossLoads()) engine().destroyImmediate(*r);
    }
}

TEST_F(ScreensTest, FrameTimeOverlayShowsZeroFpsUntilAFrameTimeIsKnownAndKeepsItWhilePaused) {
    // One sixtieth of a second is 16.67 ms, shown as 16.7. A time of 0 has no frame rate, and
    // 1e-30 would give one far too large for an integer, so both are shown as 0 fps.
    EXPECT_EQ(game::FPSdisplay::label(0), "0.0 ms (0 fps)");
    EXPECT_EQ(game::FPSdisplay::label(1.0f / 60.0f), "16.7 ms (60 fps)");
    EXPECT_EQ(game::FPSdisplay::label(1e-30f), "0.0 ms (0 fps)");
    scene("Fps", R"({"name": "Fps", "components": [{"type": "FPSdisplay"}]})");
    load("Fps");
    // Two seconds' worth of frames gives the displayed figure time to settle near one sixtieth of
    // a second.
    frames(120);
    EXPECT_NEAR(component<game::FPSdisplay>("Fps").deltaTime, 1.0f / 60.0f, 1e-4f);
    // Paused, frames take no game time: the overlay keeps its last figure.
    engine().time().timeScale = 0;
    // If the overlay took in the zero-length frames of a pause, 600 of them would pull its figure
    // down towards 0.
    frames(600);
    EXPECT_EQ(game::FPSdisplay::label(component<game::FPSdisplay>("Fps").deltaTime), "16.7 ms (60 fps)");
}

TEST_F(ScreensTest, ScreenshotNamesSkipFilesThatExist) {
    testing_support::TempDir dir;
    // The names are relative, so the search happens in the current directory. That directory
    // belongs to the whole process; it is restored before the check and before the temporary
    // directory is removed.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The stream is a temporary that closes at the end of the statement, so the file already
    // exists when the name is chosen. With 1 and 2 taken, the first free number is 3.
    std::ofstream("screenshot1.png") << "x";
    std::ofstream("screenshot2.png") << "x";
    scene("Shot", R"({"name": "Shot", "components": [{"type": "TakeScreenshot"}]})");
    load("Shot");
    std::string name = component<game::TakeScreenshot>("Shot").nextName();
    std::filesystem::current_path(old);
    EXPECT_EQ(name, "screenshot3.png");
}

TEST_F(ScreensTest, ViewDistanceByDeviceMemory) {
    struct Case {
        // The pairs sit on either side of each limit, and a limit itself belongs to the lower
        // step: 3501 MB gives 900 but 3500 gives 700, and 1201 gives 500 but 1200 gives 300.
        int mb;
        float far;
    } cases[] = {{3501, 900}, {3500, 700}, {2501, 700}, {2500, 500}, {1201, 500}, {1200, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        // The memory size is set before the load, because the clip distance is checked right after
        // it.
        engine().device().setMemoryMB(c.mb);
        scene("Drive", R"({"name": "Cam", "components": [{"type": "Camera"},
            {"type": "CamFar", "ram1": 300, "ram2": 500, "ram3": 700, "ram4": 900}]})");
        load("Drive");
        EXPECT_EQ(component<Camera>("Cam").farClip, c.far);
    }
}

}  // namespace
