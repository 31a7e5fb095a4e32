// SDK-shaped platform services: a display and a video ad network, games services, local notifications,
// opening links and quitting. Every callback runs on the game thread, at the start of a frame (the input
// seam).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/core/engine.h"

namespace platform {

class ServiceQueue;
class ScriptedServices;
class DesktopScreens;

// Wraps a member function of a component as a service callback: it runs through the engine's fault guard and
// is dropped when the component has been destroyed before the callback arrives.
template <class T, class... Args>
std::function<void(Args...)> callbackOn(T& component, void (T::*method)(Args...)) {
    Ref<T> ref(component);
    return [ref, method](Args... args) {
        if (T* c = ref.get()) engine().guarded(*c, "service callback", [&] { (c->*method)(args...); });
    };
}

// ---------------------------------------------------------------- display ad network

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
struct AdSize {
    int width = 320;
    int height = 50;
};
struct AdReward {
    std::string type = "coins";
    double amount = 1;
};
enum class DisplayAdKind { Banner, Interstitial, Rewarded };
const char* displayAdKindName(DisplayAdKind kind);  // "banner", "interstitial", "rewarded"
const char* adPositionName(AdPosition position);    // "top", "bottom", ...

class DisplayAds;

// One advertisement of the display network, by ad unit id. Made by DisplayAds::create...; the game holds it.
class DisplayAd : public std::enable_shared_from_this<DisplayAd> {
  public:
    enum class State { Idle, Loading, Loaded, Failed, Showing, Closed, Destroyed };
    virtual ~DisplayAd() = default;
    DisplayAd(const DisplayAd&) = delete;
    DisplayAd& operator=(const DisplayAd&) = delete;

    DisplayAdKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    State state() const { return state_; }
    // Asks the network for an advertisement; onAdLoaded or onAdFailedToLoad follows in a later frame.
    void load();
    bool isLoaded() const;
    bool isShowing() const { return state_ == State::Showing; }
    void destroy();

    std::function<void()> onAdLoaded;
    std::function<void(const std::string& reason)> onAdFailedToLoad;

    // --- for backends: outcomes change the state now and reach the game on the next frame
    void finishLoad(bool filled, const std::string& reason = "no fill");
    void finishShow();  // the full-screen advertisement was closed
    void earnReward(const AdReward& reward);

  protected:
    DisplayAd(DisplayAdKind kind, std::string unitId, std::weak_ptr<DisplayAds> network,
              std::shared_ptr<ServiceQueue> queue);
    // Queues `fn` for the game thread; dropped if this advertisement is gone by then.
    void post(std::function<void(DisplayAd&)> fn);
    std::shared_ptr<DisplayAds> network() const { return network_.lock(); }
    // Shared by the full-screen kinds.
    void showFullScreen();
    virtual void closedEvent() {}
    virtual void rewardEvent(const AdReward&) {}

    State state_ = State::Idle;

  private:
    DisplayAdKind kind_;
    std::string unitId_;
    std::weak_ptr<DisplayAds> network_;
    std::shared_ptr<ServiceQueue> queue_;
};

class BannerView : public DisplayAd {
  public:
    BannerView(std::string unitId, AdSize size, AdPosition position, std::weak_ptr<DisplayAds> network,
               std::shared_ptr<ServiceQueue> queue);
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    // A loaded banner is shown until hidden.
    bool isVisible() const { return visible_ && isLoaded(); }
    void show();
    void hide();

  private:
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;
};

class InterstitialAd : public DisplayAd {
  public:
    InterstitialAd(std::string unitId, std::weak_ptr<DisplayAds> network,
                   std::shared_ptr<ServiceQueue> queue);
    // Shows a loaded advertisement full screen; onAdClosed follows when the viewer closes it.
    void show() { showFullScreen(); }
    std::function<void()> onAdClosed;

  private:
    void closedEvent() override;
};

class RewardedAd : public DisplayAd {
  public:
    RewardedAd(std::string unitId, std::weak_ptr<DisplayAds> network, std::shared_ptr<ServiceQueue> queue);
    void show() { showFullScreen(); }
    // Earned (at most once per showing) before the advertisement closes; a viewer who closes early earns
    // nothing.
    std::function<void(const AdReward& reward)> onUserEarnedReward;
    std::function<void()> onAdClosed;

  private:
    void closedEvent() override;
    void rewardEvent(const AdReward& reward) override;
};

class DisplayAds : public std::enable_shared_from_this<DisplayAds> {
  public:
    explicit DisplayAds(std::shared_ptr<ServiceQueue> queue) : queue_(std::move(queue)) {}
    virtual ~DisplayAds() = default;
    // `done` runs on the game thread once the network is ready.
    virtual void initialize(std::function<void()> done = {}) = 0;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId);
    std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId);

    // --- backend seam, called by the advertisements
    virtual void created(DisplayAd& ad) = 0;
    virtual void requestLoad(DisplayAd& ad) = 0;
    virtual void isLoadedAsked(const DisplayAd& ad, bool result) = 0;
    // Shows the advertisement full screen if it is loaded and nothing else is showing; false refuses.
    virtual bool present(DisplayAd& ad) = 0;
    virtual void bannerVisibility(BannerView& banner, bool visible) = 0;
    virtual void destroyed(DisplayAd& ad) = 0;

  protected:
    std::shared_ptr<ServiceQueue> queue_;
};

// ---------------------------------------------------------------- video ad network

enum class ShowResult { Failed, Skipped, Finished };
const char* showResultName(ShowResult result);  // "failed", "skipped", "finished"

class VideoAdListener {
  public:
    virtual ~VideoAdListener() = default;
    virtual void onVideoAdReady(const std::string& /*placement*/) {}
    virtual void onVideoAdDidError(const std::string& /*message*/) {}
    virtual void onVideoAdStarted(const std::string& /*placement*/) {}
    virtual void onVideoAdFinished(const std::string& /*placement*/, ShowResult /*result*/) {}
};

class VideoAds {
  public:
    explicit VideoAds(std::shared_ptr<ServiceQueue> queue);
    virtual ~VideoAds() = default;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    bool isInitialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    // An empty placement is the network's default one.
    virtual bool isReady(const std::string& placement = {}) = 0;
    // Started and finished reach the listeners; a placement that is not ready errors and finishes as Failed.
    virtual void show(const std::string& placement = {}) = 0;
    // A listener that is a component is dropped once destroyed; any other must remove itself before it dies.
    void addListener(VideoAdListener& listener);
    void removeListener(VideoAdListener& listener);
    const std::string& defaultPlacement() const { return defaultPlacement_; }
    std::string resolve(const std::string& placement) const {
        return placement.empty() || placement == "default" ? defaultPlacement_ : placement;
    }

  protected:
    // A listener was added or removed (the scripted backend logs it).
    virtual void listenersChanged(bool /*added*/) {}
    void notifyReady(const std::string& placement);
    void notifyError(const std::string& message);
    void notifyStarted(const std::string& placement);
    void notifyFinished(const std::string& placement, ShowResult result);
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;

  private:
    struct Entry {
        VideoAdListener* listener;
        Ref<Component> component;  // set when the listener is a component
        bool isComponent;
    };
    void notify(std::function<void(VideoAdListener&)> fn, const char* what);
    std::shared_ptr<ServiceQueue> queue_;
    std::shared_ptr<std::vector<Entry>> listeners_ = std::make_shared<std::vector<Entry>>();
    std::string defaultPlacement_;
};

// ---------------------------------------------------------------- games services

class GamesServices {
  public:
    explicit GamesServices(std::shared_ptr<ServiceQueue> queue) : queue_(std::move(queue)) {}
    virtual ~GamesServices() = default;
    // Makes this platform the default social platform.
    virtual void activate() = 0;
    virtual void authenticate(std::function<void(bool success)> done) = 0;
    virtual bool isAuthenticated() const = 0;
    virtual void reportProgress(const std::string& achievementId, double percent,
                                std::function<void(bool success)> done) = 0;
    virtual void reportScore(const std::string& leaderboardId, int64_t score,
                             std::function<void(bool success)> done) = 0;
    virtual void showAchievementsUI() = 0;
    virtual void showLeaderboardUI() = 0;

  protected:
    // Runs `done(result)` on the game thread.
    void reply(std::function<void(bool)> done, bool result);
    std::shared_ptr<ServiceQueue> queue_;
};

// ---------------------------------------------------------------- local notifications

enum class Importance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannel {
    std::string id, name, description;
    Importance importance = Importance::Default;
    bool canBypassDnd = false;
    bool canShowBadge = true;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<int64_t> vibrationPattern;  // milliseconds off, on, off, ...
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Public;
};

struct Notification {
    std::string title, text;
    std::string smallIcon, largeIcon;   // icon resource names
    LocalDateTime fireTime;             // the device's local time
    int64_t repeatIntervalSeconds = 0;  // 0: fires once
};

class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    // Registering an id again updates that channel.
    virtual void registerChannel(const NotificationChannel& channel) = 0;
    // Every notification of the application, scheduled or shown.
    virtual void cancelAll() = 0;
    // Schedules `n` on a registered channel; returns its id, or -1 when refused.
    virtual int send(const Notification& n, const std::string& channelId) = 0;
};

// ---------------------------------------------------------------- the access point

enum class ServicesBackend { Desktop, Scripted };

// The backends behind every service; one per engine, made on first use. Its input seam delivers the callbacks
// queued since the last frame, in the order they were queued, and lets the desktop backends run their clocks.
class Services : public EngineSystem {
  public:
    explicit Services(Engine& engine);
    ~Services() override;

    DisplayAds& display();
    VideoAds& video();
    GamesServices& games();
    LocalNotifications& notifications();
    // http and https links only, handed to the desktop's opener without a shell; others are refused with a
    // log line. False when refused.
    bool openUrl(const std::string& url);
    // Asks the application to quit (the engine's quit request, which the loop honours after the frame).
    void quit();

    ServicesBackend backend() const { return backend_; }
    // Replaces every backend; advertisements made before keep talking to the backend that made them.
    void useBackend(ServicesBackend backend);
    // Null unless the scripted backend is in use.
    ScriptedServices* scripted() { return scripted_; }
    // What the desktop backend shows (house advertisements, games screens); null unless it is in use.
    DesktopScreens* desktopScreens() { return screens_; }

    // Delivers queued callbacks now (tests may call it; the frame does).
    void drain();
    void sampleInput() override;

    struct Backend;

  private:
    Engine& engine_;
    std::shared_ptr<ServiceQueue> queue_;
    std::unique_ptr<Backend> impl_;
    ServicesBackend backend_ = ServicesBackend::Desktop;
    ScriptedServices* scripted_ = nullptr;
    DesktopScreens* screens_ = nullptr;
};

// The services of the running engine.
Services& services();

// The backend new engines start with (the command line's --services, a test fixture).
void setDefaultServicesBackend(ServicesBackend backend);
ServicesBackend defaultServicesBackend();
// "scripted" or "desktop": --services NAME before the engine exists, the script command `services NAME` after
// (the running engine switches).
bool selectServicesBackend(const std::string& name, std::string& error);
// One scripted setting, the text after `service ` in a script: "video.rewardedVideo ready true",
// "display.rewarded loaded true", "display.rewarded earn", "display.rewarded close", "video.result skipped",
// "games.signin false". False with `error` set when the line is not understood or cannot apply now.
bool applyServiceCommand(const std::string& line, std::string& error);

}  // namespace platform
