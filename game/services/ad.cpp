/*
 * Shows interstitial, rewarded and banner ads from a display network and clips from a video
 * network, and turns watched ads into payouts made by Save. The surviving Ad requests one
 * interstitial and one rewarded ad in start; closing either requests its successor, so the show
 * methods only have to test whether an ad is ready. Payouts are queued with invoke as Reward1 or
 * Reward2, which call the store if one exists. Load_banner and LoadingAD reach the same instance
 * through Ad::ad.
 */
#include "game/services/ad.h"

#include "game/state/save.h"
#include "platform/core/project.h"
#include "platform/scene/kept_instance.h"

namespace game {

using platform::services;

platform::Ref<Ad> Ad::ad;
platform::Ref<Ad_extra> Ad_extra::ad;

namespace {

constexpr const char* kVideo = "video";
constexpr const char* kRewardedVideo = "rewardedVideo";

// Identifiers are product settings; a scene may still set its own.
void fromSettings(std::string& field, const char* key) {
    if (field.empty()) field = platform::project().settingString(key);
}

}  // namespace

// The strings given to invoke in this class, and the action names Save sends through
// invokeOnStatic, match names listed below; rename them together.
void Ad::describe(platform::TypeBuilder<Ad>& b) {
    b.field("bannerID", &Ad::bannerID);
    b.field("interID", &Ad::interID);
    b.field("rewardID", &Ad::rewardID);
    b.field("rew", &Ad::rew);
    b.field("gameId", &Ad::gameId);
    b.field("testMode", &Ad::testMode);
    b.action("AdInterstitial", &Ad::AdInterstitial);
    b.action("AdVideo", &Ad::AdVideo);
    b.action("Ad_OnlyVideo", &Ad::Ad_OnlyVideo);
    b.action("Ad_NoSkip_Video", &Ad::Ad_NoSkip_Video);
    b.action("ShowAd", &Ad::ShowAd);
    b.action("AdReward", &Ad::AdReward);
    b.action("AdVideo_Reward", &Ad::AdVideo_Reward);
    b.action("LoadBanner", &Ad::LoadBanner);
    b.action("Reward1", &Ad::Reward1);
    b.action("Reward2", &Ad::Reward2);
    b.action("OnBannerLoaded", &Ad::OnBannerLoaded);
    b.action("OnInterClosed", &Ad::OnInterClosed);
    b.action("HandleRewardedAdClosed", &Ad::HandleRewardedAdClosed);
    b.staticField("ad", &Ad::ad);
}

void Ad::awake() {
    // False means another instance already holds the static reference, so this copy skips its
    // setup.
    if (!platform::keepFirstInstance(*this, ad)) return;
    fromSettings(bannerID, "ads.bannerID");
    fromSettings(interID, "ads.interID");
    fromSettings(rewardID, "ads.rewardID");
    fromSettings(gameId, "ads.gameId");
}

void Ad::start() {
    // A later copy removes itself in awake; it must not start a second set of requests meanwhile.
    if (ad.get() != this) return;
    services().display().initialize([] {});
    RequestInterstitial();
    RequestRewarded();
    // The listener goes in before initialize, so that events raised during initialization are not
    // missed.
    services().video().addListener(*this);
    listening_ = true;
    services().video().initialize(gameId, testMode);
}

void Ad::onDestroy() {
    // The engine check covers destruction during shutdown, when there may be no engine left to
    // serve the call.
    if (listening_ && platform::Engine::exists()) services().video().removeListener(*this);
    listening_ = false;
}

// Replaces the held ad with a newly requested one. It may still be loading when this returns, so
// interstitialLoaded has to be asked before each show.
void Ad::RequestInterstitial() {
    interstitial = services().display().createInterstitial(interID);
    interstitial->onAdClosed = platform::callbackOn(*this, &Ad::OnInterClosed);
    interstitial->load();
}

void Ad::RequestRewarded() {
    rewardedAd = services().display().createRewarded(rewardID);
    rewardedAd->onUserEarnedReward = platform::callbackOn(*this, &Ad::HandleUserEarnedReward);
    rewardedAd->onAdClosed = platform::callbackOn(*this, &Ad::HandleRewardedAdClosed);
    rewardedAd->load();
}

// Prefers the display interstitial and falls back to the video clip; with neither ready the call
// does nothing.
void Ad::AdInterstitial() {
    if (interstitialLoaded())
        interstitial->show();
    else if (services().video().isReady(kVideo))
        services().video().show(kVideo);
}

// Tries the same two sources as AdInterstitial in the opposite order.
void Ad::AdVideo() {
    if (services().video().isReady(kVideo))
        services().video().show(kVideo);
    else if (interstitialLoaded())
        interstitial->show();
}

void Ad::Ad_OnlyVideo() {
    if (services().video().isReady(kVideo)) services().video().show(kVideo);
}

void Ad::Ad_NoSkip_Video() { Ad_OnlyVideo(); }

void Ad::ShowAd() {
    if (services().video().isReady(kRewardedVideo)) services().video().show(kRewardedVideo);
}

// Has three outcomes: a loaded display ad is shown and its events decide the payout; otherwise a
// ready rewarded video is shown and Reward1 is queued here; with neither, the store opens its
// no-reward panel and nothing is paid.
void Ad::AdReward() {
    if (rewardedAd && rewardedAd->isLoaded()) {
        rewardedAd->show();  // the payout follows from its events
        return;
    }
    if (!services().video().isReady(kRewardedVideo)) {
        if (Save::save) Save::save->RewardUnsucces();
        return;
    }
    services().video().show(kRewardedVideo);
    // Paid however the video ends, as the game always has.
    invoke("Reward1", 0.3f);
}

void Ad::AdVideo_Reward() {
    if (services().video().isReady(kVideo)) {
        services().video().show(kVideo);
    } else if (interstitialLoaded()) {
        interstitial->show();
    } else {
        if (Save::save) Save::save->RewardUnsucces();
        // Leaving here keeps Reward2 from being queued when no ad was shown.
        return;
    }
    // Shared by both sources: clip or interstitial, Reward2 follows after a delay of 0.3 and adds
    // 500 money.
    invoke("Reward2", 0.3f);
}

void Ad::LoadBanner() {
    bannerView = services().display().createBanner(bannerID, {320, 40}, platform::AdPosition::Top);
    // Attached before load, because load is what leads to this event.
    bannerView->onAdLoaded = platform::callbackOn(*this, &Ad::OnBannerLoaded);
    bannerView->load();
}

// Pays 1000 money through Save; without a live store the payout is dropped.
void Ad::Reward1() {
    if (Save::save) Save::save->RewardSucces();
}

void Ad::Reward2() {
    if (Save::save) Save::save->RewardSucces2();
}

void Ad::OnBannerLoaded() {
    platform::log("HandleAdLoaded event received");
    // The layout chooser belongs to the scene flow above the services; it is reached by its name.
    platform::invokeOnStatic("Aspect_ratio", "ratio", "On_panel");
}

void Ad::OnInterClosed() { RequestInterstitial(); }

// The reward's own contents are ignored; the flag only tells the close handler to pay.
void Ad::HandleUserEarnedReward(const platform::AdReward&) { rew = true; }

// Pays only if HandleUserEarnedReward ran first, so that event has to come before the close.
// Clearing rew stops the next ad from paying when it is closed early; a replacement is requested
// either way.
void Ad::HandleRewardedAdClosed() {
    if (rew) {
        invoke("Reward1", 0.1f);
        rew = false;
    }
    RequestRewarded();
}

// Only logs a failure; payouts for video are queued when the clip is shown, not from this result.
void Ad::OnVideoAdFinished(const std::string&, platform::ShowResult result) {
    if (result == platform::ShowResult::Failed)
        platform::logWarning("The ad did not finish due to an error.");
}

void Ad_extra::describe(platform::TypeBuilder<Ad_extra>& b) {
    b.field("inter_id", &Ad_extra::inter_id);
    b.field("isLoaded", &Ad_extra::isLoaded);
    b.field("didClose", &Ad_extra::didClose);
    b.staticField("ad", &Ad_extra::ad);
}

void Ad_extra::awake() { platform::keepFirstInstance(*this, ad); }

void Load_banner::start() {
    if (Ad::ad) Ad::ad->LoadBanner();
}

void LoadingAD::describe(platform::TypeBuilder<LoadingAD>& b) { b.action("Ad_show", &LoadingAD::Ad_show); }

void LoadingAD::Ad_show() {
    if (Ad::ad) Ad::ad->AdInterstitial();
}

}  // namespace game
