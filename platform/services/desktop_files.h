// Files the desktop backends keep in the data directory, written so that a crash leaves the old or the new
// copy.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Writes a sibling temporary file, flushes it to disk and renames it over `path`; throws naming the file.
void writeFileAtomically(const std::filesystem::path& path, const std::string& content);

// Starts the program found on PATH with exactly these arguments (no shell), without waiting for it. `done`
// receives its exit status on another thread. False when it could not start.
bool spawnProcess(const std::vector<std::string>& argv, std::function<void(int status)> done,
                  std::string& error);

// Whether a program of this name is on PATH.
bool onPath(const std::string& program);

}  // namespace platform
