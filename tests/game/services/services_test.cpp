// The advertising facade's fallbacks and payouts, the achievements and gem score, and the daily notification,
// all against the scripted backends.
#include <gtest/gtest.h>

#include "game/services/ad.h"
#include "game/services/notification_manager.h"
#include "game/services/play_service.h"
#include "game/state/save.h"
#include "platform/core/project.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::Ad;

namespace {

// The ad backends are driven by text commands: service() sets how a network will answer or reports
// an event, and the frames that follow let the facade react. Payouts are read from the live store.
class AdTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Play", R"(
            {"name": "Ads", "components": [{"type": "Ad"}]},
            {"name": "Extra", "components": [{"type": "Ad_extra"}]},
            {"id": "notice", "name": "NoReward"},
            {"name": "Store", "components": [{"type": "Save", "no_reward_panel": "#notice"}]})");
        load("Play");
        frames(2);
    }
    // Valid only after "Play" has been loaded. The facade is kept across loads, so this also works
    // after a test has moved on to another scene.
    Ad& ad() { return *Ad::ad; }
    int money() { return game::Save::save->money; }
    // Reports a rewarded ad as loaded and runs a frame, so that the facade knows of it before a
    // test asks to show it.
    void rewardedLoaded() {
        service("display.rewarded loaded true");
        frames(1);
    }
};

TEST_F(AdTest, StartKeepsOneInterstitialAndOneRewardedInFlightWithIdsFromTheSettings) {
    EXPECT_TRUE(logged("service: display.init"));
    EXPECT_TRUE(logged("service: display.interstitial.load unit=" + project().settingString("ads.interID")));
    EXPECT_TRUE(logged("service: display.rewarded.load unit=" + project().settingString("ads.rewardID")));
    EXPECT_TRUE(logged("service: video.init game=" + project().settingString("ads.gameId") + " test=true"));
    // An empty id would leave the expected text above ending in a bare "unit=", which would say
    // nothing about where the id came from.
    EXPECT_FALSE(project().settingString("ads.interID").empty());
}

TEST_F(AdTest, RewardedThroughTheDisplayNetworkPaysOnlyWhenEarned) {
    rewardedLoaded();
    ad().AdReward();
    service("display.rewarded close");
    // Half a second is well past the 0.1 s payout delay, so a balance of 0 means that no payment
    // is coming, not that it is late.
    seconds(0.5f);
    EXPECT_EQ(money(), 0);                                                 // closed before earning
    EXPECT_EQ(engine().log().count("service: display.rewarded.load"), 2);  // and reloaded

    // The replacement requested on close becomes ready in this frame; the backend still answers as
    // rewardedLoaded() told it to, so it is not told again.
    frames(1);
    ad().AdReward();
    // The reward has to be reported before the close, because the close is the point at which the
    // facade decides whether to pay.
    service("display.rewarded earn");
    service("display.rewarded close");
    // Three frames take about 0.05 s, half of the delay, so the balance must still be 0. The 0.2 s
    // after them goes past it.
    frames(3);
    EXPECT_EQ(money(), 0);  // paid 0.1 s after the close
    seconds(0.2f);
    EXPECT_EQ(money(), 1000);
}

TEST_F(AdTest, RewardedVideoPaysHoweverItEndsAndNothingReadyShowsTheNotice) {
    // Neither network has anything ready yet, so the request shows the notice and pays nothing.
    ad().AdReward();
    EXPECT_TRUE(object("NoReward").activeSelf());
    seconds(0.5f);
    EXPECT_EQ(money(), 0);

    service("video.rewardedVideo ready true");
    // The rewarded video pays its 1000 even when skipped, unlike the display network's rewarded
    // ad, which has to be earned.
    service("video.result skipped");
    ad().AdReward();
    seconds(0.35f);
    EXPECT_EQ(money(), 1000);
    EXPECT_TRUE(logged("service: video.show placement=rewardedVideo result=skipped"));
}

TEST_F(AdTest, VideoRewardPaysFiveHundredWhicheverAdWasShown) {
    service("video.video ready true");
    ad().AdVideo_Reward();
    seconds(0.35f);
    EXPECT_EQ(money(), 500);

    // Turning the video off forces the fallback to the interstitial. It pays the same 500, which
    // brings the balance from 500 to 1000, and it does so before the ad is closed.
    service("video.video ready false");
    service("display.interstitial loaded true");
    frames(1);
    ad().AdVideo_Reward();
    seconds(0.35f);
    EXPECT_EQ(money(), 1000);
    EXPECT_TRUE(logged("service: display.interstitial.show"));

    service("display.interstitial loaded false");  // the replacement requested on close finds no fill
    service("display.interstitial close");
    frames(2);
    // Now both networks are empty: the balance stays at 1000 and the notice appears.
    ad().AdVideo_Reward();
    seconds(0.35f);
    EXPECT_EQ(money(), 1000);
    EXPECT_TRUE(object("NoReward").activeSelf());
}

TEST_F(AdTest, InterstitialPrefersTheDisplayNetworkAndVideoPrefersTheVideoNetwork) {
    // Both networks are made ready, so which one is shown reveals the preference of each operation
    // and not merely what was available.
    service("video.video ready true");
    service("display.interstitial loaded true");
    frames(1);
    // Later checks compare with this baseline, so video shows logged before this point do not
    // affect them.
    int videos = engine().log().count("service: video.show placement=video");
    ad().AdInterstitial();
    EXPECT_EQ(engine().log().count("service: video.show placement=video"), videos);
    EXPECT_TRUE(logged("service: display.interstitial.show"));
    // The close makes the facade request a replacement, and the backend still answers that it is
    // loaded. After two frames both networks are ready again, so AdVideo has a real choice.
    service("display.interstitial close");
    frames(2);
    ad().AdVideo();
    EXPECT_EQ(engine().log().count("service: video.show placement=video"), videos + 1);

    // With only one network ready both operations show that one.
    service("video.video ready false");
    // This is the second interstitial: the first came from AdInterstitial, and this one stands in
    // for the missing video.
    ad().AdVideo();
    EXPECT_EQ(engine().log().count("service: display.interstitial.show"), 2);
    service("display.interstitial loaded false");  // the replacement requested on close finds no fill
    service("display.interstitial close");
    service("video.video ready true");
    frames(2);
    // With no interstitial left, this falls back to the video network: the interstitial count
    // stays at 2 and the video count rises by its second.
    ad().AdInterstitial();
    EXPECT_EQ(engine().log().count("service: display.interstitial.show"), 2);
    EXPECT_EQ(engine().log().count("service: video.show placement=video"), videos + 2);
}

TEST_F(AdTest, FacadeLivesAcrossLoadsAndStoreButtonsReachIt) {
    // The address is remembered to prove that the facade after the load is the same object and not
    // a new one with the same state.
    Ad* first = &ad();
    // The next scene brings an Ad of its own. The duplicate has to remove itself without starting
    // the networks again, hence the missing "Ads2" and the single init in the log.
    scene("Next", R"({"name": "Ads2", "components": [{"type": "Ad"}]},
                     {"name": "Store", "components": [{"type": "Save"}]})");
    scenes().loadScene("Next");
    frames(2);
    EXPECT_EQ(Ad::ad.get(), first);
    EXPECT_EQ(engine().find("Ads2"), nullptr);
    EXPECT_EQ(engine().log().count("service: display.init"), 1);

    service("video.video ready true");
    // The request goes through the new scene's store, which has to find the facade that came from
    // the scene before.
    game::Save::save->Ad_Video_Reward();
    seconds(0.35f);
    EXPECT_EQ(money(), 500);
}

TEST_F(AdTest, EveryBannerRequestMakesANewViewAndTheFacadeKeepsTheNewest) {
    scene("Banners", R"(
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "aspect": 1.78}]},
        {"id": "wide", "name": "Wide", "active": false}, {"id": "std", "name": "Standard", "active": false},
        {"id": "narrow", "name": "Narrow", "active": false},
        {"name": "Layout", "components": [{"type": "Aspect_ratio", "panel_18_9": "#wide", "panel_16_9": "#std",
          "panel_4_3": "#narrow"}]},
        {"name": "B1", "components": [{"type": "Load_banner"}]},
        {"name": "B2", "components": [{"type": "Load_banner"}]})");
    // This scene has no Ad, so both banner components depend on the facade kept from "Play".
    scenes().loadScene("Banners");
    frames(2);
    EXPECT_EQ(engine().log().count("service: display.banner.create unit=" +
                                   project().settingString("ads.bannerID") + " size=320x40 position=top"),
              2);
    // Taken after both requests, so it is the newer view. The load event that follows must not put
    // another one in its place.
    auto second = ad().bannerView;
    service("display.banner loaded true");
    frames(2);
    EXPECT_EQ(ad().bannerView, second);
    EXPECT_TRUE(logged("HandleAdLoaded event received"));
    // An aspect of 1.78 falls in the standard range, above 1.6 and below the wide one, so only
    // that panel is expected to be on.
    EXPECT_TRUE(object("Standard").activeSelf());
    EXPECT_FALSE(object("Wide").activeSelf());
}

TEST_F(AdTest, AFailedVideoIsOnlyWarnedAbout) {
    service("video.video ready true");
    // The result is scripted before the show, because the video network answers with it as soon as
    // the ad is played.
    service("video.result failed");
    ad().Ad_OnlyVideo();
    frames(1);
    EXPECT_TRUE(logged("The ad did not finish due to an error."));
}

class PlayServiceTest : public game_testing::GameTest {
  protected:
    // Starts a store and the games service for a player at the given level who owns the listed
    // items. All the preferences are written before the load, since the achievements are worked
    // out from them during sign-in.
    void start(int lvl, const std::vector<std::string>& owned = {}) {
        prefs().setInt("lvl", lvl);
        prefs().setInt("gem", 0);
        for (auto& k : owned) prefs().setInt(k, 1);
        scene("Play", R"({"name": "Store", "components": [{"type": "Save"}]},
                         {"name": "Games", "components": [{"type": "PlayService"}]})");
        load("Play");
        frames(4);  // sign-in replies, then the reports reply
    }
    // Counts over the whole log, so a test that calls start() twice gets the total of both runs.
    int granted() { return engine().log().count("Achiev gotten"); }
    std::string id(int n) { return project().settingString("games.achievement_" + std::to_string(n)); }
};

TEST_F(PlayServiceTest, SignInReportsTheGemScoreAndTheAchievementsTheStoreEarned) {
    // Level 2 earns two achievements, the first and the second, with no items owned.
    start(2);
    EXPECT_TRUE(logged("Success"));
    EXPECT_TRUE(logged("service: games.score"));
    EXPECT_TRUE(logged("success leaderboard"));
    EXPECT_EQ(granted(), 2);
    EXPECT_TRUE(logged("Achiev gotten " + id(1)));
    EXPECT_TRUE(logged("Achiev gotten " + id(2)));
}

TEST_F(PlayServiceTest, OnlySlotsTwoToFiveEarnAchievements) {
    // Level 0 earns nothing by itself, so the grants counted here can come only from the items.
    // The first run must leave the count at 0 for the 4 in the second run to hold.
    start(0, {"ind0", "ind1"});
    EXPECT_EQ(granted(), 0);
    start(0, {"ind2", "ind3", "ind4", "ind5"});
    EXPECT_EQ(granted(), 4);
    EXPECT_TRUE(logged("Achiev gotten " + id(6)));
}

TEST_F(PlayServiceTest, FailedSignInReportsNothing) {
    // Sign-in happens while the scene starts, so its failure is scripted beforehand. Level 3 would
    // otherwise have achievements to report.
    service("games.signin false");
    start(3);
    EXPECT_TRUE(logged("Unsuccess"));
    EXPECT_EQ(granted(), 0);
    EXPECT_FALSE(logged("success leaderboard"));
}

class NotificationTest : public game_testing::GameTest {};

TEST_F(NotificationTest, NextMidnightKeepsTheSecondsOfTheStart) {
    struct Case {
        // Hours and minutes go to zero and the seconds stay. From 23:59:10 on 31 December the
        // result is 00:00:10 on 1 January, one minute later and in a new year. A start in the
        // first minute of a day moves on to the next day, not to the midnight just passed.
        LocalDateTime now, fire;
    } cases[] = {{{2026, 12, 23, 13, 45, 30}, {2026, 12, 24, 0, 0, 30}},
                 {{2026, 12, 31, 23, 59, 10}, {2027, 1, 1, 0, 0, 10}},
                 {{2026, 3, 5, 0, 0, 5}, {2026, 3, 6, 0, 0, 5}}};
    for (const Case& c : cases) EXPECT_EQ(game::NotificationManager::nextMidnight(c.now).iso(), c.fire.iso());
}

TEST_F(NotificationTest, EachStartLeavesExactlyOneDailyNotificationOnItsChannel) {
    // The clock is fixed before the load, because the fire time is worked out from it: 13:45:30 on
    // the 23rd gives 00:00:30 on the 24th.
    engine().device().setNow({2026, 12, 23, 13, 45, 30});
    scene("Menu", R"({"name": "Notify", "components": [{"type": "NotificationManager"}]})");
    load("Menu");
    frames(1);
    // Loading the menu again stands for a second start of the game, which must not leave a second
    // notification behind.
    load("Menu");
    frames(1);
    EXPECT_TRUE(
        logged("service: notify.channel id=Notif name=RewardGet description=\"Get Your Reward\" "
               "importance=4 bypassDnd=false badge=false lights=false vibration=false pattern=[] "
               "lockscreen=0"));
    // The repeat interval is in seconds: 24 x 3600 = 86400, one day.
    EXPECT_TRUE(logged("service: notify.send channel=Notif fire=2026-12-24T00:00:30 repeat=86400"));
    // The log keeps every send from both starts, while this list holds what is still scheduled, so
    // the count is checked here.
    auto& scheduled = services().scripted()->scheduledNotifications();
    // An assertion rather than an expectation, because the lines below index the first entry and
    // must not run on an empty list.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].second.title, "Marrowvale 6");
    EXPECT_EQ(scheduled[0].second.text, "Your Reward Is Ready! - Click To Get It");
    EXPECT_EQ(scheduled[0].second.smallIcon, "icon_0");
    EXPECT_EQ(scheduled[0].second.largeIcon, "icon_1");
}

}  // namespace
