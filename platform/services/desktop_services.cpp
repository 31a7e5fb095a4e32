// The desktop backends: house advertisements, games services kept in SQLite, notifications kept in the data
// directory and shown through the desktop's notification service, links handed to the desktop's opener.
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/core/project.h"
#include "platform/services/desktop_files.h"
#include "platform/services/desktop_screens.h"
#include "platform/services/desktop_view.h"
#include "platform/services/notification_schedule.h"
#include "platform/services/service_queue.h"
#include "platform/services/services_internal.h"
#include "platform/storage/data_directory.h"
#include "platform/storage/database.h"

namespace platform {

// ---------------------------------------------------------------- screens

float DesktopScreens::secondsLeft() const {
    if (panel_.kind == Kind::None) return 0;
    double t = shown(), until = 0;
    // The first goal not yet reached is counted down. A video with closableAfter 2 and length 6
    // shows 1 after one second (to the close button) and 3 after three seconds (to the end).
    if (panel_.rewardAfter >= 0 && !rewarded_)
        until = panel_.rewardAfter;
    else if (!canClose())
        until = panel_.closableAfter;
    else if (panel_.length > 0)
        until = panel_.length;
    return static_cast<float>(std::max(0.0, until - t));
}

// Skips banners whose owner has let them go, since the list holds weak pointers. Every banner gets
// the same house text.
std::vector<DesktopScreens::Banner> DesktopScreens::banners() const {
    std::vector<Banner> out;
    for (auto& w : banners_)
        if (auto ad = w.lock())
            if (auto* b = dynamic_cast<BannerView*>(ad.get()); b && b->isVisible())
                out.push_back({b->unitId(), b->size(), b->position(), bannerText_});
    return out;
}

// Remembers a banner the first time it is reported and drops expired ones on the way. The revision
// moves for a known banner too, because its visibility or load state may be what changed. The
// banner must be owned by a shared_ptr for weak_from_this to give a usable pointer.
void DesktopScreens::bannerChanged(DisplayAd& banner) {
    std::erase_if(banners_, [](auto& w) { return w.expired(); });
    bool known = false;
    for (auto& w : banners_) known = known || w.lock().get() == &banner;
    if (!known) banners_.push_back(banner.weak_from_this());
    ++revision_;
}

// One panel at a time: while another is showing, the new one is dropped, none of its callbacks
// run, and the caller has to report the refusal.
bool DesktopScreens::open(Panel panel) {
    if (panel_.kind != Kind::None) return false;
    // The opening time comes from the engine's clock, as now_ may still hold the time of the last
    // tick. Without an engine that last time has to do.
    now_ = Engine::exists() ? engine().time().unscaledTime : now_;
    panel_ = std::move(panel);
    openedAt_ = now_;
    rewarded_ = false;
    ++revision_;
    return true;
}

// Advances the clock that secondsLeft, canClose and close measure by, and pays out the reward once
// its time is reached.
void DesktopScreens::tick(double unscaledTime) {
    now_ = unscaledTime;
    if (panel_.kind != Kind::None && panel_.rewardAfter >= 0 && !rewarded_ && shown() >= panel_.rewardAfter) {
        // Set before the callback runs, so the reward is given once per panel even if the callback
        // leads back here.
        rewarded_ = true;
        ++revision_;
        // Calls a copy: the callback may close the panel, which would otherwise destroy the
        // function while it is running.
        if (auto cb = panel_.onReward) cb();
    }
}

void DesktopScreens::close() {
    if (!canClose()) return;
    // The panel is taken out before onClose runs, so the callback finds the screen free and can
    // open the next panel.
    Panel done = std::move(panel_);
    // Computed by hand because shown() returns 0 once panel_ has been cleared.
    double t = now_ - openedAt_;
    panel_ = Panel{};
    ++revision_;
    if (done.onClose) done.onClose(t);
}

namespace {

// ---------------------------------------------------------------- settings

const nlohmann::json& desktopSettings() {
    // Static, so the returned reference stays valid. Callers can use contains() on the result
    // without checking whether the project has such a section.
    static const nlohmann::json none = nlohmann::json::object();
    const auto& s = project().setting("services");
    if (s.is_object() && s.contains("desktop") && s["desktop"].is_object()) return s["desktop"];
    return none;
}

// T follows the fallback: 5.0 reads a double, while a string has to be named explicitly. A missing
// key gives the fallback silently, a value of the wrong type gives it with a warning.
template <class T>
T desktopSetting(const char* key, T fallback) {
    const auto& d = desktopSettings();
    try {
        return d.contains(key) ? d[key].get<T>() : fallback;
    } catch (const std::exception&) {
        logWarning("project setting services.desktop.{} is not a {}; using the default", key,
                   std::is_same_v<T, std::string> ? "string" : "number");
        return fallback;
    }
}

// Whether the house has an advertisement of this kind or placement; it always has, unless the project says
// not.
bool desktopFill(const std::string& name) {
    // The name is a display kind or a video placement. Anything but an explicit boolean false
    // counts as filled, including a value of another type.
    const auto& d = desktopSettings();
    if (!d.contains("fill") || !d["fill"].is_object() || !d["fill"].contains(name)) return true;
    return d["fill"][name].is_boolean() ? d["fill"][name].get<bool>() : true;
}

std::string houseTitle() {
    const auto& d = desktopSettings();
    if (d.contains("houseAd") && d["houseAd"].is_object() && d["houseAd"].contains("title"))
        return d["houseAd"]["title"].get<std::string>();
    return "Marrowvale";
}

std::string houseText() {
    const auto& d = desktopSettings();
    if (d.contains("houseAd") && d["houseAd"].is_object() && d["houseAd"].contains("text"))
        return d["houseAd"]["text"].get<std::string>();
    return "";
}

// ---------------------------------------------------------------- display network

class DesktopDisplay : public DisplayAds {
  public:
    // Banner text is read here once, while present() reads the title and text again for each
    // panel.
    DesktopDisplay(std::shared_ptr<ServiceQueue> queue, DesktopScreens& screens)
        : DisplayAds(std::move(queue)), screens_(screens) {
        screens_.setBannerText(houseText());
    }
    void initialize(std::function<void()> done) override {
        if (done) queue_->post(std::move(done));
    }
    void created(DisplayAd&) override {}
    void requestLoad(DisplayAd& ad) override {
        // The house answers on the next frame, as a network would some time later.
        std::weak_ptr<DisplayAd> weak = ad.weak_from_this();
        // Both pointers are weak so that the queued answer neither keeps a dropped ad or network
        // alive nor touches one that is gone.
        std::weak_ptr<DisplayAds> self = weak_from_this();
        // Decided when the load is requested; the queued answer only delivers it.
        bool fill = desktopFill(displayAdKindName(ad.kind()));
        queue_->post([weak, self, fill] {
            auto a = weak.lock();
            auto network = std::static_pointer_cast<DesktopDisplay>(self.lock());
            if (!a || !network) return;  // the backend was replaced meanwhile
            a->finishLoad(fill);
            // Comes after finishLoad, so a UI that rebuilds on the new revision sees the banner's
            // new load state.
            if (a->kind() == DisplayAdKind::Banner) network->screens_.bannerChanged(*a);
        });
    }
    void isLoadedAsked(const DisplayAd&, bool) override {}
    // Turns a loaded ad into a panel and returns true once it is open. What follows arrives
    // through the panel's callbacks: onReward from the screens' tick, onClose from the close
    // button.
    bool present(DisplayAd& ad) override {
        if (ad.state() != DisplayAd::State::Loaded) return false;
        DesktopScreens::Panel p;
        p.title = houseTitle();
        p.text = houseText();
        std::weak_ptr<DisplayAd> weak = ad.weak_from_this();
        // The seconds shown do not matter here: closing ends the show, and the reward travels
        // separately through onReward.
        p.onClose = [weak](double) {
            if (auto a = weak.lock()) a->finishShow();
        };
        if (ad.kind() == DisplayAdKind::Rewarded) {
            p.kind = DesktopScreens::Kind::Rewarded;
            // closableAfter stays 0, so the player may leave early. With the default 5 seconds,
            // closing at 3 finishes the show without a reward.
            p.rewardAfter = desktopSetting("rewardSeconds", 5.0);
            // Read when the panel opens and copied into the callback, so the reward is fixed for
            // this showing.
            AdReward reward{desktopSetting<std::string>("rewardType", "coins"),
                            desktopSetting("rewardAmount", 1.0)};
            p.onReward = [weak, reward] {
                if (auto a = weak.lock()) a->earnReward(reward);
            };
        } else {
            p.kind = DesktopScreens::Kind::Interstitial;
        }
        if (!screens_.open(std::move(p))) {
            logWarning("advertisement {} not shown: another screen is showing", ad.unitId());
            return false;
        }
        return true;
    }
    // The flag is not needed, because banners() asks each banner for its visibility when the UI
    // draws.
    void bannerVisibility(BannerView& banner, bool) override { screens_.bannerChanged(banner); }
    void destroyed(DisplayAd& ad) override {
        if (ad.kind() == DisplayAdKind::Banner) screens_.bannerChanged(ad);
    }

  private:
    DesktopScreens& screens_;
};

// ---------------------------------------------------------------- video network

class DesktopVideo : public VideoAds {
  public:
    DesktopVideo(std::shared_ptr<ServiceQueue> queue, DesktopScreens& screens)
        : VideoAds(std::move(queue)), screens_(screens) {}
    // A repeated call updates the id and the mode but does not announce the placements again.
    void initialize(const std::string& gameId, bool testMode) override {
        gameId_ = gameId;
        testMode_ = testMode;
        if (initialized_) return;
        // Set before the announcements, so a listener that asks isReady at once gets true.
        initialized_ = true;
        for (const std::string& p : {defaultPlacement(), std::string("rewardedVideo")})
            if (desktopFill(p)) notifyReady(p);
    }
    // Says nothing about whether the screen is free: a ready placement can still fail in show()
    // while another panel is open.
    bool isReady(const std::string& placement) override {
        return initialized_ && desktopFill(resolve(placement));
    }
    void show(const std::string& placement) override {
        std::string p = resolve(placement);
        if (!isReady(p)) {
            // The error is followed by a Failed result, so a caller that waits only for the finish
            // is answered too.
            notifyError(initialized_ ? "placement " + p + " is not ready"
                                     : "the video network is not initialised");
            notifyFinished(p, ShowResult::Failed);
            return;
        }
        DesktopScreens::Panel panel;
        panel.kind = skippable(p) ? DesktopScreens::Kind::Video : DesktopScreens::Kind::RewardedVideo;
        panel.title = houseTitle();
        panel.text = houseText();
        panel.length = desktopSetting("videoSeconds", 6.0);
        // An unskippable video can be closed only once its full length has run, so it cannot end
        // as Skipped.
        panel.closableAfter = skippable(p) ? desktopSetting("skipAfterSeconds", 2.0) : panel.length;
        double length = panel.length;
        // Holds a plain this, so the network must still exist whenever the panel is closed.
        panel.onClose = [this, p, length](double shown) {
            // With a length of 6, closing at 3 seconds reports Skipped and closing at 6.5 reports
            // Finished.
            notifyFinished(p, shown >= length ? ShowResult::Finished : ShowResult::Skipped);
        };
        if (!screens_.open(std::move(panel))) {
            notifyError("another screen is showing");
            notifyFinished(p, ShowResult::Failed);
            return;
        }
        // Announced only after the panel has opened, so a refused show reports no start.
        notifyStarted(p);
    }

  private:
    static bool skippable(const std::string& placement) {
        const auto& d = desktopSettings();
        // The project's list replaces this default and does not add to it: with an empty list even
        // "rewardedVideo" can be skipped.
        std::vector<std::string> unskippable = {"rewardedVideo"};
        if (d.contains("unskippable") && d["unskippable"].is_array())
            unskippable = d["unskippable"].get<std::vector<std::string>>();
        return std::find(unskippable.begin(), unskippable.end(), placement) == unskippable.end();
    }
    DesktopScreens& screens_;
};

// ---------------------------------------------------------------- games services

class DesktopGames : public GamesServices {
  public:
    DesktopGames(std::shared_ptr<ServiceQueue> queue, DesktopScreens& screens)
        : GamesServices(std::move(queue)), screens_(screens) {}
    void activate() override {}
    // The local player is always signed in, as long as the local store opens.
    void authenticate(std::function<void(bool)> done) override {
        // Opens the store if it is not open yet; signing in amounts to having a usable database.
        authenticated_ = db() != nullptr;
        reply(std::move(done), authenticated_);
    }
    bool isAuthenticated() const override { return authenticated_; }
    void reportProgress(const std::string& id, double percent, std::function<void(bool)> done) override {
        // Keeps the stored percentage within 0 to 100, whatever the game reports.
        percent = std::clamp(percent, 0.0, 100.0);
        reply(std::move(done), write([&](Database& d) {
                  // Progress never goes back: with 60 stored, a report of 40 keeps both the 60 and
                  // its time. The time moves only when the percentage grows, and the achievements
                  // screen sorts by it.
                  d.run(
                      "INSERT INTO achievements (id, percent, updated) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT(id) DO UPDATE SET percent = max(percent, excluded.percent), "
                      "updated = CASE WHEN excluded.percent > percent THEN excluded.updated ELSE updated END",
                      id, percent, device().now().iso());
              }));
    }
    void reportScore(const std::string& board, int64_t score, std::function<void(bool)> done) override {
        reply(
            std::move(done), write([&](Database& d) {
                // ?2 fills both best and last on the first report. Later a higher score counts as
                // better: with a best of 900, a report of 700 leaves best at 900 and sets last to
                // 700.
                d.run(
                    "INSERT INTO scores (board, best, last, updated) VALUES (?1, ?2, ?2, ?3) "
                    "ON CONFLICT(board) DO UPDATE SET best = max(best, excluded.best), last = excluded.last, "
                    "updated = excluded.updated",
                    board, score, device().now().iso());
            }));
    }
    void showAchievementsUI() override {
        DesktopScreens::Panel p;
        p.kind = DesktopScreens::Kind::Achievements;
        p.title = "Achievements";
        // If the store fails, the error is logged and the panel still opens, with the rows read so
        // far or none.
        read([&](Database& d) {
            // The achievement whose progress is oldest comes first; the id settles equal times so
            // that the order is stable.
            auto s = d.prepare("SELECT id, percent FROM achievements ORDER BY updated, id");
            while (s.step()) p.rows.push_back({s.columnText(0), fmt::format("{:.0f}%", s.columnFloat(1))});
        });
        if (!screens_.open(std::move(p))) logWarning("achievements not shown: another screen is showing");
    }
    void showLeaderboardUI() override {
        DesktopScreens::Panel p;
        p.kind = DesktopScreens::Kind::Leaderboard;
        p.title = "Leaderboard";
        // One row per board with the player's best score; last is stored but not shown.
        read([&](Database& d) {
            auto s = d.prepare("SELECT board, best FROM scores ORDER BY board");
            while (s.step()) p.rows.push_back({s.columnText(0), std::to_string(s.columnInt(1))});
        });
        if (!screens_.open(std::move(p))) logWarning("leaderboard not shown: another screen is showing");
    }

  private:
    // Opens the store on first use and creates missing tables. Returns null on failure, and since
    // db_ is then empty, the next call tries again.
    Database* db() {
        if (db_) return &*db_;
        try {
            db_.emplace(dataDirectory() / "games.sqlite");
            db_->exec(
                "CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY, percent REAL NOT NULL, "
                "updated TEXT NOT NULL);"
                "CREATE TABLE IF NOT EXISTS scores (board TEXT PRIMARY KEY, best INTEGER NOT NULL, "
                "last INTEGER NOT NULL, updated TEXT NOT NULL);");
            return &*db_;
        } catch (const std::exception& e) {
            // The file may have opened before creating the tables failed. Left in place, db_ would
            // pass for a ready store on the next call.
            db_.reset();
            logError("games services: {}", e.what());
            return nullptr;
        }
    }
    // Runs f on the store and turns any standard exception into a logged error and false, so a
    // storage problem reaches the game as a failed reply and not as a throw.
    template <class F>
    bool write(F&& f) {
        Database* d = db();
        if (!d) return false;
        try {
            f(*d);
            return true;
        } catch (const std::exception& e) {
            logError("games services: {}", e.what());
            return false;
        }
    }
    // Shares the opening and error handling of write; the result is dropped because the screens
    // show whatever was read.
    template <class F>
    void read(F&& f) {
        write(std::forward<F>(f));
    }
    DesktopScreens& screens_;
    std::optional<Database> db_;
    bool authenticated_ = false;
};

// ---------------------------------------------------------------- notifications

class DesktopNotifications : public LocalNotifications {
  public:
    // The schedule is read from its file here, so notifications planned in an earlier run can
    // still come due. A problem with the file is logged and does not stop the backend.
    explicit DesktopNotifications(std::shared_ptr<ServiceQueue> queue)
        : queue_(std::move(queue)), schedule_(scheduleFile()) {
        if (!schedule_.problem().empty()) logError("notifications: {}", schedule_.problem());
    }
    void registerChannel(const NotificationChannel& channel) override {
        schedule_.registerChannel(channel);
        save();
    }
    void cancelAll() override {
        schedule_.cancelAll();
        save();
    }
    int send(const Notification& n, const std::string& channelId) override {
        // Channels have to be registered before sending. A refused notification gets -1 and
        // nothing is scheduled.
        if (!schedule_.channel(channelId)) {
            logWarning("notification \"{}\" refused: channel \"{}\" is not registered", n.title, channelId);
            return -1;
        }
        int id = schedule_.add(channelId, n);
        save();
        return id;
    }
    void tick(double unscaledTime) {
        // The local clock moves in seconds; looking once a second is enough.
        if (unscaledTime < nextCheck_) return;
        // Counted from this tick: a check at 10.2 puts the next one at 11.2 or the first tick
        // after it.
        nextCheck_ = unscaledTime + 1.0;
        // Due times are compared with the device's clock, not the engine's, because a schedule on
        // disk outlasts the run that made it.
        auto due = schedule_.takeDue(device().now());
        if (due.empty()) return;
        // Saved before anything is shown, so trouble while showing cannot keep the updated
        // schedule from reaching the disk.
        save();
        for (auto& p : due) show(p);
    }

  private:
    static std::filesystem::path scheduleFile() {
        try {
            return dataDirectory() / "notifications.json";
        } catch (const std::exception& e) {
            // Kept for this run only; the game goes on.
            logError("notifications: {}", e.what());
            return {};
        }
    }
    void save() {
        // An empty path means scheduleFile() found no data directory; the schedule then lives in
        // memory alone.
        if (schedule_.file().empty()) return;
        try {
            schedule_.save();
        } catch (const std::exception& e) {
            // The schedule in memory stays as it is, and the next change tries to save again.
            logError("notifications: {}", e.what());
        }
    }
    void show(const NotificationSchedule::Pending& p) {
        const NotificationChannel* ch = schedule_.channel(p.channel);
        if (ch && ch->importance == Importance::None) return;  // the player blocked the channel
        const auto& n = p.notification;
        // Built up front because it serves twice: when there is no way to show a notification, and
        // when notify-send fails later.
        std::string line = fmt::format("notification ({}): {}: {}", p.channel, n.title, n.text);
        // Without a session bus or the notify-send program the notification goes to the log
        // instead.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus || !onPath("notify-send")) {
            log("{}", line);
            return;
        }
        bool urgent = ch && ch->importance == Importance::High;
        // Relies on the enumerators of Importance being ordered from None upwards. A channel that
        // is no longer known is neither urgent nor quiet.
        bool quiet = ch && ch->importance <= Importance::Low;
        // The "--" ends the options, so a title that begins with a dash is taken as text. No shell
        // sees these strings, so they need no quoting.
        std::vector<std::string> argv = {"notify-send",
                                         "--app-name=Marrowvale",
                                         urgent  ? "--urgency=normal"
                                         : quiet ? "--urgency=low"
                                                 : "--urgency=normal",
                                         "--",
                                         n.title,
                                         n.text};
        // The callback runs on the thread that waits for the child, so it hands its logging to the
        // queue. The pointer is weak because the child may outlast this backend.
        std::weak_ptr<ServiceQueue> q = queue_;
        std::string error;
        bool started = spawnProcess(
            argv,
            [q, line](int status) {
                if (status == 0) return;
                if (auto queue = q.lock()) queue->post([line] { log("{}", line); });
            },
            error);
        if (!started) logWarning("notify-send: {}", error);
    }
    std::shared_ptr<ServiceQueue> queue_;
    NotificationSchedule schedule_;
    double nextCheck_ = 0;
};

// ---------------------------------------------------------------- the backend

struct DesktopBackend : Services::Backend {
    DesktopScreens screens;
    std::shared_ptr<ServiceQueue> queue;
    // Borrowed from notifications, which owns the object; kept because tick() needs the concrete
    // type.
    DesktopNotifications* notes = nullptr;
    // Declared after screens, so it is destroyed before the screens it refers to.
    std::unique_ptr<DesktopScreensView> view;
    // The networks refer to the screens: they go first.
    ~DesktopBackend() override {
        // These pointers belong to the base class and would otherwise be destroyed after the
        // members of this struct, leaving the networks with references to screens that are gone.
        display.reset();
        video.reset();
        games.reset();
        notifications.reset();
    }

    void openUrl(const std::string& url) override {
        // As with notifications, the exit status arrives on another thread; the warning goes
        // through the queue, and is dropped if the queue no longer exists.
        std::weak_ptr<ServiceQueue> q = queue;
        std::string error;
        bool started = spawnProcess(
            {"xdg-open", url},
            [q, url](int status) {
                if (status == 0) return;
                if (auto queue = q.lock())
                    queue->post([url, status] { logWarning("xdg-open {} failed (status {})", url, status); });
            },
            error);
        if (!started) logWarning("cannot open {}: {}", url, error);
    }
    void quit() override { engine().requestQuit(); }
    void tick(double unscaledTime) override {
        // The screens go first, so the view syncs with a reward or countdown that changed in this
        // same frame.
        screens.tick(unscaledTime);
        view->sync();
        notes->tick(unscaledTime);
    }
};

}  // namespace

// The pointer handed out through screens is borrowed: it is valid only as long as the returned
// backend lives.
std::unique_ptr<Services::Backend> makeDesktopBackend(std::shared_ptr<ServiceQueue> queue,
                                                      DesktopScreens*& screens) {
    // Allocated before the networks are made, because they and the view keep references to
    // b->screens, whose address must not change afterwards.
    auto b = std::make_unique<DesktopBackend>();
    b->queue = queue;
    b->display = std::make_shared<DesktopDisplay>(queue, b->screens);
    b->video = std::make_unique<DesktopVideo>(queue, b->screens);
    b->games = std::make_unique<DesktopGames>(queue, b->screens);
    auto notes = std::make_unique<DesktopNotifications>(queue);
    // Taken before the move below, which leaves the local pointer empty.
    b->notes = notes.get();
    b->notifications = std::move(notes);
    b->view = std::make_unique<DesktopScreensView>(b->screens);
    screens = &b->screens;
    return b;
}

}  // namespace platform
