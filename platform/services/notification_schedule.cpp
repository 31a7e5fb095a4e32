/*
 * Holds notification channels and pending notifications in memory and converts them to and from a
 * JSON file. The constructor loads the file; registering, adding, cancelling and taking due
 * entries change memory only, so a caller must call save for a change to reach the next run. The
 * id counter is saved with the rest, so numbering continues across runs.
 */
#include "platform/services/notification_schedule.h"

#include <nlohmann/json.hpp>

#include "platform/core/bounded_json.h"
#include "platform/core/content.h"
#include "platform/services/desktop_files.h"

namespace platform {

namespace {
using Json = nlohmann::json;
// Compared exactly on load: after a change to this string, files written before it are rejected
// and moved aside.
constexpr const char* kFormat = "marrowvale-notifications/1";

// Enums are stored as their integer values, so renumbering them changes the meaning of files
// already written. The keys must match those read in channelFrom.
Json channelJson(const NotificationChannel& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"description", c.description},
            {"importance", static_cast<int>(c.importance)},
            {"bypassDnd", c.canBypassDnd},
            {"badge", c.canShowBadge},
            {"lights", c.enableLights},
            {"vibration", c.enableVibration},
            {"pattern", c.vibrationPattern},
            {"lockscreen", static_cast<int>(c.lockScreenVisibility)}};
}

// Only the id is required: at throws when it is missing, while the other keys fall back to
// defaults. A key that is present with an incompatible type still throws, which rejects the whole
// file.
NotificationChannel channelFrom(const Json& j) {
    NotificationChannel c;
    c.id = j.at("id").get<std::string>();
    c.name = j.value("name", "");
    c.description = j.value("description", "");
    c.importance = static_cast<Importance>(j.value("importance", 3));
    c.canBypassDnd = j.value("bypassDnd", false);
    c.canShowBadge = j.value("badge", true);
    c.enableLights = j.value("lights", false);
    c.enableVibration = j.value("vibration", false);
    c.vibrationPattern = j.value("pattern", std::vector<int64_t>{});
    c.lockScreenVisibility = static_cast<LockScreenVisibility>(j.value("lockscreen", 1));
    return c;
}
}  // namespace

NotificationSchedule::NotificationSchedule(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (file_.empty() || !std::filesystem::exists(file_, ec)) return;
    try {
        Json j = parseBoundedJson(ContentFolders::readFile(file_));
        if (j.value("format", "") != kFormat)
            throw std::runtime_error(std::string("not a ") + kFormat + " file");
        for (auto& c : j.at("channels")) {
            auto ch = channelFrom(c);
            channels_[ch.id] = ch;
        }
        for (auto& p : j.at("pending")) {
            Pending e;
            e.id = p.at("id").get<int>();
            e.channel = p.at("channel").get<std::string>();
            auto& n = e.notification;
            n.title = p.value("title", "");
            n.text = p.value("text", "");
            n.smallIcon = p.value("smallIcon", "");
            n.largeIcon = p.value("largeIcon", "");
            auto fire = LocalDateTime::parse(p.at("fire").get<std::string>());
            if (!fire) throw std::runtime_error("bad fire time " + jsonText(p.at("fire")));
            n.fireTime = *fire;
            n.repeatIntervalSeconds = p.value("repeat", int64_t{0});
            pending_.push_back(std::move(e));
        }
        // Read last, so a failure anywhere in the file leaves nextId_ at 1, in step with the
        // emptied schedule.
        nextId_ = j.value("nextId", 1);
    } catch (const std::exception& e) {
        problem_ = file_.string() + ": " + e.what() + " (moved aside, the schedule starts empty)";
        // Entries read before the failure are dropped too, so the schedule is not left half
        // loaded.
        channels_.clear();
        pending_.clear();
        auto bad = file_;
        bad += ".bad";
        std::filesystem::rename(file_, bad, ec);
    }
}

void NotificationSchedule::registerChannel(const NotificationChannel& channel) {
    channels_[channel.id] = channel;
}

// Returns null for an unknown id. The pointer goes into the map, so registering other channels
// leaves it valid, and registering the same id again changes what it points to.
const NotificationChannel* NotificationSchedule::channel(const std::string& id) const {
    auto it = channels_.find(id);
    return it == channels_.end() ? nullptr : &it->second;
}

// Channels and the id counter stay, so later notifications do not reuse cancelled ids.
void NotificationSchedule::cancelAll() { pending_.clear(); }

int NotificationSchedule::add(const std::string& channel, const Notification& n) {
    pending_.push_back({nextId_, channel, n});
    return nextId_++;
}

// A notification due exactly at now is included. Results come in schedule order, not by fire time,
// and each is copied before a repeat is moved on, so it carries the time it was due.
std::vector<NotificationSchedule::Pending> NotificationSchedule::takeDue(const LocalDateTime& now) {
    std::vector<Pending> due;
    const int64_t t = now.toSeconds();
    for (auto it = pending_.begin(); it != pending_.end();) {
        int64_t fire = it->notification.fireTime.toSeconds();
        if (fire > t) {
            ++it;
            continue;
        }
        due.push_back(*it);
        int64_t repeat = it->notification.repeatIntervalSeconds;
        if (repeat > 0) {
            // Whole intervals passed, plus one, give the first time strictly after now: with fire
            // 100, repeat 60 and now 250, steps is 150 / 60 + 1 = 3 and the next time is 280. At
            // now 100 it is 160.
            int64_t steps = (t - fire) / repeat + 1;
            it->notification.fireTime = LocalDateTime::fromSeconds(fire + steps * repeat);
            ++it;
        } else {
            it = pending_.erase(it);
        }
    }
    return due;
}

void NotificationSchedule::save() const {
    // Created as arrays so that an empty list is written as [] and not as null.
    Json channels = Json::array(), pending = Json::array();
    for (auto& [id, c] : channels_) channels.push_back(channelJson(c));
    for (auto& p : pending_) {
        auto& n = p.notification;
        pending.push_back({{"id", p.id},
                           {"channel", p.channel},
                           {"title", n.title},
                           {"text", n.text},
                           {"smallIcon", n.smallIcon},
                           {"largeIcon", n.largeIcon},
                           {"fire", n.fireTime.iso()},
                           {"repeat", n.repeatIntervalSeconds}});
    }
    Json j = {{"format", kFormat}, {"nextId", nextId_}, {"channels", channels}, {"pending", pending}};
    writeFileAtomically(file_, j.dump(2) + "\n");
}

}  // namespace platform
