// The access point, the advertisement objects' shared state machine, listener delivery and the quit request.
#include "platform/services/services.h"

#include <algorithm>
#include <cctype>

#include "platform/core/project.h"
#include "platform/services/scripted_services.h"
#include "platform/services/service_queue.h"
#include "platform/services/services_internal.h"

namespace platform {

// ---------------------------------------------------------------- queue and log lines

void ServiceQueue::drain() {
    // Taking the whole queue in one swap leaves pending_ empty and lets the callbacks run with the
    // mutex released. A callback that posts takes the same mutex, so calling it under the lock
    // would deadlock. If A and B are queued and A posts C, this call runs A and B, and C stays in
    // pending_ for the next drain.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (auto& fn : batch) {
        // Callbacks bound with callbackOn are guarded per component; this catches the rest.
        try {
            fn();
        } catch (const std::exception& e) {
            logError("service callback failed: {}", e.what());
        } catch (...) {
            logError("service callback failed");
        }
    }
}

// Appends one pair to text_ and returns the line, so calls chain. A plain value goes in bare;
// others are quoted, so reason "no host" becomes ` reason="no host"`. An empty value counts as not
// plain and is written as `""`, which keeps it visible.
ServiceLine& ServiceLine::arg(const std::string& key, const std::string& value) {
    bool plain = !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '=' || c == '\\';
    });
    text_ += ' ' + key + '=';
    if (plain) {
        text_ += value;
        return *this;
    }
    text_ += '"';
    for (char c : value) {
        // Quotes and backslashes get a backslash so the end of the value stays unambiguous. A
        // newline becomes a space, so a value cannot split the log entry in two.
        if (c == '"' || c == '\\') text_ += '\\';
        text_ += c == '\n' ? ' ' : c;
    }
    text_ += '"';
    return *this;
}

ServiceLine& ServiceLine::arg(const std::string& key, double value) {
    return arg(key, fmt::format("{}", value));
}

void ServiceLine::write(LogLevel level) { engine().log().write(level, text_); }

std::string urlRefusal(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return "not a link";
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return "only http and https links open";
    if (colon + 3 >= url.size() || url[colon + 3] == '/') return "no host";
    // Read as unsigned, bytes from 0x80 up pass. As signed chars they would be negative, fall
    // below 0x21 and be refused.
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return "spaces or control characters";
    return {};
}

// ---------------------------------------------------------------- names

std::string configuredDefaultPlacement() {
    // The network's default placement is part of the game's registration there, so a setting.
    const auto& s = project().setting("services");
    // The object test comes first because the setting may be missing or of another type. A value
    // that is not a string falls through to the built-in name.
    if (s.is_object() && s.contains("videoDefaultPlacement") && s["videoDefaultPlacement"].is_string())
        return s["videoDefaultPlacement"].get<std::string>();
    return "video";
}

const char* displayAdKindName(DisplayAdKind kind) {
    switch (kind) {
        case DisplayAdKind::Banner:
            return "banner";
        case DisplayAdKind::Interstitial:
            return "interstitial";
        case DisplayAdKind::Rewarded:
            return "rewarded";
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can
    // still warn when a new kind is left out of the switch.
    return "?";
}

const char* adPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::TopLeft:
            return "top-left";
        case AdPosition::TopRight:
            return "top-right";
        case AdPosition::BottomLeft:
            return "bottom-left";
        case AdPosition::BottomRight:
            return "bottom-right";
        case AdPosition::Center:
            return "center";
    }
    return "?";
}

const char* showResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            return "failed";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Finished:
            return "finished";
    }
    return "?";
}

// ---------------------------------------------------------------- display advertisements

DisplayAd::DisplayAd(DisplayAdKind kind, std::string unitId, std::weak_ptr<DisplayAds> network,
                     std::shared_ptr<ServiceQueue> queue)
    : kind_(kind), unitId_(std::move(unitId)), network_(std::move(network)), queue_(std::move(queue)) {}

// Holds only a weak reference while queued, so a waiting callback does not keep the advertisement
// alive. The state is tested when the callback runs, so destroy() also silences events already
// queued. The locked pointer keeps the object alive during fn, even if the game drops its last
// reference there.
void DisplayAd::post(std::function<void(DisplayAd&)> fn) {
    std::weak_ptr<DisplayAd> self = weak_from_this();
    queue_->post([self, fn = std::move(fn)] {
        if (auto ad = self.lock(); ad && ad->state_ != State::Destroyed) fn(*ad);
    });
}

void DisplayAd::load() {
    if (state_ == State::Destroyed || state_ == State::Showing) return;
    // Set before the request because finishLoad ignores any advertisement that is not Loading; a
    // network that answers inside requestLoad would otherwise lose its answer. Loading again from
    // Loaded gives up the loaded state until the new answer.
    state_ = State::Loading;
    if (auto n = network()) n->requestLoad(*this);
}

bool DisplayAd::isLoaded() const {
    // The answer is fixed before the network hears of the question, so isLoadedAsked can observe
    // it but not alter it.
    bool loaded = state_ == State::Loaded;
    if (auto n = network()) n->isLoadedAsked(*this, loaded);
    return loaded;
}

void DisplayAd::destroy() {
    if (state_ == State::Destroyed) return;
    // The state changes before the network is told, so a nested destroy() returns at once and
    // destroyed() is reported once.
    state_ = State::Destroyed;
    if (auto n = network()) n->destroyed(*this);
}

// No state is checked here; present decides whether the advertisement may show. Showing is set
// only after it returns true, so a backend must not call finishShow or earnReward from inside
// present: both would be ignored.
void DisplayAd::showFullScreen() {
    auto n = network();
    if (n && n->present(*this)) state_ = State::Showing;
}

// Only the first answer to a load counts, since it moves the state out of Loading. Late answers,
// such as one after destroy(), are dropped.
void DisplayAd::finishLoad(bool filled, const std::string& reason) {
    if (state_ != State::Loading) return;
    state_ = filled ? State::Loaded : State::Failed;
    if (filled) {
        post([](DisplayAd& ad) {
            // The callback is copied before the call, so the game may replace or clear onAdLoaded
            // from within it without destroying the function that is running.
            if (auto cb = ad.onAdLoaded) cb();
        });
    } else {
        post([reason](DisplayAd& ad) {
            if (auto cb = ad.onAdFailedToLoad) cb(reason);
        });
    }
}

// Closed is not Loaded, so the advertisement needs another load() before isLoaded() is true again.
void DisplayAd::finishShow() {
    if (state_ != State::Showing) return;
    state_ = State::Closed;
    post([](DisplayAd& ad) { ad.closedEvent(); });
}

// Leaves the state at Showing. It must come before finishShow, after which it does nothing; the
// queue's order then delivers the reward ahead of the closed event.
void DisplayAd::earnReward(const AdReward& reward) {
    if (state_ != State::Showing) return;
    post([reward](DisplayAd& ad) { ad.rewardEvent(reward); });
}

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position,
                       std::weak_ptr<DisplayAds> network, std::shared_ptr<ServiceQueue> queue)
    : DisplayAd(DisplayAdKind::Banner, std::move(unitId), std::move(network), std::move(queue)),
      size_(size),
      position_(position) {}

void BannerView::show() {
    if (state_ == State::Destroyed) return;
    // Records a wish, independent of loading: a banner shown while still loading becomes visible
    // once its load is filled.
    visible_ = true;
    if (auto n = network()) n->bannerVisibility(*this, true);
}

void BannerView::hide() {
    if (state_ == State::Destroyed) return;
    visible_ = false;
    if (auto n = network()) n->bannerVisibility(*this, false);
}

InterstitialAd::InterstitialAd(std::string unitId, std::weak_ptr<DisplayAds> network,
                               std::shared_ptr<ServiceQueue> queue)
    : DisplayAd(DisplayAdKind::Interstitial, std::move(unitId), std::move(network), std::move(queue)) {}

void InterstitialAd::closedEvent() {
    if (auto cb = onAdClosed) cb();
}

RewardedAd::RewardedAd(std::string unitId, std::weak_ptr<DisplayAds> network,
                       std::shared_ptr<ServiceQueue> queue)
    : DisplayAd(DisplayAdKind::Rewarded, std::move(unitId), std::move(network), std::move(queue)) {}

void RewardedAd::closedEvent() {
    if (auto cb = onAdClosed) cb();
}

void RewardedAd::rewardEvent(const AdReward& reward) {
    if (auto cb = onUserEarnedReward) cb(reward);
}

std::shared_ptr<BannerView> DisplayAds::createBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) {
    auto ad = std::make_shared<BannerView>(unitId, size, position, weak_from_this(), queue_);
    // The network is told only once make_shared has finished, when the advertisement has an owner
    // and weak_from_this works. The DisplayAds must itself be held by a shared_ptr, or its
    // advertisements get an empty network reference.
    created(*ad);
    return ad;
}

std::shared_ptr<InterstitialAd> DisplayAds::createInterstitial(const std::string& unitId) {
    auto ad = std::make_shared<InterstitialAd>(unitId, weak_from_this(), queue_);
    created(*ad);
    return ad;
}

std::shared_ptr<RewardedAd> DisplayAds::createRewarded(const std::string& unitId) {
    auto ad = std::make_shared<RewardedAd>(unitId, weak_from_this(), queue_);
    created(*ad);
    return ad;
}

// ---------------------------------------------------------------- video listeners, games replies

VideoAds::VideoAds(std::shared_ptr<ServiceQueue> queue) : queue_(std::move(queue)) {
    // Read once here, so a later change of the setting does not reach this object.
    defaultPlacement_ = configuredDefaultPlacement();
}

void VideoAds::addListener(VideoAdListener& listener) {
    // The hook runs before the duplicate test, so adding the same listener twice reports twice but
    // stores one entry.
    listenersChanged(true);
    for (auto& e : *listeners_)
        if (e.listener == &listener) return;
    // isComponent is stored separately because an empty Ref alone could not tell a destroyed
    // component from a listener that never was one.
    auto* component = dynamic_cast<Component*>(&listener);
    listeners_->push_back({&listener, Ref<Component>(component), component != nullptr});
}

void VideoAds::removeListener(VideoAdListener& listener) {
    listenersChanged(false);
    std::erase_if(*listeners_, [&](const Entry& e) { return e.listener == &listener; });
}

void VideoAds::notify(std::function<void(VideoAdListener&)> fn, const char* what) {
    // Listeners are looked up when the callback runs, so one removed meanwhile hears nothing.
    std::weak_ptr<std::vector<Entry>> weak = listeners_;
    queue_->post([weak, fn = std::move(fn), what] {
        // The list dies with its VideoAds, so events still queued then are dropped.
        auto list = weak.lock();
        if (!list) return;
        // Iterates over a copy, since a listener may add or remove entries and so invalidate
        // iterators into the live list. One added during the round first hears the next event.
        std::vector<Entry> now = *list;
        for (auto& e : now) {
            if (std::find_if(list->begin(), list->end(),
                             [&](const Entry& x) { return x.listener == e.listener; }) == list->end())
                continue;  // removed by an earlier listener of this round
            if (!e.isComponent) {
                fn(*e.listener);
            } else if (Component* c = e.component.get()) {
                engine().guarded(*c, what, [&] { fn(*e.listener); });
            }
        }
    });
}

void VideoAds::notifyReady(const std::string& placement) {
    notify([placement](VideoAdListener& l) { l.onVideoAdReady(placement); }, "onVideoAdReady");
}
void VideoAds::notifyError(const std::string& message) {
    notify([message](VideoAdListener& l) { l.onVideoAdDidError(message); }, "onVideoAdDidError");
}
void VideoAds::notifyStarted(const std::string& placement) {
    notify([placement](VideoAdListener& l) { l.onVideoAdStarted(placement); }, "onVideoAdStarted");
}
void VideoAds::notifyFinished(const std::string& placement, ShowResult result) {
    notify([placement, result](VideoAdListener& l) { l.onVideoAdFinished(placement, result); },
           "onVideoAdFinished");
}

// An empty done means the caller wants no answer, so nothing is queued; calling an empty function
// would throw.
void GamesServices::reply(std::function<void(bool)> done, bool result) {
    if (!done) return;
    queue_->post([done = std::move(done), result] { done(result); });
}

namespace {
// Read when a Services is constructed; changing it does not switch one that already exists.
ServicesBackend g_defaultBackend = ServicesBackend::Desktop;
}  // namespace

// ---------------------------------------------------------------- the access point

Services::Services(Engine& engine) : engine_(engine), queue_(std::make_shared<ServiceQueue>()) {
    useBackend(g_defaultBackend);
}

Services::~Services() = default;

void Services::useBackend(ServicesBackend backend) {
    // Callbacks of the old backend's calls still arrive: they were asked for.
    scripted_ = nullptr;
    // Both pointers are cleared first because each factory receives only its own, and the other
    // would keep pointing into the replaced backend. Video listeners belong to the old VideoAds
    // and must be added again after a switch.
    screens_ = nullptr;
    backend_ = backend;
    impl_ = backend == ServicesBackend::Scripted ? makeScriptedBackend(queue_, scripted_)
                                                 : makeDesktopBackend(queue_, screens_);
}

// These references belong to the current backend, so fetch them again after useBackend instead of
// keeping them.
DisplayAds& Services::display() { return *impl_->display; }
VideoAds& Services::video() { return *impl_->video; }
GamesServices& Services::games() { return *impl_->games; }
LocalNotifications& Services::notifications() { return *impl_->notifications; }

bool Services::openUrl(const std::string& url) {
    std::string why = urlRefusal(url);
    if (!why.empty()) {
        ServiceLine("url.refused").arg("url", url).arg("reason", why).write(LogLevel::Warning);
        return false;
    }
    impl_->openUrl(url);
    return true;
}

void Services::quit() { impl_->quit(); }

void Services::drain() { queue_->drain(); }

void Services::sampleInput() {
    // Delivery comes before the tick, so whatever the tick posts waits for the next frame or an
    // explicit drain().
    queue_->drain();
    impl_->tick(engine_.time().unscaledTime);
}

Services& services() { return engine().requireSystem<Services>(); }

void setDefaultServicesBackend(ServicesBackend backend) { g_defaultBackend = backend; }

ServicesBackend defaultServicesBackend() { return g_defaultBackend; }

bool selectServicesBackend(const std::string& name, std::string& error) {
    ServicesBackend backend;
    if (name == "scripted") {
        backend = ServicesBackend::Scripted;
    } else if (name == "desktop") {
        backend = ServicesBackend::Desktop;
    } else {
        error = "unknown services backend \"" + name + "\" (scripted or desktop)";
        return false;
    }
    // Before the engine exists this is the command line's choice; after, the running engine switches.
    if (!Engine::exists()) {
        g_defaultBackend = backend;
    } else if (Services& s = services(); s.backend() != backend) {
        s.useBackend(backend);
    }
    return true;
}

bool applyServiceCommand(const std::string& line, std::string& error) {
    // The engine test must come first, because services() needs a running engine. With the desktop
    // backend scripted() is null, which gives the same error.
    ScriptedServices* s = Engine::exists() ? services().scripted() : nullptr;
    if (!s) {
        error = "the scripted services are not in use (start them with `services scripted`)";
        return false;
    }
    return s->apply(line, error);
}

}  // namespace platform
