// The program's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct ProgramOptions {
    bool headless = false;
    std::optional<std::filesystem::path> script;
    std::string scene = "ToMenu";
    std::vector<std::filesystem::path> contentDirs;
    std::optional<std::filesystem::path> dataDir;
    uint64_t seed = 1;
    bool seedGiven = false;
    std::optional<long long> frames;
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::optional<std::filesystem::path> screenshot;
    int maxFps = 60;  // windowed play; 0 leaves the frame rate to vsync alone
    std::string services = "desktop";
    std::optional<int> memoryMB;  // the device memory the game is told; the machine's own when unset
    bool version = false;
    bool help = false;
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError naming the bad argument.
ProgramOptions parseOptions(const std::vector<std::string>& args);
const char* usageLine();
// What --help prints: the usage line, then every option on a line of its own.
std::string helpText();

}  // namespace platform
