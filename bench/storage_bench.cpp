// Preference flushes (unchanged store: should cost nothing; three changed keys: one small commit) and an
// atomic record write (temp file, fsync, rename, directory fsync).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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
