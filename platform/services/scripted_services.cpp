// The scripted backends: deterministic networks whose outcomes a test or a script sets, each call logged.
#include "platform/services/scripted_services.h"

#include <sstream>

#include "platform/services/service_queue.h"
#include "platform/services/services_internal.h"

namespace platform {

namespace {

// Forms the start of a log name; callers append the action, such as ".load" or ".show".
std::string kindName(const DisplayAd& ad) { return std::string("display.") + displayAdKindName(ad.kind()); }

// Display network without ads of its own: it logs calls and keeps the advertisements and the
// showing one in ScriptedServices, where setFill, earnReward and close find them. It holds a plain
// reference, so the controls must outlive it.
class ScriptedDisplay : public DisplayAds {
  public:
    ScriptedDisplay(std::shared_ptr<ServiceQueue> queue, ScriptedServices& s)
        : DisplayAds(std::move(queue)), s_(s) {}

    // The callback is handed to the queue and not called from here; an empty one is not posted.
    void initialize(std::function<void()> done) override {
        ServiceLine("display.init").write();
        if (done) queue_->post(std::move(done));
    }
    // Registers the new advertisement with the controls so that a later setFill can reach it. Size
    // and position are logged for banners alone.
    void created(DisplayAd& ad) override {
        ServiceLine line(kindName(ad) + ".create");
        line.arg("unit", ad.unitId());
        if (auto* b = dynamic_cast<BannerView*>(&ad))
            line.arg("size", fmt::format("{}x{}", b->size().width, b->size().height))
                .arg("position", adPositionName(b->position()));
        line.write();
        // The list holds weak pointers and so keeps no advertisement alive; dropping the dead ones
        // at each creation stops it from growing with every advertisement the game has thrown
        // away.
        std::erase_if(s_.ads, [](auto& w) { return w.expired(); });
        s_.ads.push_back(ad.weak_from_this());
    }
    // With a fill already chosen, the load is answered at once, as success for Filled and failure
    // for Empty. While it is Waiting nothing is answered, and the advertisement stays loading
    // until setFill finishes it.
    void requestLoad(DisplayAd& ad) override {
        ServiceLine(kindName(ad) + ".load").arg("unit", ad.unitId()).write();
        auto fill = s_.fill(ad.kind());
        if (fill != ScriptedServices::Fill::Waiting) ad.finishLoad(fill == ScriptedServices::Fill::Filled);
    }
    void isLoadedAsked(const DisplayAd& ad, bool result) override {
        ServiceLine(kindName(ad) + ".isLoaded").arg("unit", ad.unitId()).arg("result", result).write();
    }
    // Returns false, with the reason on the same log line, when the advertisement is not loaded or
    // another is still showing. On success it becomes s_.showing, the one that earnReward and
    // close act on.
    bool present(DisplayAd& ad) override {
        ServiceLine line(kindName(ad) + ".show");
        line.arg("unit", ad.unitId());
        const char* error = nullptr;
        if (ad.state() != DisplayAd::State::Loaded)
            error = "not-loaded";
        else if (auto other = s_.showing.lock(); other && other->isShowing())
            error = "another-showing";
        if (error) line.arg("error", error);
        line.write();
        if (error) return false;
        s_.showing = ad.weak_from_this();
        return true;
    }
    void bannerVisibility(BannerView& banner, bool visible) override {
        ServiceLine(kindName(banner) + (visible ? ".show" : ".hide")).arg("unit", banner.unitId()).write();
    }
    void destroyed(DisplayAd& ad) override {
        ServiceLine(kindName(ad) + ".destroy").arg("unit", ad.unitId()).write();
    }

  private:
    ScriptedServices& s_;
};

// Video network in which a show has no duration: start and finish are notified from the same call,
// with the result the script has set.
class ScriptedVideo : public VideoAds {
  public:
    ScriptedVideo(std::shared_ptr<ServiceQueue> queue, ScriptedServices& s)
        : VideoAds(std::move(queue)), s_(s) {
        // Called by setVideoReady when a placement turns ready. Before initialize it stays silent,
        // and initialize announces those placements instead.
        s_.becameReady = [this](const std::string& placement) {
            if (initialized_) notifyReady(placement);
        };
    }
    // The hook captures this and lives in the controls, which outlive this object, so it has to be
    // removed here or a later setVideoReady would call into a dead object.
    ~ScriptedVideo() override { s_.becameReady = nullptr; }

    void initialize(const std::string& gameId, bool testMode) override {
        ServiceLine("video.init").arg("game", gameId).arg("test", testMode).write();
        gameId_ = gameId;
        testMode_ = testMode;
        initialized_ = true;
        // Placements the script made ready before the game initialised the network are announced
        // now, since the hook passed over them.
        for (auto& [placement, ready] : s_.ready)
            if (ready) notifyReady(placement);
    }
    // The placement is resolved first, so the log and the lookup use the same name. Before
    // initialize the answer is false, whatever the script has set.
    bool isReady(const std::string& placement) override {
        std::string p = resolve(placement);
        bool ready = initialized_ && s_.videoReady(p);
        ServiceLine("video.isReady").arg("placement", p).arg("result", ready).write();
        return ready;
    }
    void show(const std::string& placement) override {
        std::string p = resolve(placement);
        ServiceLine line("video.show");
        line.arg("placement", p);
        // A refused show sends an error and then a finish with Failed, without a start, so a
        // caller waiting for the finish still gets one.
        if (!initialized_ || !s_.videoReady(p)) {
            line.arg("error", initialized_ ? "not-ready" : "not-initialized").write();
            notifyError(initialized_ ? "placement " + p + " is not ready"
                                     : "the video network is not initialised");
            notifyFinished(p, ShowResult::Failed);
            return;
        }
        // The finish is sent for a skipped or failed result too. Showing does not use up
        // readiness: the placement stays ready until the script changes it.
        line.arg("result", showResultName(s_.videoResult())).write();
        notifyStarted(p);
        notifyFinished(p, s_.videoResult());
    }

  private:
    void listenersChanged(bool added) override {
        ServiceLine(added ? "video.addListener" : "video.removeListener").write();
    }
    ScriptedServices& s_;
};

class ScriptedGames : public GamesServices {
  public:
    ScriptedGames(std::shared_ptr<ServiceQueue> queue, ScriptedServices& s)
        : GamesServices(std::move(queue)), s_(s) {}
    void activate() override { ServiceLine("games.activate").write(); }
    // The outcome is stored before the reply is made, so isAuthenticated already agrees with what
    // the callback is told.
    void authenticate(std::function<void(bool)> done) override {
        ServiceLine("games.authenticate").arg("result", s_.signIn()).write();
        authenticated_ = s_.signIn();
        reply(std::move(done), authenticated_);
    }
    // Checks the script's switch as well as the stored result: turning sign-in off signs the
    // player out at once, and turning it back on restores an earlier successful sign-in.
    bool isAuthenticated() const override { return authenticated_ && s_.signIn(); }
    // The result comes from the script's switches for progress and sign-in, not from whether
    // authenticate was called. reportScore works the same way with its own switch.
    void reportProgress(const std::string& id, double percent, std::function<void(bool)> done) override {
        ServiceLine("games.progress")
            .arg("id", id)
            .arg("percent", percent)
            .arg("result", s_.progressReports())
            .write();
        reply(std::move(done), s_.progressReports());
    }
    void reportScore(const std::string& board, int64_t score, std::function<void(bool)> done) override {
        ServiceLine("games.score")
            .arg("board", board)
            .arg("score", score)
            .arg("result", s_.scoreReports())
            .write();
        reply(std::move(done), s_.scoreReports());
    }
    void showAchievementsUI() override { ServiceLine("games.showAchievements").write(); }
    void showLeaderboardUI() override { ServiceLine("games.showLeaderboard").write(); }

  private:
    ScriptedServices& s_;
    bool authenticated_ = false;
};

// Records channels and notifications in the controls for tests to inspect; nothing here fires a
// notification when its time comes.
class ScriptedNotifications : public LocalNotifications {
  public:
    explicit ScriptedNotifications(ScriptedServices& s) : s_(s) {}
    void registerChannel(const NotificationChannel& c) override {
        // Builds one log value with commas between the numbers: a pattern of 0 and 250 gives
        // [0,250], an empty one gives [].
        std::string pattern = "[";
        for (size_t i = 0; i < c.vibrationPattern.size(); ++i)
            pattern += (i ? "," : "") + std::to_string(c.vibrationPattern[i]);
        pattern += "]";
        ServiceLine("notify.channel")
            .arg("id", c.id)
            .arg("name", c.name)
            .arg("description", c.description)
            .arg("importance", static_cast<int>(c.importance))
            .arg("bypassDnd", c.canBypassDnd)
            .arg("badge", c.canShowBadge)
            .arg("lights", c.enableLights)
            .arg("vibration", c.enableVibration)
            .arg("pattern", pattern)
            .arg("lockscreen", static_cast<int>(c.lockScreenVisibility))
            .write();
        // Registering an id again replaces the channel. send looks in this map, so a channel must
        // be registered before it is used.
        s_.channels[c.id] = c;
    }
    // Channels stay registered, so the game can send again without registering them anew.
    void cancelAll() override {
        ServiceLine("notify.cancelAll").write();
        s_.scheduled.clear();
    }
    int send(const Notification& n, const std::string& channel) override {
        // Scripts match the leading channel, fire and repeat, so those come first.
        ServiceLine line("notify.send");
        line.arg("channel", channel)
            .arg("fire", n.fireTime.iso())
            .arg("repeat", n.repeatIntervalSeconds)
            .arg("title", n.title)
            .arg("text", n.text)
            .arg("small", n.smallIcon)
            .arg("large", n.largeIcon);
        // An unregistered channel makes the call a logged warning that returns -1; nothing is
        // scheduled and no id is used up. Real ids start at 1, so the two cannot be confused.
        if (!s_.channels.count(channel)) {
            line.arg("error", "unknown-channel").write(LogLevel::Warning);
            return -1;
        }
        line.write();
        s_.scheduled.emplace_back(channel, n);
        return nextId_++;
    }

  private:
    ScriptedServices& s_;
    int nextId_ = 1;
};

struct ScriptedBackend : Services::Backend {
    ScriptedServices control;
    // The networks refer to the controls: they go first.
    ~ScriptedBackend() override {
        // C++ destroys this struct's own members before those of its base. Without these resets
        // the networks, held by the base, would be destroyed after control, and the video
        // network's destructor would write to a dead object.
        display.reset();
        video.reset();
        games.reset();
        notifications.reset();
    }
    void openUrl(const std::string& url) override { ServiceLine("url.open").arg("url", url).write(); }
    // Recorded, not honoured: a script goes on after the game asked to quit, to check what it did.
    void quit() override { ServiceLine("app.quit").write(); }
};

// Matches exact lower-case words. Any other word, including an empty one, returns false and leaves
// out untouched.
bool parseBool(const std::string& word, bool& out) {
    if (word == "true" || word == "1" || word == "on")
        out = true;
    else if (word == "false" || word == "0" || word == "off")
        out = false;
    else
        return false;
    return true;
}

}  // namespace

// Hands back two things: the backend, which the caller owns, and a pointer to the controls inside
// it, valid only as long as that backend lives.
std::unique_ptr<Services::Backend> makeScriptedBackend(std::shared_ptr<ServiceQueue> queue,
                                                       ScriptedServices*& control) {
    auto b = std::make_unique<ScriptedBackend>();
    b->display = std::make_shared<ScriptedDisplay>(queue, b->control);
    b->video = std::make_unique<ScriptedVideo>(queue, b->control);
    b->games = std::make_unique<ScriptedGames>(queue, b->control);
    b->notifications = std::make_unique<ScriptedNotifications>(b->control);
    control = &b->control;
    return b;
}

// ---------------------------------------------------------------- controls

void ScriptedServices::setFill(DisplayAdKind kind, bool filled) {
    // The enum value is the index into an array of three, so a new display kind needs a larger
    // array. The setting is stored for requestLoad to use on later loads.
    fill_[static_cast<int>(kind)] = filled ? Fill::Filled : Fill::Empty;
    auto waiting = ads;  // a load callback cannot run before the next frame, but copy anyway
    // Only live advertisements of this kind that are still loading are answered, so one that
    // already has its answer does not get a second.
    for (auto& w : waiting)
        if (auto ad = w.lock(); ad && ad->kind() == kind && ad->state() == DisplayAd::State::Loading)
            ad->finishLoad(filled);
}

// Needs a rewarded advertisement on show; otherwise it fills in error and returns false. Earning
// does not close it: the script closes it separately.
bool ScriptedServices::earnReward(std::string& error) {
    auto ad = showing.lock();
    if (!ad || !ad->isShowing() || ad->kind() != DisplayAdKind::Rewarded) {
        error = "no rewarded advertisement is showing";
        return false;
    }
    ad->earnReward(AdReward{});
    return true;
}

// The kind must match the one showing, so a script that closes the wrong kind gets an error. The
// local shared pointer keeps the advertisement alive while finishShow runs.
bool ScriptedServices::close(DisplayAdKind kind, std::string& error) {
    auto ad = showing.lock();
    if (!ad || !ad->isShowing() || ad->kind() != kind) {
        error = std::string("no ") + displayAdKindName(kind) + " advertisement is showing";
        return false;
    }
    ad->finishShow();
    showing.reset();
    return true;
}

// The old value is read before the write because only a change from not ready to ready is
// announced. Setting true twice notifies once, and setting false notifies nobody.
void ScriptedServices::setVideoReady(const std::string& placement, bool isReady) {
    bool was = videoReady(placement);
    ready[placement] = isReady;
    if (isReady && !was && becameReady) becameReady(placement);
}

// A placement the script has not mentioned counts as not ready, and asking about it adds no entry
// to the map.
bool ScriptedServices::videoReady(const std::string& placement) const {
    auto it = ready.find(placement);
    return it != ready.end() && it->second;
}

// Reads up to three words, so "display.rewarded loaded true" gives the target, the verb and the
// value. Missing words stay empty, and a fourth one is caught in extra. On failure it returns
// false with error set.
bool ScriptedServices::apply(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::string target, verb, value, extra;
    in >> target >> verb >> value >> extra;
    // Returns false so that callers can write return fail(...). why may be error itself, as in
    // fail(error): the new text is complete before it is assigned.
    auto fail = [&](const std::string& why) {
        error = "service " + line + ": " + why;
        return false;
    };
    if (!extra.empty()) return fail("too many words");
    // Splits at the first dot, so any further dots belong to the name: "video.a.b" is network
    // video, name a.b.
    auto dot = target.find('.');
    if (dot == std::string::npos) return fail("expected NETWORK.NAME (display, video or games)");
    std::string network = target.substr(0, dot), name = target.substr(dot + 1);
    bool flag = false;

    if (network == "display") {
        DisplayAdKind kind;
        if (name == "banner")
            kind = DisplayAdKind::Banner;
        else if (name == "interstitial")
            kind = DisplayAdKind::Interstitial;
        else if (name == "rewarded")
            kind = DisplayAdKind::Rewarded;
        else
            return fail("unknown display advertisement \"" + name + "\" (banner, interstitial or rewarded)");
        if (verb == "loaded") {
            if (!parseBool(value, flag)) return fail("expected true or false after loaded");
            setFill(kind, flag);
            return true;
        }
        if (!value.empty()) return fail("too many words");
        // On success the || stops at true; on failure, fail puts the script line in front of the
        // message already in error. A verb that does not suit the kind, such as close for a
        // banner, falls to the last message.
        if (verb == "earn" && kind == DisplayAdKind::Rewarded) return earnReward(error) || fail(error);
        if (verb == "close" && kind != DisplayAdKind::Banner) return close(kind, error) || fail(error);
        return fail("expected loaded true|false" +
                    std::string(kind == DisplayAdKind::Rewarded       ? ", earn or close"
                                : kind == DisplayAdKind::Interstitial ? " or close"
                                                                      : ""));
    }
    if (network == "video") {
        // Here the verb holds the outcome, as in "video.result skipped". The name is tested before
        // placements, so "video.result" means this setting and not a placement.
        if (name == "result") {
            if (!value.empty()) return fail("too many words");
            if (verb == "failed")
                setVideoResult(ShowResult::Failed);
            else if (verb == "skipped")
                setVideoResult(ShowResult::Skipped);
            else if (verb == "finished")
                setVideoResult(ShowResult::Finished);
            else
                return fail("expected failed, skipped or finished");
            return true;
        }
        // parseBool fills flag as part of the condition, so past this point flag holds the parsed
        // value.
        if (verb != "ready" || !parseBool(value, flag))
            return fail("expected video.PLACEMENT ready true|false");
        // The word default is translated here because setVideoReady stores the name just as it is
        // given.
        std::string placement = name == "default" ? configuredDefaultPlacement() : name;
        setVideoReady(placement, flag);
        return true;
    }
    if (network == "games") {
        // These settings take their true or false as the verb, as in "games.signin off", so a
        // value would be one word too many. The name report sets progress and score together.
        if (!value.empty()) return fail("too many words");
        if (!parseBool(verb, flag)) return fail("expected true or false");
        if (name == "signin")
            setSignIn(flag);
        else if (name == "progress")
            setProgressReports(flag);
        else if (name == "score")
            setScoreReports(flag);
        else if (name == "report")
            setProgressReports(flag), setScoreReports(flag);
        else
            return fail("unknown games setting \"" + name + "\" (signin, progress, score or report)");
        return true;
    }
    return fail("unknown network \"" + network + "\" (display, video or games)");
}

}  // namespace platform
