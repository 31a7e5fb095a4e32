/*
 * Exercises the scripted services backend, where text lines given by the test decide what ads,
 * videos and sign-in answer. A service call is logged as a "service:" line, and its outcome
 * depends on what the script has set so far. Callbacks are queued and reach the listener on the
 * game thread in the next frame, so a test alternates service calls, script lines and frames, and
 * then compares events and log. The last test runs the underlying queue alone, with posts from
 * another thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/services/scripted_services.h"
#include "platform/services/service_queue.h"
#include "platform/services/services.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

// Stands in for the game's advertising and games facades: a component that hears every callback.
struct Listener : Component, VideoAdListener {
    std::vector<std::string> events;
    // Runs parallel to events, with one entry for each, so expectOnGameThread can check where
    // every callback ran.
    std::vector<std::thread::id> threads;
    // Reads the thread id inside the callback itself, so it is the delivering thread that is
    // recorded.
    void note(const std::string& e) {
        events.push_back(e);
        threads.push_back(std::this_thread::get_id());
    }
    void loaded() { note("loaded"); }
    // Keeps the reason, because the interstitial test expects the exact text "no fill".
    void failed(const std::string& why) { note("failed " + why); }
    void earned(const AdReward&) { note("earned"); }
    void closed() { note("closed"); }
    void signedIn(bool ok) { note(ok ? "signin ok" : "signin failed"); }
    void reported(bool ok) { note(ok ? "report ok" : "report failed"); }
    void onVideoAdReady(const std::string& p) override { note("ready " + p); }
    void onVideoAdDidError(const std::string&) override { note("error"); }
    void onVideoAdStarted(const std::string& p) override { note("started " + p); }
    void onVideoAdFinished(const std::string& p, ShowResult r) override {
        note("finished " + p + " " + showResultName(r));
    }
};

class ScriptedServicesTest : public testing_support::EngineTest {
  protected:
    // A fatal failure here keeps the test body from running, so no test goes on with another
    // backend.
    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        ASSERT_TRUE(selectServicesBackend("scripted", error)) << error;
        listener = &engine().createObject("facade").addComponent<Listener>();
        frames(1);
    }
    // For lines that must be accepted. A failed assertion leaves this helper but not the calling
    // test. Lines expected to be refused go straight to applyServiceCommand.
    void service(const std::string& line) {
        std::string error;
        ASSERT_TRUE(applyServiceCommand(line, error)) << error;
    }
    // Passes when nothing has been recorded, so it means something only next to a check of events.
    void expectOnGameThread() {
        for (auto id : listener->threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
    // Matches any part of the log since it was last cleared, so a text from an earlier step also
    // counts.
    bool logged(const std::string& text) { return engine().log().contains(text); }
    Listener* listener = nullptr;
};

TEST_F(ScriptedServicesTest, RewardedAdLoadsShowsEarnsAndClosesInOrderOnTheNextFrames) {
    auto ad = services().display().createRewarded("unit-r");
    ad->onAdLoaded = callbackOn(*listener, &Listener::loaded);
    ad->onUserEarnedReward = callbackOn(*listener, &Listener::earned);
    ad->onAdClosed = callbackOn(*listener, &Listener::closed);
    ad->load();
    frames(3);
    EXPECT_FALSE(ad->isLoaded()) << "nothing is loaded until the script fills it";
    EXPECT_TRUE(listener->events.empty());

    // Answers the load that has been waiting since before the three frames.
    service("display.rewarded loaded true");
    EXPECT_TRUE(listener->events.empty()) << "callbacks wait for the frame";
    frames(1);
    EXPECT_TRUE(ad->isLoaded());
    // Show, earn and close all happen within one frame. Their callbacks are queued and must come
    // out in the order of the script, after the loaded event of the frame before.
    ad->show();
    service("display.rewarded earn");
    service("display.rewarded close");
    frames(1);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"loaded", "earned", "closed"}));
    expectOnGameThread();
    EXPECT_TRUE(logged("service: display.rewarded.create unit=unit-r"));
    EXPECT_TRUE(logged("service: display.rewarded.load unit=unit-r"));
    // Written by the isLoaded check made before the script filled the ad, so queries are logged
    // along with their answer.
    EXPECT_TRUE(logged("service: display.rewarded.isLoaded unit=unit-r result=false"));
    EXPECT_TRUE(logged("service: display.rewarded.show unit=unit-r"));

    // Spent: it must be loaded again before it shows again, and nothing is showing to earn or close now.
    std::string error;
    // Showing uses up the load, so isLoaded is false again although the script still says the kind
    // is filled.
    EXPECT_FALSE(ad->isLoaded());
    ad->show();
    EXPECT_TRUE(logged("service: display.rewarded.show unit=unit-r error=not-loaded"));
    EXPECT_FALSE(applyServiceCommand("display.rewarded earn", error));
    EXPECT_NE(error.find("no rewarded advertisement is showing"), std::string::npos) << error;
}

TEST_F(ScriptedServicesTest, ClosingBeforeEarningEarnsNothingAndALaterLoadFillsAtOnce) {
    // The line comes before any ad exists, so the answer is kept for the kind and applies to later
    // loads.
    service("display.rewarded loaded true");
    auto ad = services().display().createRewarded("unit-r");
    ad->onUserEarnedReward = callbackOn(*listener, &Listener::earned);
    ad->onAdClosed = callbackOn(*listener, &Listener::closed);
    ad->load();
    // No frame has run since load(): with the fill already scripted the state changes at once, and
    // only callbacks wait.
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    service("display.rewarded close");
    frames(1);
    // The close brings no reward by itself; earning takes its own script line.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"closed"}));
}

TEST_F(ScriptedServicesTest, InterstitialAndBannerEventsAndNoFill) {
    auto inter = services().display().createInterstitial("unit-i");
    inter->onAdLoaded = callbackOn(*listener, &Listener::loaded);
    inter->onAdFailedToLoad = callbackOn(*listener, &Listener::failed);
    inter->onAdClosed = callbackOn(*listener, &Listener::closed);
    inter->load();
    service("display.interstitial loaded false");  // a waiting load fails: no fill
    frames(1);
    // No load is waiting now, so this sets the answer for the next one. The same ad object can
    // load again after a failure.
    service("display.interstitial loaded true");
    inter->load();
    frames(1);
    inter->show();
    service("display.interstitial close");
    frames(1);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"failed no fill", "loaded", "closed"}));

    // Cleared so the banner's events are compared on their own.
    listener->events.clear();
    auto banner = services().display().createBanner("unit-b", {320, 40}, AdPosition::Top);
    banner->onAdLoaded = callbackOn(*listener, &Listener::loaded);
    banner->load();
    service("display.banner loaded true");
    frames(1);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"loaded"}));
    // A filled banner is visible without a call to show(), unlike the other two kinds.
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(logged("service: display.banner.create unit=unit-b size=320x40 position=top"));
}

TEST_F(ScriptedServicesTest, CallbacksOfADestroyedComponentAreDropped) {
    auto ad = services().display().createInterstitial("unit-i");
    ad->onAdLoaded = callbackOn(*listener, &Listener::loaded);
    ad->load();
    service("display.interstitial loaded true");
    // The callback is already queued at this point. callbackOn ties it to the component, so it is
    // dropped at delivery instead of running on a destroyed object.
    destroy(listener->object());
    listener = nullptr;
    frames(2);  // the object is gone before the callback's frame: nothing runs, nothing crashes
    // The ad does not depend on its listener and still finishes loading.
    EXPECT_TRUE(ad->isLoaded());
}

TEST_F(ScriptedServicesTest, VideoPlacementsReadinessResultsAndListener) {
    VideoAds& video = services().video();
    video.addListener(*listener);
    video.initialize("1234567", true);
    EXPECT_FALSE(video.isReady("rewardedVideo"));
    // Without an argument the question is about the placement "video", which the script has not
    // made ready yet.
    EXPECT_FALSE(video.isReady());
    service("video.rewardedVideo ready true");
    service("video.video ready true");
    EXPECT_TRUE(video.isReady("rewardedVideo"));
    EXPECT_TRUE(video.isReady()) << "the default placement is \"video\"";
    // No result has been scripted so far, so the video ends as finished.
    video.show("rewardedVideo");
    frames(1);
    // Sets the outcome for the show that follows; it does not change the one already delivered.
    service("video.result skipped");
    video.show();
    service("video.rewardedVideo ready false");
    // A placement that is not ready sends an error and then finished with failed, so game code
    // that waits for the end still hears it. The skipped result set above does not apply here.
    video.show("rewardedVideo");
    frames(1);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"ready rewardedVideo", "ready video", "started rewardedVideo",
                                        "finished rewardedVideo finished", "started video",
                                        "finished video skipped", "error", "finished rewardedVideo failed"}));
    expectOnGameThread();
    EXPECT_TRUE(logged("service: video.addListener"));
    EXPECT_TRUE(logged("service: video.init game=1234567 test=true"));
    EXPECT_TRUE(logged("service: video.isReady placement=video result=true"));
    EXPECT_TRUE(logged("service: video.show placement=rewardedVideo error=not-ready"));

    // After removal the listener must hear neither the ready event nor the show, although the
    // placement is ready and the video runs.
    listener->events.clear();
    video.removeListener(*listener);
    service("video.video ready true");
    video.show("video");
    frames(1);
    EXPECT_TRUE(listener->events.empty());
}

TEST_F(ScriptedServicesTest, GamesSignInAndReportsFollowTheScript) {
    GamesServices& games = services().games();
    games.activate();
    // Nothing is scripted yet, so sign-in and both reports succeed by default.
    games.authenticate(callbackOn(*listener, &Listener::signedIn));
    games.reportProgress("ach_1", 100.0, callbackOn(*listener, &Listener::reported));
    // Larger than a 32-bit integer can hold (2,147,483,647), so the score must stay 64 bits wide
    // all the way to the log line.
    games.reportScore("top", int64_t{5'000'000'000}, callbackOn(*listener, &Listener::reported));
    frames(1);
    service("games.signin false");
    games.authenticate(callbackOn(*listener, &Listener::signedIn));
    // While sign-in is scripted to fail, a score report fails too.
    games.reportScore("top", 7, callbackOn(*listener, &Listener::reported));
    // Set back to true before the frame delivers anything, yet the listener still hears "signin
    // failed": the answer is fixed when the call is made, not when the callback runs.
    service("games.signin true");
    service("games.progress false");
    games.reportProgress("ach_2", 100.0, callbackOn(*listener, &Listener::reported));
    games.showAchievementsUI();
    games.showLeaderboardUI();
    frames(1);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"signin ok", "report ok", "report ok", "signin failed",
                                        "report failed", "report failed"}));
    EXPECT_TRUE(logged("service: games.progress id=ach_1 percent=100 result=true"));
    EXPECT_TRUE(logged("service: games.score board=top score=5000000000 result=true"));
    EXPECT_TRUE(logged("service: games.showAchievements"));
    EXPECT_TRUE(logged("service: games.showLeaderboard"));
}

TEST_F(ScriptedServicesTest, NotificationCallsAreLoggedWithLocalTimes) {
    LocalNotifications& n = services().notifications();
    NotificationChannel ch;
    ch.id = "Notif";
    ch.name = "RewardGet";
    ch.description = "Get Your Reward";
    ch.importance = Importance::High;
    ch.canShowBadge = false;
    ch.lockScreenVisibility = LockScreenVisibility::Private;
    n.registerChannel(ch);
    n.cancelAll();
    Notification note{"Marrowvale 6",
                      "Your Reward Is Ready! - Click To Get It",
                      "icon_0",
                      "icon_1",
                      {2026, 12, 24, 0, 0, 30},
                      86400};
    EXPECT_GT(n.send(note, "Notif"), 0);
    // The refused send still leaves a log line, checked below, but returns -1.
    EXPECT_EQ(n.send(note, "Nope"), -1);
    // Values containing spaces are quoted, enumerations appear as their numbers (High as 4,
    // Private as 0), and the fields left unset show their defaults.
    EXPECT_TRUE(
        logged("service: notify.channel id=Notif name=RewardGet description=\"Get Your Reward\" "
               "importance=4 bypassDnd=false badge=false lights=false vibration=false pattern=[] "
               "lockscreen=0"));
    EXPECT_TRUE(logged("service: notify.cancelAll"));
    EXPECT_TRUE(
        logged("service: notify.send channel=Notif fire=2026-12-24T00:00:30 repeat=86400 "
               "title=\"Marrowvale 6\""));
    EXPECT_TRUE(logged("service: notify.send channel=Nope fire=2026-12-24T00:00:30"));
    // Two sends were logged and one was accepted, so a single notification is scheduled.
    EXPECT_EQ(services().scripted()->scheduledNotifications().size(), 1u);
}

TEST_F(ScriptedServicesTest, LinksOtherThanHttpAndHttpsAreRefused) {
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme is compared without regard to case. A missing host, a space, an empty string and
    // text that an opener could read as an option are refused along with the other schemes.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"http://", false},
        {"https://example.org/a b", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a line from the previous address cannot satisfy the checks.
        // Every address must log either an opening or a refusal, matching the return value.
        engine().log().clear();
        EXPECT_EQ(services().openUrl(c.url), c.opens) << c.url;
        EXPECT_EQ(logged("service: url.open url="), c.opens) << c.url;
        EXPECT_EQ(logged("service: url.refused"), !c.opens) << c.url;
    }
    services().quit();
    EXPECT_TRUE(logged("service: app.quit"));
    EXPECT_FALSE(engine().quitRequested()) << "a scripted quit is recorded, and the script goes on";
}

TEST_F(ScriptedServicesTest, ScriptLinesThatDoNotApplyFailWithAReason) {
    // Each line is wrong in its own way: nothing is showing to earn from, an unknown ad kind, a
    // close for a banner, an unknown result, a value that is neither true nor false, a missing
    // value, an unknown setting, an unknown service and a word too many.
    const char* bad[] = {"display.rewarded earn",
                         "display.popup loaded true",
                         "display.banner close",
                         "video.result sometimes",
                         "video.video ready maybe",
                         "games.signin",
                         "games.mood true",
                         "audio.volume 1",
                         "video.video ready true extra"};
    for (const char* line : bad) {
        // A new string for each line, so a message left from the previous one cannot hide a
        // missing reason.
        std::string error;
        EXPECT_FALSE(applyServiceCommand(line, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    std::string error;
    ASSERT_TRUE(selectServicesBackend("desktop", error));
    // This line is accepted in another test, so what fails here is the backend. The message must
    // name the command that selects the scripted one.
    EXPECT_FALSE(applyServiceCommand("games.signin true", error));
    EXPECT_NE(error.find("services scripted"), std::string::npos) << error;
    EXPECT_FALSE(selectServicesBackend("cloud", error));
}

// The two vectors need no lock: the worker only posts, and the posted functions run later on the
// draining thread.
TEST(ServiceQueue, CallbacksPostedFromOtherThreadsRunInOrderOnTheDrainingThread) {
    ServiceQueue q;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        // The index is captured by value because the loop has ended by the time the functions run;
        // the vectors are captured by reference and outlive both drains.
        for (int i = 0; i < 3; ++i)
            q.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    // Joining first puts all three posts in the queue ahead of the nested one, which fixes the
    // expected order.
    worker.join();
    q.post([&] { q.post([&] { order.push_back(99); }); });  // posted while draining: waits for the next drain
    q.drain();
    // 99 is absent, so a drain runs what was queued when it began. A callback that keeps posting
    // itself therefore cannot hold up a frame forever.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    q.drain();
    EXPECT_EQ(order.back(), 99);
}

}  // namespace
