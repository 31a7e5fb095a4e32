// The desktop's notification schedule: channels and pending notifications, kept in one file of the data
// directory so that they outlive the run, as a device's notification service keeps them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/services/services.h"

namespace platform {

class NotificationSchedule {
  public:
    struct Pending {
        int id = 0;
        std::string channel;
        Notification notification;
    };

    // Reads the file if there is one. A damaged file is moved aside (".bad") and the schedule starts empty,
    // so a bad file never stops the game; `problem` then says why.
    explicit NotificationSchedule(std::filesystem::path file);
    const std::string& problem() const { return problem_; }

    void registerChannel(const NotificationChannel& channel);
    const NotificationChannel* channel(const std::string& id) const;
    void cancelAll();
    int add(const std::string& channel, const Notification& n);
    const std::vector<Pending>& pending() const { return pending_; }

    // Takes what is due at `now`: one-shot notifications leave the schedule, repeating ones move to their
    // next time after `now` (a run that starts late shows a missed repeat once, not once per missed day).
    std::vector<Pending> takeDue(const LocalDateTime& now);

    // Writes the whole schedule atomically; throws naming the file.
    void save() const;
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::map<std::string, NotificationChannel> channels_;
    std::vector<Pending> pending_;
    int nextId_ = 1;
    std::string problem_;
};

}  // namespace platform
