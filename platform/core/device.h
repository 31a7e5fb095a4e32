// Facts about the device the game asks for: memory, the local clock, the locale, the screen. Tests and
// scripts override each of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A local calendar date and time, without a zone.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Seconds since 1970-01-01T00:00:00 of the same clock; days and months roll over as a calendar does.
    int64_t toSeconds() const;
    static LocalDateTime fromSeconds(int64_t s);
    LocalDateTime addSeconds(int64_t s) const { return fromSeconds(toSeconds() + s); }
    int dayOfWeek() const;    // 0 Sunday
    std::string iso() const;  // 2026-12-24T00:00:30
    // "2026-03-05T13:45:30" or "2026-03-05 13:45:30"; nullopt when it is not a real date and time.
    static std::optional<LocalDateTime> parse(const std::string& text);
    bool operator==(const LocalDateTime&) const = default;
};

class Device {
  public:
    int memoryMB() const;
    void setMemoryMB(int mb) { memoryOverride_ = mb; }

    // The local clock; once set, it runs on from the set instant with the engine's unscaled time.
    LocalDateTime now() const;
    void setNow(const LocalDateTime& t);

    // "en_US", "de_DE", ...: from the environment unless set.
    std::string locale() const;
    void setLocale(std::string l) { locale_ = std::move(l); }
    // The locale's thousands separator, and a whole number grouped with it ("#,##0").
    std::string groupSeparator() const;
    std::string groupDigits(long long value) const;

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    float aspect() const {
        return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f;
    }
    void setScreenSize(int w, int h) {
        width_ = w;
        height_ = h;
    }
    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool on) { fullScreen_ = on; }

  private:
    std::optional<int> memoryOverride_;
    std::optional<LocalDateTime> clockSet_;
    double clockSetAt_ = 0;
    std::optional<std::string> locale_;
    int width_ = 1280, height_ = 720;
    bool fullScreen_ = false;
};

Device& device();

}  // namespace platform
