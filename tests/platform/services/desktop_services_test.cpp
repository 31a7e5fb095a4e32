/*
 * Exercises the desktop services backend through a real engine: house ads and videos drawn as UI
 * objects, fill settings, locally kept achievements, scores and notifications, and links handed to
 * an external opener. A test calls a service, advances the engine by frames or seconds, then
 * compares the callbacks recorded by the listener, the screen state or the log. Callbacks are
 * checked after at least one further frame, so the frame calls between steps matter. Restarts are
 * imitated by selecting the backend again or by rebuilding the engine over the same data
 * directory. Two tests use the notification schedule alone, and one uses process spawning alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/project.h"
#include "platform/services/desktop_files.h"
#include "platform/services/desktop_screens.h"
#include "platform/services/notification_schedule.h"
#include "platform/services/services.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Turns each callback into a string, so one comparison of the whole vector catches a missing,
// extra or misordered event. Ready and error events of videos are not overridden here and leave no
// entry.
struct Listener : Component, VideoAdListener {
    std::vector<std::string> events;
    void loaded() { events.push_back("loaded"); }
    void failed(const std::string&) { events.push_back("failed"); }
    void earned(const AdReward&) { events.push_back("earned"); }
    void closed() { events.push_back("closed"); }
    void reported(bool ok) { events.push_back(ok ? "report ok" : "report failed"); }
    void onVideoAdStarted(const std::string& p) override { events.push_back("started " + p); }
    void onVideoAdFinished(const std::string& p, ShowResult r) override {
        events.push_back("finished " + p + " " + showResultName(r));
    }
};

class DesktopServicesTest : public testing_support::EngineTest {
  protected:
    // The base SetUp comes first because services() and createObject need the engine. The bus
    // variable is removed before the backend is selected, so the backend starts without it.
    void SetUp() override {
        EngineTest::SetUp();
        unsetenv(
            "DBUS_SESSION_BUS_ADDRESS");  // no desktop notification service: due notifications are logged
        services().useBackend(ServicesBackend::Desktop);
        listener = &engine().createObject("facade").addComponent<Listener>();
        frames(1);
    }
    // Looked up on each call, since a test may select the backend again and a kept reference would
    // belong to the previous one. Valid only while the desktop backend is selected, as the pointer
    // is not checked.
    DesktopScreens& screens() { return *services().desktopScreens(); }
    // Belongs to an object of the engine, so it must not be used once a test has reset engine_.
    Listener* listener = nullptr;
};

TEST_F(DesktopServicesTest, HouseRewardedAdEarnsAfterItsSecondsAndClosesOnTheButton) {
    auto ad = services().display().createRewarded("unit-r");
    ad->onAdLoaded = callbackOn(*listener, &Listener::loaded);
    ad->onUserEarnedReward = callbackOn(*listener, &Listener::earned);
    ad->onAdClosed = callbackOn(*listener, &Listener::closed);
    ad->load();
    frames(3);
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    EXPECT_EQ(screens().showing(), DesktopScreens::Kind::Rewarded);
    EXPECT_TRUE(screens().canClose());
    // The reward needs 5 s: at 4.0 s there is none, and the further 1.5 s makes 5.5 s. The close
    // button works from the start, so closing early is possible but would earn nothing yet.
    seconds(4.0f);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"loaded"})) << "earned only after 5 s";
    seconds(1.5f);
    EXPECT_TRUE(screens().rewardEarned());
    screens().close();
    frames(2);
    EXPECT_EQ(screens().showing(), DesktopScreens::Kind::None);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"loaded", "earned", "closed"}));
}

// Finds the ads by their scene paths and taps them through the UI system, so it covers the drawn
// objects rather than the DesktopScreens calls the other tests use.
TEST_F(DesktopServicesTest, HouseAdsAreUiObjectsAFingerCloses) {
    auto banner = services().display().createBanner("unit-b", {320, 40}, AdPosition::Top);
    banner->load();
    frames(3);
    ASSERT_NE(engine().find("ServicesScreen/Banner"), nullptr);
    EXPECT_EQ(engine().find("ServicesScreen/Panel"), nullptr);

    VideoAds& video = services().video();
    video.addListener(*listener);
    video.initialize("1", true);
    video.show("rewardedVideo");
    frames(1);
    SceneObject* close = engine().find("ServicesScreen/Panel/Close");
    ASSERT_NE(close, nullptr);
    EXPECT_NE(engine().find("ServicesScreen/Banner"), nullptr) << "the banner stays under the panel";
    // The button object exists during the countdown but does not accept a tap, which the UI system
    // reports by throwing.
    EXPECT_THROW(ui().tap(*close), UiError) << "an unskippable video holds its close button";
    frames(1);
    EXPECT_EQ(engine().find("ServicesScreen/Panel/Countdown")->getComponent<Text>()->text, "Close in 6 s");
    seconds(6.1f);
    // Looked up again because about six seconds of frames have run, and the earlier pointer need
    // not still be the live object.
    close = engine().find("ServicesScreen/Panel/Close");
    ASSERT_NE(close, nullptr);
    ui().tap(*close);
    frames(3);
    EXPECT_EQ(engine().find("ServicesScreen/Panel"), nullptr);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"started rewardedVideo", "finished rewardedVideo finished"}));

    // With the panel already closed the banner is the last thing on the screen, so hiding it must
    // remove the root object as well.
    banner->hide();
    frames(2);
    EXPECT_EQ(engine().find("ServicesScreen"), nullptr) << "nothing left to show";
}

TEST_F(DesktopServicesTest, FillComesFromTheProjectSettings) {
    // Set before the ad is created and the videos are initialized, so both see it. A kind set to
    // false gets no fill, and one that is not listed, such as "video", counts as filled.
    project().setSetting("services",
                         {{"desktop", {{"fill", {{"interstitial", false}, {"rewardedVideo", false}}}}}});
    auto ad = services().display().createInterstitial("unit-i");
    ad->onAdLoaded = callbackOn(*listener, &Listener::loaded);
    ad->onAdFailedToLoad = callbackOn(*listener, &Listener::failed);
    ad->load();
    frames(3);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"failed"}));
    services().video().initialize("1", true);
    EXPECT_TRUE(services().video().isReady("video"));
    EXPECT_FALSE(services().video().isReady("rewardedVideo"));
}

TEST_F(DesktopServicesTest, HouseVideosSkipOrFinishAndUnskippableOnesHoldTheCloseButton) {
    VideoAds& video = services().video();
    video.addListener(*listener);
    video.initialize("1", true);
    video.show("video");
    frames(1);
    EXPECT_EQ(screens().showing(), DesktopScreens::Kind::Video);
    // 2.5 s is late enough to skip a plain video but before its end, so the result is skipped
    // rather than finished.
    seconds(2.5f);
    screens().close();  // past the skip time, before the end
    frames(1);
    video.show("rewardedVideo");
    seconds(3.0f);
    screens().close();  // ignored: a rewarded video cannot be skipped
    EXPECT_EQ(screens().showing(), DesktopScreens::Kind::RewardedVideo);
    // 3.0 s plus 3.5 s makes 6.5 s, past the end of the video, so this close is accepted and the
    // result is finished. The ignored close must leave no event of its own.
    seconds(3.5f);
    screens().close();
    frames(1);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"started video", "finished video skipped", "started rewardedVideo",
                                        "finished rewardedVideo finished"}));
}

TEST_F(DesktopServicesTest, AchievementsAndScoresAreKeptLocallyAcrossRuns) {
    GamesServices& games = services().games();
    games.reportProgress("ach_1", 40.0, callbackOn(*listener, &Listener::reported));
    // An empty callback is accepted: of the five reports only the two with a callback reach the
    // listener.
    games.reportProgress("ach_1", 100.0, {});
    games.reportProgress("ach_1", 10.0, {});  // progress never goes back
    games.reportScore("top", 120, callbackOn(*listener, &Listener::reported));
    // The best score is kept: 80 after 120 leaves 120, as the leaderboard row shows below.
    games.reportScore("top", 80, {});
    frames(1);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"report ok", "report ok"}));

    services().useBackend(ServicesBackend::Desktop);  // a fresh backend reads what the last one kept
    services().games().showAchievementsUI();
    ASSERT_EQ(screens().showing(), DesktopScreens::Kind::Achievements);
    // Three reports for one id make a single row, holding the highest percentage.
    ASSERT_EQ(screens().rows().size(), 1u);
    EXPECT_EQ(screens().rows()[0].label, "ach_1");
    EXPECT_EQ(screens().rows()[0].value, "100%");
    screens().close();
    services().games().showLeaderboardUI();
    ASSERT_EQ(screens().rows().size(), 1u);
    EXPECT_EQ(screens().rows()[0].value, "120");
}

TEST_F(DesktopServicesTest, NotificationScheduleSurvivesARestartAndFiresWhenDue) {
    NotificationChannel ch;
    ch.id = "Notif";
    ch.name = "RewardGet";
    ch.importance = Importance::High;
    services().notifications().registerChannel(ch);
    // Cancelling clears pending notifications but keeps channels, otherwise the send below would
    // be refused.
    services().notifications().cancelAll();
    Notification n{
        "Marrowvale 6", "Your Reward Is Ready! - Click To Get It", "icon_0", "icon_1", {2026, 3, 6, 0, 0, 30},
        86400};
    // A positive result is the id of the scheduled notification, and -1 means nothing was
    // scheduled.
    EXPECT_GT(services().notifications().send(n, "Notif"), 0);
    EXPECT_EQ(services().notifications().send(n, "Other"), -1) << "only registered channels";

    // The game quits and starts again later, after the fire time.
    engine_.reset();
    // The old engine is destroyed first. Assigning straight over it would build the new one while
    // the old one was still alive.
    engine_ = std::make_unique<Engine>();
    // Ten seconds past the fire time. The clock is set before the backend is selected, so the
    // backend sees the notification as due.
    engine_->device().setNow({2026, 3, 6, 0, 0, 40});
    services().useBackend(ServicesBackend::Desktop);
    frames(2);
    EXPECT_TRUE(engine().log().contains(
        "notification (Notif): Marrowvale 6: Your Reward Is Ready! - Click To Get It"));

    // Reads the stored file through a separate schedule, which proves the move to the next day was
    // written and not just held in memory. 86400 s after 6 March 00:00:30 is 7 March 00:00:30.
    NotificationSchedule kept(dataDir() / "marrowvale" / "notifications.json");
    ASSERT_EQ(kept.pending().size(), 1u);
    EXPECT_EQ(kept.pending()[0].notification.fireTime, (LocalDateTime{2026, 3, 7, 0, 0, 30}))
        << "repeats daily";
    ASSERT_NE(kept.channel("Notif"), nullptr);
    EXPECT_EQ(kept.channel("Notif")->importance, Importance::High);
}

TEST(NotificationScheduleTest, DueRepeatsMoveToTheirNextTimeOnceAndOneShotsLeave) {
    testing_support::TempDir dir;
    NotificationSchedule s(dir.path() / "n.json");
    Notification daily{"d", "", "", "", {2026, 3, 1, 0, 0, 30}, 86400};
    Notification once{"o", "", "", "", {2026, 3, 5, 10, 0, 0}, 0};
    Notification later{"l", "", "", "", {2026, 3, 9, 0, 0, 0}, 0};
    s.add("c", daily);
    s.add("c", once);
    s.add("c", later);
    // Started days late: the missed daily shows once and moves past now.
    auto due = s.takeDue({2026, 3, 5, 12, 0, 0});
    // The daily one and the one-shot are due; the one for 9 March is not.
    ASSERT_EQ(due.size(), 2u);
    ASSERT_EQ(s.pending().size(), 2u);
    // Steps of 86400 s from 1 March 00:00:30 reach 5 March 00:00:30, still before noon that day,
    // so the first time after now is 6 March. Four missed days give one notification, not four.
    EXPECT_EQ(s.pending()[0].notification.fireTime, (LocalDateTime{2026, 3, 6, 0, 0, 30}));
    // The one-shot has left the list, so the later one moves up to second place.
    EXPECT_EQ(s.pending()[1].notification.title, "l");
    EXPECT_TRUE(s.takeDue({2026, 3, 5, 12, 0, 1}).empty());
}

TEST(NotificationScheduleTest, ADamagedFileIsMovedAsideAndTheScheduleStartsEmpty) {
    testing_support::TempDir dir;
    auto file = dir.path() / "n.json";
    // The text breaks off inside the first entry, so it cannot be parsed. The temporary stream
    // closes at the end of the statement, before the schedule reads the file.
    std::ofstream(file) << "{\"format\": \"marrowvale-notifications/1\", \"pending\": [{\"id\": 1";
    NotificationSchedule s(file);
    EXPECT_TRUE(s.pending().empty());
    EXPECT_NE(s.problem().find("n.json"), std::string::npos) << s.problem();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "n.json.bad"));
    s.add("c", Notification{"t", "", "", "", {2026, 1, 1, 0, 0, 0}, 0});
    s.save();
    // Saving writes a new file under the original name, and a fresh schedule can read it.
    EXPECT_EQ(NotificationSchedule(file).pending().size(), 1u);
}

TEST_F(DesktopServicesTest, LinksGoToTheDesktopOpenerAsOneArgumentWithoutWaiting) {
    // A stand-in opener on PATH records what it was given, so no browser starts under test.
    testing_support::TempDir bin;
    auto seen = bin.path() / "seen";
    {
        // The block closes the script before it is run, because Linux refuses to execute a file
        // that is still open for writing.
        std::ofstream script(bin.path() / "xdg-open");
        // Prints the argument count and then each argument, each followed by a bar. Writing to a
        // temporary name and renaming it means the waiting loop cannot see a half-written file.
        // The exit status 3 feeds the failure check at the end.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << seen.string() << ".tmp'\nmv '"
               << seen.string() << ".tmp' '" << seen.string() << "'\nexit 3\n";
    }
    std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    // Full of characters a shell would act on: a semicolon, a substitution, an ampersand and
    // quotes.
    const std::string url = "https://example.org/a;b?q=$(id)&x='1'";
    EXPECT_TRUE(services().openUrl(url));
    // openUrl returns without waiting for the opener, so the test polls for up to 500 times 10 ms,
    // about 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", oldPath.c_str(), 1);
    std::string got;
    std::getline(std::ifstream(seen), got);
    EXPECT_EQ(got, "1|" + url + "|");
    // Its failure comes back to the game thread as a log line.
    for (int i = 0; i < 100 && !engine().log().contains("failed (status 3)"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Frames have to run here, since sleeping alone would not bring the exit status to the
        // game thread.
        frames(1);
    }
    EXPECT_TRUE(engine().log().contains("xdg-open " + url + " failed (status 3)"));
}

TEST_F(DesktopServicesTest, DesktopRefusesOtherSchemesAndQuitIsAnAppRequest) {
    EXPECT_FALSE(services().openUrl("file:///etc/passwd"));
    EXPECT_TRUE(engine().log().contains("service: url.refused url=file:///etc/passwd"));
    // Sets a request on the engine instead of ending the process, so the test can go on to check
    // it.
    services().quit();
    EXPECT_TRUE(engine().quitRequested());
}

}  // namespace

namespace {

TEST(SpawnProcessTest, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween) {
    testing_support::TempDir dir;
    // A shell would run the substitution and split at the semicolon; exec makes one file of this exact name.
    std::string name = (dir.path() / "a;b $(touch pwned)").string();
    std::promise<int> exited;
    std::string error;
    ASSERT_TRUE(spawnProcess(
        {"touch", name}, [&](int status) { exited.set_value(status); }, error))
        << error;
    auto done = exited.get_future();
    // The bounded wait is an assertion, so a child that does not end fails the test instead of
    // blocking it in get().
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(done.get(), 0);
    EXPECT_TRUE(std::filesystem::exists(name));
    // A shell would have created this file in the working directory.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    // A program that cannot be found is reported by the return value and the error text, without
    // an exit callback.
    EXPECT_FALSE(spawnProcess({"marrowvale-no-such-program"}, {}, error));
    EXPECT_NE(error.find("marrowvale-no-such-program"), std::string::npos);
}

}  // namespace
