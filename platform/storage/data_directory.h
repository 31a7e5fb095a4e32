// Where the player's data lives: preferences, record files, local service stores.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// The program's --data-dir; an empty path goes back to the default below.
void setDataDirectory(const std::filesystem::path& path);

// The directory set by setDataDirectory, else $XDG_DATA_HOME/marrowvale, else $HOME/.local/share/marrowvale.
// The environment is read on every call (tests point XDG_DATA_HOME at a fresh folder each time); the
// directory is created when missing. Throws StorageError (Io) when it cannot be created.
std::filesystem::path dataDirectory();
// The same path without touching the file system.
std::filesystem::path dataDirectoryPath();
// Moves on with every setDataDirectory call, so a cache of the directory knows when to look again.
std::uint64_t dataDirectoryChanges();

}  // namespace platform
