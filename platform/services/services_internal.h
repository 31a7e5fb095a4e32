// What the access point holds of a backend, and the log line every scripted call writes.
#pragma once

#include <memory>
#include <string>

#include "platform/services/services.h"

namespace platform {

struct Services::Backend {
    virtual ~Backend() = default;
    std::shared_ptr<DisplayAds> display;
    std::unique_ptr<VideoAds> video;
    std::unique_ptr<GamesServices> games;
    std::unique_ptr<LocalNotifications> notifications;
    // The link was checked already.
    virtual void openUrl(const std::string& url) = 0;
    virtual void quit() = 0;
    // Once a frame, after the queued callbacks ran.
    virtual void tick(double /*unscaledTime*/) {}
};

std::unique_ptr<Services::Backend> makeScriptedBackend(std::shared_ptr<ServiceQueue> queue,
                                                       ScriptedServices*& control);
std::unique_ptr<Services::Backend> makeDesktopBackend(std::shared_ptr<ServiceQueue> queue,
                                                      DesktopScreens*& screens);

// "service: NAME KEY=VALUE ...": values with spaces, quotes or '=' are quoted.
class ServiceLine {
  public:
    explicit ServiceLine(const std::string& name) : text_("service: " + name) {}
    ServiceLine& arg(const std::string& key, const std::string& value);
    ServiceLine& arg(const std::string& key, const char* value) { return arg(key, std::string(value)); }
    ServiceLine& arg(const std::string& key, bool value) { return arg(key, value ? "true" : "false"); }
    ServiceLine& arg(const std::string& key, int64_t value) { return arg(key, std::to_string(value)); }
    ServiceLine& arg(const std::string& key, int value) { return arg(key, std::to_string(value)); }
    ServiceLine& arg(const std::string& key, double value);
    void write(LogLevel level = LogLevel::Info);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The video network's default placement (a setting; "video" when unset).
std::string configuredDefaultPlacement();

// Why a link may not be opened, or empty when it may.
std::string urlRefusal(const std::string& url);

}  // namespace platform
