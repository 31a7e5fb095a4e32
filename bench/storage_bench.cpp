// Preference flushes (unchanged store: should cost nothing; three changed keys: one small commit), the tail
// of changed flushes against raw SQLite doing the same commits, and an atomic record write (temp file, fsync,
// rename, directory fsync).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage/data_directory.h"
#include "platform/storage/preferences.h"
#include "platform/storage/record_file.h"

namespace {

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "marrowvale-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
        path = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void fill(platform::Preferences& p) {
    for (int i = 0; i < 100; ++i) p.setInt("key" + std::to_string(i), i);
    p.flush();
}

void BM_FlushUnchanged(benchmark::State& state) {
    ScratchDir dir;
    platform::Preferences p(dir.path / "prefs.db");
    fill(p);
    for (auto _ : state) p.flush();
}
BENCHMARK(BM_FlushUnchanged)->Unit(benchmark::kMicrosecond);

void BM_FlushThreeChanged(benchmark::State& state) {
    ScratchDir dir;
    platform::Preferences p(dir.path / "prefs.db");
    fill(p);
    int n = 0;
    for (auto _ : state) {
        ++n;
        p.setInt("key1", n);
        p.setFloat("volume", static_cast<float>(n) * 0.5f);
        p.setString("name", std::to_string(n));
        p.flush();
    }
}
BENCHMARK(BM_FlushThreeChanged)->Unit(benchmark::kMicrosecond);

// Percentiles of single operations, in microseconds, as the benchmark's counters: a frame sees the worst
// flush, not the mean.
void reportPercentiles(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = us.back();
}

// Enough flushes, back to back, that the log fills and is copied back many times over (every ~1000 pages).
constexpr int kTailFlushes = 20000;

double microsecondsOf(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Only flushes that wrote count; one that met the log being copied back (and left its changes for the
// next flush, at once) is counted apart as "deferred".
void BM_FlushTail(benchmark::State& state) {
    ScratchDir dir;
    platform::Preferences p(dir.path / "prefs.db");
    fill(p);
    int n = 0;
    double deferred = 0;
    std::vector<double> us;
    for (auto _ : state) {
        ++n;
        p.setInt("money", n);
        p.setInt("gem", n / 3);
        p.setString("name", std::to_string(n));
        while (true) {
            double t = microsecondsOf([&] { p.flush(); });
            if (!p.dirty()) {
                us.push_back(t);
                break;
            }
            ++deferred;
        }
    }
    reportPercentiles(state, us);
    state.counters["deferred"] = deferred;
}
BENCHMARK(BM_FlushTail)->Iterations(kTailFlushes)->Unit(benchmark::kMicrosecond);

// The same commits straight on SQLite, as a program would write them with its defaults for WAL (the log is
// checkpointed inside the commit that fills it).
void BM_RawSqliteCommitTail(benchmark::State& state) {
    ScratchDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path / "raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, &upsert, nullptr);
    auto put = [&](const char* key, const char* kind, const std::string& value) {
        sqlite3_bind_text(upsert, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, kind, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    };
    int n = 0;
    std::vector<double> us;
    for (auto _ : state) {
        ++n;
        us.push_back(microsecondsOf([&] {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            put("money", "int", std::to_string(n));
            put("gem", "int", std::to_string(n / 3));
            put("name", "string", std::to_string(n));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }));
    }
    reportPercentiles(state, us);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteCommitTail)->Iterations(kTailFlushes)->Unit(benchmark::kMicrosecond);

// What the economy store does every frame: three writes of unchanged values and a flush, through the
// accessor.
void BM_FrameOfUnchangedWrites(benchmark::State& state) {
    ScratchDir dir;
    platform::setDataDirectory(dir.path);
    for (auto _ : state) {
        platform::prefs().setInt("money", 1500);
        platform::prefs().setInt("gem", 20);
        platform::prefs().setInt("lvl", 2);
        platform::prefs().flush();
    }
    platform::setDataDirectory({});
}
BENCHMARK(BM_FrameOfUnchangedWrites)->Unit(benchmark::kMicrosecond);

struct BenchSave {
    static constexpr const char* kRecordName = "BenchSave";
    int money = 0;
    std::string player = "Ada";
    std::vector<int> cars = {1, 2, 3, 4, 5, 6, 7, 8};
    float fuel = 0.5f;
    static void describe(platform::RecordBuilder<BenchSave>& b) {
        b.field("money", &BenchSave::money)
            .field("player", &BenchSave::player)
            .field("cars", &BenchSave::cars)
            .field("fuel", &BenchSave::fuel);
    }
};

void BM_RecordWrite(benchmark::State& state) {
    ScratchDir dir;
    BenchSave s;
    for (auto _ : state) {
        ++s.money;
        platform::writeRecord(dir.path / "save.rec", s);
    }
}
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMicrosecond);

void BM_RecordRead(benchmark::State& state) {
    ScratchDir dir;
    platform::writeRecord(dir.path / "save.rec", BenchSave{});
    for (auto _ : state) benchmark::DoNotOptimize(platform::readRecord<BenchSave>(dir.path / "save.rec"));
}
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMicrosecond);

}  // namespace
