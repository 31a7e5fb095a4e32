// The scripted backends' controls: a test or a script sets readiness, fill and results, and every call the
// game makes is written to the log as "service: NAME KEY=VALUE ...".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/services.h"

namespace platform {

class ScriptedServices {
  public:
    // Starts with sign-in and every report succeeding, no advertisement loaded or ready, every video
    // finishing.
    ScriptedServices() = default;

    // Fill of a display kind: true completes every load waiting now and later; false fails them ("no fill").
    // Before either, loads wait.
    void setFill(DisplayAdKind kind, bool filled);
    // The showing rewarded advertisement earns its reward / the showing full-screen one of `kind` closes.
    bool earnReward(std::string& error);
    bool close(DisplayAdKind kind, std::string& error);

    // Readiness of a video placement ("default" or "" is the network's default placement).
    void setVideoReady(const std::string& placement, bool ready);
    bool videoReady(const std::string& placement) const;
    void setVideoResult(ShowResult result) { videoResult_ = result; }
    ShowResult videoResult() const { return videoResult_; }

    // A signed-out player's reports fail too.
    void setSignIn(bool ok) { signIn_ = ok; }
    void setProgressReports(bool ok) { progressOk_ = ok; }
    void setScoreReports(bool ok) { scoreOk_ = ok; }
    bool signIn() const { return signIn_; }
    bool progressReports() const { return progressOk_ && signIn_; }
    bool scoreReports() const { return scoreOk_ && signIn_; }

    // The text after `service ` in a script.
    bool apply(const std::string& line, std::string& error);

    // What the game has scheduled (channel, notification), for tests.
    const std::vector<std::pair<std::string, Notification>>& scheduledNotifications() const {
        return scheduled;
    }

    enum class Fill { Waiting, Filled, Empty };
    Fill fill(DisplayAdKind kind) const { return fill_[static_cast<int>(kind)]; }

    // --- state the scripted networks share
    std::vector<std::weak_ptr<DisplayAd>> ads;  // every advertisement made, so fill and close reach them
    std::weak_ptr<DisplayAd> showing;
    std::map<std::string, bool> ready;
    std::vector<std::pair<std::string, Notification>> scheduled;
    std::map<std::string, NotificationChannel> channels;
    std::function<void(const std::string& placement)> becameReady;

  private:
    Fill fill_[3] = {Fill::Waiting, Fill::Waiting, Fill::Waiting};
    ShowResult videoResult_ = ShowResult::Finished;
    bool signIn_ = true;
    bool progressOk_ = true;
    bool scoreOk_ = true;
};

}  // namespace platform
