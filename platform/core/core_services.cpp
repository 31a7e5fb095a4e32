// The small process-wide services: handles, random numbers, the log, device facts, content folders, project
// settings and the asset cache.
#include <sys/sysinfo.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/asset.h"
#include "platform/core/bounded_json.h"
#include "platform/core/content.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/project.h"
#include "platform/core/random.h"

namespace platform {

// ---------------------------------------------------------------- handles

HandleTable& HandleTable::instance() {
    static HandleTable t;
    return t;
}

// Takes the most recently freed slot before growing the table. The slot keeps the generation that
// release() gave it, so handles to its former object no longer match.
HandleTable::Handle HandleTable::acquire(Object* object) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = object;
    return {index, slots_[index].generation};
}

void HandleTable::release(Handle h) {
    // A second release of the same handle stops here because the generation has moved on. Without
    // this the index would enter free_ twice and two objects would share a slot.
    if (h.index >= slots_.size() || slots_[h.index].generation != h.generation) return;
    Slot& s = slots_[h.index];
    s.object = nullptr;
    // On wraparound the count goes from its maximum to 1, so release never leaves a slot at
    // generation 0.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.index);
}

// ---------------------------------------------------------------- random

int Random::range(int min, int maxExclusive) {
    // An empty or reversed range gives min, which also keeps the modulo below from dividing by
    // zero.
    if (maxExclusive <= min) return min;
    // Widened before subtracting: from the lowest int to the highest the span is 4294967295, too
    // large for an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(engine_() % span));
}

// value() can return 1, so unlike the int overload this one does not exclude the upper end.
float Random::range(float min, float max) { return min + (max - min) * value(); }

float Random::value() {
    // 24 bits: every float in [0, 1] at that spacing, both ends reachable.
    return static_cast<float>(engine_() >> 40) / static_cast<float>((1u << 24) - 1);
}

// ---------------------------------------------------------------- log

void Log::write(LogLevel level, std::string line) {
    // Comes before the push, because the move there takes the text out of line.
    if (echo) echo(level, line);
    lines_.push_back(std::move(line));
    if (lines_.size() > kKeptLines) lines_.pop_front();
}

bool Log::contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int Log::count(std::string_view text) const {
    int n = 0;
    for (auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

// ---------------------------------------------------------------- device

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is taken to start in March, which puts the leap day at its very end. January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too: year -1 falls in era -1 with yoe 399, so yoe stays
    // within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. 1 March gives 2 / 5 = 0 and 1 April gives 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and doe is 135080; 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // m must be 1 to 12, as it indexes the table directly.
    return m == 2 && leap ? 29 : d[m - 1];
}
}  // namespace

int64_t LocalDateTime::toSeconds() const {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::fromSeconds(int64_t s) {
    // Rounds down, so that rem is 0 to 86399 before 1970 as well. For s = -1 days is -1 and rem is
    // 86399, which is 1969-12-31T23:59:59.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rem = s - days * 86400;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: for doe 146096 the sum is 145999 and the year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the day formula of daysFromCivil, with March as month 0. For doy 31, mp is 157 / 153
    // = 1 and d is 31 - 31 + 1 = 1, so 1 April.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    LocalDateTime t;
    // January and February were counted in the March-based year before, so they get the one back.
    t.year = static_cast<int>(y + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem / 60 % 60);
    t.second = static_cast<int>(rem % 60);
    return t;
}

int LocalDateTime::dayOfWeek() const {
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // days % 7 can be as low as -6, and adding 11 keeps the sum positive. Day 0 gives 11 % 7 = 4,
    // and day -1 gives 10 % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::string LocalDateTime::iso() const {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

std::optional<LocalDateTime> LocalDateTime::parse(const std::string& text) {
    LocalDateTime t;
    char sep = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &t.year, &t.month, &t.day, &sep, &t.hour,
                        &t.minute, &t.second);
    // A date alone fills 3 fields and means midnight; date and time fill 7, counting the
    // separator. "2026-03-05T13:45" stops at 6 and is refused.
    if (n == 3) {
        t.hour = t.minute = t.second = 0;
    } else if (n != 7 || (sep != 'T' && sep != ' ')) {
        return std::nullopt;
    }
    // The month has to be tested before daysInMonth runs, because that call indexes a table with
    // it.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour < 0 ||
        t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}

int Device::memoryMB() const {
    if (memoryOverride_) return *memoryOverride_;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes. The product is formed in 64 bits, as the byte count
    // can exceed 32.
    return static_cast<int>(static_cast<uint64_t>(info.totalram) * info.mem_unit / (1024 * 1024));
}

LocalDateTime Device::now() const {
    if (clockSet_) {
        // Without an engine the set clock stands still. Fractions of a second are cut off when
        // elapsed is added.
        double elapsed = Engine::exists() ? Engine::current().time().unscaledTime - clockSetAt_ : 0;
        return clockSet_->addSeconds(static_cast<int64_t>(elapsed));
    }
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void Device::setNow(const LocalDateTime& t) {
    clockSet_ = t;
    // The baseline for now(). When there is no engine it is 0, so now() later adds the whole
    // unscaled time of the engine it finds.
    clockSetAt_ = Engine::exists() ? Engine::current().time().unscaledTime : 0;
}

std::string Device::locale() const {
    if (locale_) return *locale_;
    // LC_ALL is asked first because it overrides the others. "C" and "POSIX" name no language, so
    // the search goes on past them.
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") {
            std::string s(v);
            // Cuts off the encoding: "de_DE.UTF-8" becomes "de_DE". With no dot, find gives npos
            // and the whole string stays.
            return s.substr(0, s.find('.'));
        }
    }
    return "en_US";
}

std::string Device::groupSeparator() const {
    // Just the language counts, so "pt_BR" and "pt_PT" group alike.
    std::string lang = locale().substr(0, 2);
    static const std::set<std::string> dot = {"de", "es", "it", "nl", "pt", "tr", "id",
                                              "da", "el", "ro", "hr", "sl", "vi"};
    static const std::set<std::string> space = {"fr", "ru", "pl", "cs", "sk", "sv", "fi", "nb", "no",
                                                "uk", "hu", "bg", "hy", "kk", "lt", "lv", "et", "be"};
    if (dot.count(lang)) return ".";
    // A no-break space, so that a number is not split across two lines. In UTF-8 it takes two
    // bytes, which is why separators are strings and not chars.
    if (space.count(lang)) return "\u00a0";
    return ",";
}

std::string Device::groupDigits(long long value) const {
    // Negated as unsigned, because the magnitude of the lowest long long does not fit in a long
    // long.
    std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long long>(value) : value);
    std::string sep = groupSeparator(), out;
    // Length of the short first group. 1234567 has lead 1, so separators go before digits 1 and 4:
    // "1,234,567". With six digits lead is 0, and the i > 0 test keeps a separator off the front.
    int lead = static_cast<int>(digits.size() % 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out += sep;
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// ---------------------------------------------------------------- content folders

ContentFolders& ContentFolders::instance() {
    static ContentFolders c;
    return c;
}

std::optional<std::filesystem::path> ContentFolders::find(const std::string& relative) const {
    std::filesystem::path rel(relative);
    // An absolute path would replace the root in the join below, and ".." could climb out of it.
    // The test is on the text, so a name like "a..b" is refused too.
    if (rel.is_absolute() || relative.find("..") != std::string::npos) return std::nullopt;
    // Goes from the last root to the first, which is what lets later folders win.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) {
        auto p = *it / rel;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::vector<std::string> ContentFolders::list(const std::string& dir, const std::string& suffix) const {
    // The set merges a path found under several roots and returns the names sorted, whatever order
    // the directories are read in.
    std::set<std::string> names;
    for (auto& root : roots_) {
        std::error_code ec;
        auto base = root / dir;
        if (!std::filesystem::is_directory(base, ec)) continue;
        for (auto& e : std::filesystem::recursive_directory_iterator(base, ec)) {
            if (!e.is_regular_file()) continue;
            // Relative to the root and not to dir, with forward slashes, so that a returned name
            // can be given to find() as it is.
            std::string rel = std::filesystem::relative(e.path(), root).generic_string();
            if (rel.size() >= suffix.size() &&
                rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.insert(rel);
        }
    }
    return {names.begin(), names.end()};
}

std::string ContentFolders::readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    // An empty file inserts nothing and the result is an empty string, not an error.
    ss << in.rdbuf();
    return ss.str();
}

// ---------------------------------------------------------------- project settings

ProjectSettings& ProjectSettings::instance() {
    static ProjectSettings p;
    return p;
}

ProjectSettings::ProjectSettings() { reset(); }

void ProjectSettings::reset() {
    layers_ = {};
    // Layer 3 is left without a name, and layer() does not match empty names.
    const char* builtin[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    for (int i = 0; i < 6; ++i) layers_[static_cast<size_t>(i)] = builtin[i];
    // Bit b of entry a says that layers a and b collide; with all bits set, every pair does.
    collides_.fill(0xFFFFFFFFu);
    axes_ = nlohmann::json::array();
    settings_ = nlohmann::json::object();
}

void ProjectSettings::load() {
    // Comes first, so that a missing project.json leaves the defaults and a second load keeps
    // nothing of the first.
    reset();
    auto path = content().find("project.json");
    if (!path) return;
    std::string text = ContentFolders::readFile(*path);
    nlohmann::json j;
    try {
        j = parseBoundedJson(text);
    } catch (const JsonError& e) {
        throw std::runtime_error(path->string() + ": " + e.what());
    }
    loadJson(j, path->string());
}

// Applies what j contains on top of the present state and leaves absent sections alone. Layers are
// read before the collision matrix, because its pairs may use the names defined there. An error
// throws midway, and what was applied before it stays.
void ProjectSettings::loadJson(const nlohmann::json& j, const std::string& source) {
    auto fail = [&](const std::string& where, const std::string& what) {
        throw std::runtime_error(source + ": " + where + ": " + what);
    };
    if (!j.is_object()) fail("/", "expected an object");
    if (j.contains("layers")) {
        const auto& l = j["layers"];
        if (!l.is_object()) fail("/layers", "expected an object of number: name");
        for (auto& [k, v] : l.items()) {
            // A key that is no number makes stoi throw and leaves n at -1, so it ends in the same
            // error as a number out of range.
            int n = -1;
            try {
                n = std::stoi(k);
            } catch (const std::exception&) {
            }
            if (n < 0 || n > 31 || !v.is_string())
                fail("/layers/" + k, "expected a layer number 0-31 and a name");
            layers_[static_cast<size_t>(n)] = v.get<std::string>();
        }
    }
    if (j.contains("collisionMatrix")) {
        // A list of layer pairs that do not collide: [["Player", "UI"], ...]
        const auto& m = j["collisionMatrix"];
        if (!m.is_object() || !m.contains("ignore") || !m["ignore"].is_array())
            fail("/collisionMatrix", "expected {\"ignore\": [[layerA, layerB], ...]}");
        for (size_t i = 0; i < m["ignore"].size(); ++i) {
            const auto& pair = m["ignore"][i];
            // Takes a layer by number or by name. An unknown name and a value of another type both
            // come out as -1 and are reported with the index of the pair.
            auto layerOf = [&](const nlohmann::json& v) {
                int n = v.is_number_integer() ? v.get<int>()
                        : v.is_string()       ? layer(v.get<std::string>())
                                              : -1;
                if (n < 0 || n > 31)
                    fail("/collisionMatrix/ignore/" + std::to_string(i), "unknown layer " + v.dump());
                return n;
            };
            if (!pair.is_array() || pair.size() != 2)
                fail("/collisionMatrix/ignore/" + std::to_string(i), "expected a pair of layers");
            setLayersCollide(layerOf(pair[0]), layerOf(pair[1]), false);
        }
    }
    if (j.contains("inputAxes")) {
        if (!j["inputAxes"].is_array()) fail("/inputAxes", "expected a list of axes");
        axes_ = j["inputAxes"];
    }
    if (j.contains("settings")) {
        if (!j["settings"].is_object()) fail("/settings", "expected an object");
        settings_ = j["settings"];
    }
}

int ProjectSettings::layer(const std::string& name) const {
    // Unused layers are stored as "", so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i] == name) return static_cast<int>(i);
    return -1;
}

void ProjectSettings::setLayersCollide(int a, int b, bool on) {
    // Each layer's bit goes into the other's entry, so the table stays symmetric: for 2 and 5, bit
    // 5 in entry 2 and bit 2 in entry 5.
    uint32_t ba = 1u << (b & 31), bb = 1u << (a & 31);
    if (on) {
        collides_[a & 31] |= ba;
        collides_[b & 31] |= bb;
    } else {
        collides_[a & 31] &= ~ba;
        collides_[b & 31] &= ~bb;
    }
}

const nlohmann::json& ProjectSettings::setting(const std::string& key) const {
    // Static, so that the reference returned for a missing key stays valid. A reference to a found
    // setting points into settings_ and lasts until that is replaced.
    static const nlohmann::json none;
    auto it = settings_.find(key);
    return it == settings_.end() ? none : *it;
}

std::string ProjectSettings::settingString(const std::string& key, const std::string& fallback) const {
    const auto& v = setting(key);
    // A value of another type counts as missing and gives the fallback.
    return v.is_string() ? v.get<std::string>() : fallback;
}

// ---------------------------------------------------------------- assets

Assets& Assets::instance() {
    static Assets a;
    return a;
}

void Assets::addLoader(const std::string& kind, Loader loader, Keep keep) {
    // A second loader for a kind replaces the first; assets already cached stay as they are.
    loaders_[kind] = {std::move(loader), keep};
}

std::shared_ptr<Asset> Assets::load(const std::string& key) {
    // used does not keep the asset alive. When its last owner has let go, lock() fails and the
    // asset is loaded again.
    if (auto it = cache_.find(key); it != cache_.end())
        if (auto a = it->second.used.lock()) return a;
    auto colon = key.find(':');
    // Splits at the first colon, so the name may contain more: "clip:a:b" has kind "clip" and name
    // "a:b".
    if (colon == std::string::npos)
        throw AssetError("asset reference \"" + key + "\" has no kind (like \"clip:\")");
    std::string kind = key.substr(0, colon), name = key.substr(colon + 1);
    auto it = loaders_.find(kind);
    if (it == loaders_.end()) throw AssetError("no loader for assets of kind \"" + kind + "\" (" + key + ")");
    std::shared_ptr<Asset> a;
    try {
        a = it->second.load(name);
    } catch (const std::exception& e) {
        // Adds the key to the loader's message, so an asset that loads another reports the whole
        // chain.
        throw AssetError("asset \"" + key + "\": " + e.what());
    }
    if (!a) throw AssetError("asset \"" + key + "\" not found");
    a->key_ = key;
    // The first pointer owns the asset for Keep::always and is null otherwise; the second is the
    // weak one that the lookup above locks. Nothing is cached when loading fails, so the next call
    // tries again.
    cache_[key] = {it->second.keep == Keep::always ? a : nullptr, a};
    return a;
}

}  // namespace platform
