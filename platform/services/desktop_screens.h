// What the desktop backends put on the screen: the house advertisement (full screen, with a close button),
// the house banners, and the local achievements and leaderboard screens. The UI draws this state; its close
// button calls close().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/services.h"

namespace platform {

class DesktopScreens {
  public:
    enum class Kind { None, Interstitial, Rewarded, Video, RewardedVideo, Achievements, Leaderboard };
    struct Row {
        std::string label, value;
    };
    struct Banner {
        std::string unitId;
        AdSize size;
        AdPosition position;
        std::string text;
    };
    // A full-screen panel as a backend opens it.
    struct Panel {
        Kind kind = Kind::None;
        std::string title, text;
        std::vector<Row> rows;
        double closableAfter = 0;  // seconds before the close button works
        double rewardAfter = -1;   // seconds of showing that earn the reward; < 0 none
        double length = 0;         // seconds a video runs; 0 none
        std::function<void()> onReward;
        std::function<void(double shownSeconds)> onClose;
    };

    Kind showing() const { return panel_.kind; }
    const std::string& title() const { return panel_.title; }
    const std::string& text() const { return panel_.text; }
    const std::vector<Row>& rows() const { return panel_.rows; }
    // The countdown on the panel: to the reward, else to the video's end, else to the close button; 0 when
    // done.
    float secondsLeft() const;
    bool canClose() const { return panel_.kind != Kind::None && shown() >= panel_.closableAfter; }
    bool rewardEarned() const { return rewarded_; }
    // Loaded banners that are not hidden.
    std::vector<Banner> banners() const;
    // The close button; ignored while it does not work yet.
    void close();
    // Moves on whenever what is shown changes, so a UI rebuilds only then.
    uint64_t revision() const { return revision_; }

    // --- for the desktop backends
    bool open(Panel panel);
    void tick(double unscaledTime);
    void bannerChanged(DisplayAd& banner);
    void setBannerText(std::string text) { bannerText_ = std::move(text); }

  private:
    double shown() const { return panel_.kind == Kind::None ? 0 : now_ - openedAt_; }
    Panel panel_;
    double openedAt_ = 0;
    double now_ = 0;
    bool rewarded_ = false;
    uint64_t revision_ = 0;
    std::vector<std::weak_ptr<DisplayAd>> banners_;
    std::string bannerText_;
};

}  // namespace platform
