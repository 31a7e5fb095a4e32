// The preference store: small int, float and string values by key, kept in memory and flushed to SQLite.
// A flush writes only the keys changed since the last one, in one transaction, and nothing at all when none
// did.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/storage/database.h"

namespace platform {

enum class PrefKind { Int, Float, String };

// Each key keeps the kind it was last set with. Reading it as another kind converts the way a player would
// expect rather than silently answering the default:
//   int read as float: the same number; float read as int: rounded to the nearest whole number (clamped);
//   a number read as string: its decimal text; a string read as a number: parsed when the whole string is a
//   number, else the default. Setting a key with another kind replaces its kind.
// Use on the game thread.
class Preferences {
  public:
    // Opens (creating) the store at `file`. A file that is not a readable store (damaged, or another
    // schema) is moved aside as "<file>.corrupt" with a warning in the log, and the store starts empty:
    // losing preferences beats refusing to start the game. A store that cannot be opened for writing (a
    // read-only or unusable folder, a lock held for good) keeps its values in memory for this run, read
    // from the file where it can be read, and says why in problem().
    explicit Preferences(const std::filesystem::path& file);
    // A store in memory only, for when even the data folder is unusable; `problem` says why.
    static std::unique_ptr<Preferences> inMemory(std::string problem);
    ~Preferences();  // flushes what is left, best effort
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    // For scripts and tools that hold values as text: keeps the key's current kind when the text fits it,
    // otherwise a whole number becomes an int, another number a float, anything else a string.
    void setFromText(const std::string& key, const std::string& text);

    bool hasKey(const std::string& key) const;
    std::optional<PrefKind> kind(const std::string& key) const;
    std::vector<std::string> keys() const;  // sorted
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes the changes since the last flush in one transaction; does nothing when there are none. While
    // the log is being copied back into the store (off this thread) the changes wait for the next flush
    // rather than the frame for the copy. On failure (StorageError) nothing is written and the changes stay
    // pending: flushes in the next kRetryDelay do nothing, so a store locked by another program never
    // stalls frame after frame. The last flush, when the store closes, waits for its turn.
    void flush();
    bool dirty() const { return cleared_ || !changed_.empty(); }
    // Why changes are not reaching the disk, in words for the player; empty while saving works.
    const std::string& problem() const { return problem_; }
    static constexpr std::chrono::milliseconds kRetryDelay{1000};
    const std::filesystem::path& path() const { return path_; }

  private:
    using Value = std::variant<int, float, std::string>;
    Preferences() = default;
    void open();
    void keepInMemory(const StorageError& why);
    // The changes in one transaction; `wait` false leaves them pending while the log is being copied back.
    void write(bool wait);
    void set(const std::string& key, Value value);
    const Value* find(const std::string& key) const;

    std::filesystem::path path_;
    std::unordered_map<std::string, Value> values_;
    std::unordered_set<std::string> changed_;  // set or deleted since the last flush
    bool cleared_ = false;                     // deleteAll since the last flush
    std::string problem_;
    std::chrono::steady_clock::time_point retryAt_{};
    // Declared after the values so the statements die before the connection.
    std::unique_ptr<Database> db_;
    std::optional<Statement> upsert_, erase_, eraseAll_;
};

// The process's store, in dataDirectory()/prefs.db. When the data directory changes (--data-dir, a test's
// fresh XDG_DATA_HOME) the old store is flushed and the new one opened on the next call. Never throws: with
// no usable data directory the store lives in memory and its problem() says why.
Preferences& prefs();

}  // namespace platform
