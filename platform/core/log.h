// The debug log: lines the game writes, kept for tests and scripts to read and echoed where asked.
#pragma once

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    // Only the latest lines are kept, so hours of play do not grow the log without end.
    static constexpr size_t kKeptLines = 1000;

    void write(LogLevel level, std::string line);
    const std::deque<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    void clear() { lines_.clear(); }
    // Where lines go besides the buffer (stdout in a headless run, nowhere in tests).
    std::function<void(LogLevel, const std::string&)> echo;

  private:
    std::deque<std::string> lines_;
};

Log& logger();

template <class... Args>
void log(fmt::format_string<Args...> f, Args&&... args) {
    logger().write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void logWarning(fmt::format_string<Args...> f, Args&&... args) {
    logger().write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void logError(fmt::format_string<Args...> f, Args&&... args) {
    logger().write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace platform
