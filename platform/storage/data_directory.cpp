/*
 * Chooses the directory where the application keeps its data and creates it on demand. An override
 * set through setDataDirectory wins, then XDG_DATA_HOME, then HOME; with none of them the lookup
 * throws StorageError. The path is worked out afresh on each call, and a counter lets callers
 * notice that the override was set again.
 */
#include "platform/storage/data_directory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/storage/database.h"

namespace platform {

namespace {

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

std::filesystem::path& overridePath() {
    static std::filesystem::path p;
    return p;
}

// XDG base directories must be absolute; a relative or empty value is as good as unset.
std::filesystem::path absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    std::filesystem::path p(v);
    return p.is_absolute() ? p : std::filesystem::path();
}

std::atomic<std::uint64_t> g_changes{0};

}  // namespace

void setDataDirectory(const std::filesystem::path& path) {
    std::lock_guard lock(overrideMutex());
    // Made absolute now, so a later change of working directory does not move the data. An empty
    // path clears the override.
    overridePath() = path.empty() ? path : std::filesystem::absolute(path);
    ++g_changes;
}

std::uint64_t dataDirectoryChanges() { return g_changes.load(); }

std::filesystem::path dataDirectoryPath() {
    std::filesystem::path dir;
    {
        std::lock_guard lock(overrideMutex());
        dir = overridePath();
    }
    if (dir.empty()) {
        if (auto xdg = absoluteEnv("XDG_DATA_HOME"); !xdg.empty())
            dir = xdg / "marrowvale";
        else if (auto home = absoluteEnv("HOME"); !home.empty())
            dir = home / ".local" / "share" / "marrowvale";
        else
            throw StorageError(StorageError::Kind::Io, {},
                               "no data directory: set --data-dir, XDG_DATA_HOME or HOME");
    }
    return dir;
}

std::filesystem::path dataDirectory() {
    std::filesystem::path dir = dataDirectoryPath();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An already existing directory is not an error for create_directories; the second test
    // confirms that the path really is a directory.
    if (ec || !std::filesystem::is_directory(dir))
        throw StorageError(StorageError::Kind::Io, dir,
                           "cannot create the data directory: " + (ec ? ec.message() : "not a directory"));
    return dir;
}

}  // namespace platform
