// The advertising facade over the display and video networks, kept across scene loads: show operations with
// their fallbacks, rewarded payouts through the economy store, and the two tiny request starters.
#pragma once

#include <memory>
#include <string>

#include "platform/core/reflection.h"
#include "platform/services/services.h"

namespace game {

// Holds the current ad of each display kind and listens to the video network. awake fills empty
// identifiers and start requests the first ads, so the show methods test their pointers before
// use.
class Ad : public platform::Component, public platform::VideoAdListener {
  public:
    // The kept instance, claimed in awake; callers test it for null first.
    static platform::Ref<Ad> ad;

    // Empty until LoadBanner runs; a second call replaces the banner.
    std::shared_ptr<platform::BannerView> bannerView;
    // Replaced by a new request after each close, so a copy kept elsewhere would point to a used
    // ad.
    std::shared_ptr<platform::InterstitialAd> interstitial;
    std::shared_ptr<platform::RewardedAd> rewardedAd;
    std::string bannerID;
    std::string interID;
    std::string rewardID;
    // True between the earned-reward event and the close event of a rewarded ad.
    bool rew = false;
    std::string gameId;
    bool testMode = true;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // The show operations do not wait for loading. When nothing is ready, only AdReward and
    // AdVideo_Reward report it to the player.
    void AdInterstitial();
    void AdVideo();
    void Ad_OnlyVideo();
    void Ad_NoSkip_Video();
    void ShowAd();
    void AdReward();
    void AdVideo_Reward();
    void LoadBanner();
    // Delayed payout steps, queued by name; a direct call pays without any ad.
    void Reward1();
    void Reward2();

    // Display network events.
    void OnBannerLoaded();
    void OnInterClosed();
    void HandleUserEarnedReward(const platform::AdReward& reward);
    void HandleRewardedAdClosed();
    // Video network listener.
    void onVideoAdReady(const std::string& placement) override { OnVideoAdReady(placement); }
    void onVideoAdDidError(const std::string& message) override { OnVideoAdError(message); }
    void onVideoAdStarted(const std::string& placement) override { OnVideoAdStarted(placement); }
    void onVideoAdFinished(const std::string& placement, platform::ShowResult result) override {
        OnVideoAdFinished(placement, result);
    }
    // Readiness needs no handling here, because isReady is asked at the moment of showing.
    void OnVideoAdReady(const std::string&) {}
    void OnVideoAdStarted(const std::string&) {}
    void OnVideoAdError(const std::string&) {}
    void OnVideoAdFinished(const std::string& placement, platform::ShowResult result);

    static void describe(platform::TypeBuilder<Ad>& b);

  private:
    void RequestInterstitial();
    void RequestRewarded();
    // False both before the first request and while a request is still loading.
    bool interstitialLoaded() const { return interstitial && interstitial->isLoaded(); }
    // Set only by the instance that registered in start, so a rejected copy does not try to
    // unregister.
    bool listening_ = false;
};

// Inert, kept across loads like the facade; it only holds its fields.
class Ad_extra : public platform::Component {
  public:
    static platform::Ref<Ad_extra> ad;
    std::string inter_id;
    bool isLoaded = false;
    bool didClose = false;
    void awake() override;
    static void describe(platform::TypeBuilder<Ad_extra>& b);
};

class Load_banner : public platform::Component {
  public:
    void start() override;
    static void describe(platform::TypeBuilder<Load_banner>&) {}
};

// Exposes the interstitial as an action that does nothing while no Ad exists.
class LoadingAD : public platform::Component {
  public:
    void Ad_show();
    static void describe(platform::TypeBuilder<LoadingAD>& b);
};

}  // namespace game
