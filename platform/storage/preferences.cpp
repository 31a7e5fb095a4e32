/*
 * Keeps settings in a map in memory and mirrors changes to an SQLite table. Reads are answered
 * from values_; a setter or deleteKey updates the map and notes the key in changed_, and the noted
 * keys go to disk in one transaction at a flush or in the destructor. A file that cannot be
 * written leaves the store working from memory with the reason in problem_, while a damaged one is
 * moved aside and begun anew. prefs() hands out the shared store and replaces it when the data
 * directory changes.
 */
#include "platform/storage/preferences.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/storage/data_directory.h"

namespace platform {

namespace {

// Indexed by Value::index(), so the order must follow the variant's int, float, string; the same
// words are in the table's CHECK and in loadValues.
constexpr const char* kKindNames[] = {"int", "float", "string"};

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond int's range are
// clamped before the cast, which would be undefined for them: 3e9 gives 2147483647.
int roundToInt(double v, int fallback) {
    if (std::isnan(v)) return fallback;
    v = std::round(v);
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// std::from_chars ignores the locale but takes neither leading spaces nor a plus sign, so those
// are stripped first: " +7 " gives 7. The number must then reach the end of the text: "12abc",
// blank text and a value out of double's range give nullopt.
std::optional<double> parseNumber(const std::string& s) {
    double v = 0;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    if (begin < end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return v;
}

// Shortest text that reads back as the same float.
std::string floatText(float f) {
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, ptr) : std::to_string(f);
}

// Storage may outlive the engine (the process store flushes at exit), so warn on stderr when none runs.
template <class... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
    std::string line = fmt::format(f, std::forward<Args>(args)...);
    if (Engine::exists())
        logWarning("{}", line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// Why saving stopped, as the player is told it.
std::string savingProblem(const StorageError& e) {
    const char* why = "the save file cannot be written";
    switch (e.kind()) {
        case StorageError::Kind::Busy:
            why = "another program is holding the save file";
            break;
        case StorageError::Kind::Io:
            why = "the save file cannot be written (a read-only folder, or a full disk)";
            break;
        case StorageError::Kind::Open:
            why = "the save folder cannot be used";
            break;
        default:
            break;
    }
    return std::string(why) + " (" + e.what() + ")";
}

void loadValues(Database& db,
                std::unordered_map<std::string, std::variant<int, float, std::string>>& values) {
    Statement all = db.prepare("SELECT key, kind, value FROM prefs");
    while (all.step()) {
        std::string key = all.columnText(0);
        std::string kind = all.columnText(1);
        if (kind == "int")
            values[key] = static_cast<int>(all.columnInt(2));
        else if (kind == "float")
            values[key] = all.columnIsNull(2)
                              ? std::numeric_limits<float>::quiet_NaN()  // SQLite stores NaN as NULL
                              : static_cast<float>(all.columnFloat(2));
        else
            values[key] = all.columnText(2);
    }
}

// These kinds say that the file cannot be reached or written, not that its content is bad, so the
// constructor must leave the file where it is.
bool unwritable(const StorageError& e) {
    using Kind = StorageError::Kind;
    return e.kind() == Kind::Open || e.kind() == Kind::Io || e.kind() == Kind::Busy;
}

}  // namespace

Preferences::Preferences(const std::filesystem::path& file) : path_(file) {
    try {
        open();
    } catch (const StorageError& e) {
        if (unwritable(e)) {
            keepInMemory(e);
            return;
        }
        if (e.kind() != StorageError::Kind::Corrupt && e.kind() != StorageError::Kind::Sql) throw;
        // Damaged, or a store of another schema: its values cannot be read back as ours.
        upsert_.reset();
        // Statements go before db_, because a live one would keep the connection, and so the file,
        // open through the rename below.
        erase_.reset();
        eraseAll_.reset();
        db_.reset();
        values_.clear();
        std::filesystem::path aside = path_;
        aside += ".corrupt";
        std::error_code ec;
        std::filesystem::rename(path_, aside, ec);
        // These belong to the file just moved; left behind, SQLite could take the old log for the
        // new database's own.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path side = path_;
            side += suffix;
            std::filesystem::remove(side, ec);
        }
        warn("preferences: {} ({}); moved it to {} and started empty", e.what(),
             storageErrorKindName(e.kind()), aside.string());
        try {
            open();
        } catch (const StorageError& again) {
            if (!unwritable(again)) throw;
            keepInMemory(again);
        }
    }
}

std::unique_ptr<Preferences> Preferences::inMemory(std::string problem) {
    std::unique_ptr<Preferences> p(new Preferences);
    p->problem_ = std::move(problem);
    warn("preferences: progress cannot be saved: {}", p->problem_);
    return p;
}

// The failed open may have got part of the way, so all of it is undone first. The file is then
// read once through a separate read-only connection, closed at the end of the try block; with db_
// null, flush has nothing to do.
void Preferences::keepInMemory(const StorageError& why) {
    upsert_.reset();
    erase_.reset();
    eraseAll_.reset();
    db_.reset();
    values_.clear();
    try {
        Database readable(path_, {.busyTimeoutMs = 0, .readOnly = true});
        loadValues(readable, values_);
    } catch (const StorageError&) {
        values_.clear();  // nothing readable there either: this run starts empty
    }
    problem_ = savingProblem(why);
    warn("preferences: progress cannot be saved: {}", problem_);
}

void Preferences::open() {
    db_ = std::make_unique<Database>(path_);
    // `value` has no declared type, so SQLite stores what is bound without converting it: the
    // string "007" stays text and does not become 7.
    db_->exec(
        "CREATE TABLE IF NOT EXISTS prefs ("
        "key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), "
        "value)");
    loadValues(*db_, values_);
    // The game flushes every frame: a lock held elsewhere fails the flush at once instead of stalling it, and
    // the log is copied back into the database off the frame.
    db_->setBusyTimeout(0);
    db_->checkpointInBackground();
    upsert_ = db_->prepare(
        "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    erase_ = db_->prepare("DELETE FROM prefs WHERE key = ?1");
    eraseAll_ = db_->prepare("DELETE FROM prefs");
}

Preferences::~Preferences() {
    // A store whose folder was removed (a test's data directory) has nowhere left to write.
    std::error_code ec;
    if (!dirty() || !db_ || !std::filesystem::exists(path_, ec)) return;
    try {
        write(true);  // the last chance: no leaving it for later
    } catch (const std::exception& e) {
        // Never throw from a destructor; the unflushed changes are lost, so say so.
        warn("preferences: last flush of {} failed: {}", path_.string(), e.what());
    }
}

const Preferences::Value* Preferences::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// A value of another kind is converted: the float 2.6 reads as 3, the string "12.6" as 13. NaN and
// text that is no number give the default, and the stored value stays as it is.
int Preferences::getInt(const std::string& key, int defaultValue) const {
    const Value* v = find(key);
    if (!v) return defaultValue;
    if (auto* i = std::get_if<int>(v)) return *i;
    if (auto* f = std::get_if<float>(v)) return roundToInt(*f, defaultValue);
    auto n = parseNumber(std::get<std::string>(*v));
    return n ? roundToInt(*n, defaultValue) : defaultValue;
}

float Preferences::getFloat(const std::string& key, float defaultValue) const {
    const Value* v = find(key);
    if (!v) return defaultValue;
    if (auto* f = std::get_if<float>(v)) return *f;
    if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
    auto n = parseNumber(std::get<std::string>(*v));
    return n ? static_cast<float>(*n) : defaultValue;
}

std::string Preferences::getString(const std::string& key, const std::string& defaultValue) const {
    const Value* v = find(key);
    if (!v) return defaultValue;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<int>(v)) return std::to_string(*i);
    return floatText(std::get<float>(*v));
}

// An unchanged value leaves changed_ alone, so setting the same number again causes no write. By
// bits, 0.0 and -0.0 count as different and are written.
void Preferences::set(const std::string& key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Same kind and value: nothing to write. NaN never equals itself, so compare floats by bits.
        bool same =
            it->second.index() == value.index() &&
            (std::holds_alternative<float>(value) ? std::bit_cast<uint32_t>(std::get<float>(value)) ==
                                                        std::bit_cast<uint32_t>(std::get<float>(it->second))
                                                  : it->second == value);
        if (same) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    changed_.insert(key);
}

void Preferences::setInt(const std::string& key, int value) { set(key, value); }
void Preferences::setFloat(const std::string& key, float value) { set(key, value); }
void Preferences::setString(const std::string& key, const std::string& value) { set(key, value); }

void Preferences::setFromText(const std::string& key, const std::string& text) {
    auto number = parseNumber(text);
    // Text with a point or an exponent is not whole, even when its value is: on a new key "3"
    // becomes an int, "3.0" and "1e3" floats. An existing key keeps its kind where the text allows
    // it: "3" on a float key stores 3.0f, while "2.5" turns an int key into a float.
    bool whole = number && std::nearbyint(*number) == *number && *number >= std::numeric_limits<int>::min() &&
                 *number <= std::numeric_limits<int>::max() && text.find_first_of(".eE") == std::string::npos;
    auto current = kind(key);
    if (current == PrefKind::String)
        setString(key, text);
    else if (current == PrefKind::Float && number)
        setFloat(key, static_cast<float>(*number));
    else if (current == PrefKind::Int && whole)
        setInt(key, static_cast<int>(*number));
    else if (whole)
        setInt(key, static_cast<int>(*number));
    else if (number)
        setFloat(key, static_cast<float>(*number));
    else
        setString(key, text);
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) != 0; }

std::optional<PrefKind> Preferences::kind(const std::string& key) const {
    const Value* v = find(key);
    if (!v) return std::nullopt;
    // Relies on PrefKind listing its values in the order of the variant's alternatives.
    return static_cast<PrefKind>(v->index());
}

std::vector<std::string> Preferences::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (auto& [k, v] : values_) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

void Preferences::deleteKey(const std::string& key) {
    // The key goes into changed_ although it is gone from the map; write finds it missing there
    // and so deletes its row. Deleting an unknown key notes nothing.
    if (values_.erase(key)) changed_.insert(key);
}

void Preferences::deleteAll() {
    if (values_.empty() && !dirty()) return;
    values_.clear();
    // Single notes are needless now that the whole table goes. Keys set after this are noted
    // again.
    changed_.clear();
    cleared_ = true;
}

void Preferences::flush() {
    if (!dirty() || !db_) return;
    const auto now = std::chrono::steady_clock::now();
    // After a failed write, calls within kRetryDelay return without trying and without throwing,
    // while problem_ still tells why. The pending changes stay noted.
    if (now < retryAt_) return;
    try {
        write(false);
    } catch (const StorageError& e) {
        retryAt_ = now + kRetryDelay;
        problem_ = savingProblem(e);
        throw;
    }
    problem_.clear();
}

void Preferences::write(bool wait) {
    // Declared before the transaction and so released after it: the commit or rollback still runs
    // within the turn, and a checkpoint that the commit asks for waits until it ends.
    Database::WriteTurn turn(*db_, wait);
    if (!turn.held()) return;
    Database::Transaction tx(*db_);
    // The erase must come before the inserts, or it would take the freshly set keys with it.
    if (cleared_) eraseAll_->run();
    for (const std::string& key : changed_) {
        const Value* v = find(key);
        if (!v) {
            erase_->bind(1, key);
            erase_->run();
            continue;
        }
        upsert_->bind(1, key);
        upsert_->bind(2, kKindNames[v->index()]);
        if (auto* i = std::get_if<int>(v))
            upsert_->bind(3, static_cast<std::int64_t>(*i));
        else if (auto* f = std::get_if<float>(v))
            upsert_->bind(3, static_cast<double>(*f));
        else
            upsert_->bind(3, std::get<std::string>(*v));
        upsert_->run();
    }
    tx.commit();
    // Forgotten only once the commit has gone through: if a statement or the commit throws, the
    // rollback leaves the table as it was and the next write repeats the lot.
    changed_.clear();
    cleared_ = false;
}

namespace {

// What the data directory was resolved from, compared without allocating: the game flushes every frame.
struct DirectoryInputs {
    std::uint64_t changes = ~std::uint64_t{0};
    std::string xdg, home;

    // Unset and empty count as the same, since capture stores an unset variable as an empty
    // string.
    static bool same(const std::string& seen, const char* now) { return now ? seen == now : seen.empty(); }
    bool current() const {
        return changes == dataDirectoryChanges() && same(xdg, std::getenv("XDG_DATA_HOME")) &&
               same(home, std::getenv("HOME"));
    }
    void capture() {
        changes = dataDirectoryChanges();
        const char* x = std::getenv("XDG_DATA_HOME");
        const char* h = std::getenv("HOME");
        xdg = x ? x : "";
        home = h ? h : "";
    }
};

}  // namespace

Preferences& prefs() {
    static std::unique_ptr<Preferences> store;
    static std::filesystem::path dir;
    static DirectoryInputs inputs;
    if (store && inputs.current()) return *store;
    inputs.capture();
    std::filesystem::path now;
    try {
        now = dataDirectoryPath();
    } catch (const StorageError&) {
        // No data directory at all: opening the store below fails and says why.
    }
    // The inputs can change and still lead to the same folder, such as a new HOME while
    // XDG_DATA_HOME is set; the open store is then kept.
    if (store && now == dir) return *store;
    store.reset();  // flushes what the old directory's store still holds
    dir = now;
    try {
        // dataDirectory() creates the folder, which the path lookup above does not. A failure
        // leaves an in-memory store in place, and with the same inputs later calls return it
        // without trying again.
        store = std::make_unique<Preferences>(dataDirectory() / "prefs.db");
    } catch (const StorageError& e) {
        store = Preferences::inMemory(std::string("the save folder cannot be used (") + e.what() + ")");
    }
    return *store;
}

}  // namespace platform
