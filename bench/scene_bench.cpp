// Loading a scene file of 5,000 objects: parse, build and wake.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/core/content.h"
#include "platform/scene/scene_manager.h"

namespace {

std::filesystem::path writeCity(int objects) {
    auto dir = std::filesystem::temp_directory_path() / "marrowvale-scene-bench";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream f(dir / "scenes" / "Bench.scene.json");
    f << R"({"format": "marrowvale-scene/1", "name": "Bench", "objects": [)";
    for (int i = 0; i < objects; ++i) {
        if (i) f << ",";
        // A block: a parent with one child, transforms and a tag, like a street lamp or a house.
        f << R"({"id": "o)" << i << R"(", "name": "Block)" << i << R"(", "tag": "Untagged", "position": [)"
          << (i % 100) * 10 << ", 0, " << (i / 100) * 10 << R"(], "rotation": [0, )" << i % 360
          << R"(, 0], "children": [{"name": "Lamp", "position": [0, 4, 0]}]})";
    }
    f << "]}";
    return dir;
}

void LoadScene(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    auto dir = writeCity(n / 2);  // each block is two objects
    platform::content().setRoots({dir});
    platform::Engine engine;
    auto& scenes = platform::SceneManager::of(engine);
    for (auto _ : state) {
        scenes.loadNow("Bench");
        state.PauseTiming();
        engine.runFrame(1.0f / 60);
        state.ResumeTiming();
    }
    state.counters["ms_per_1000_objects"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(dir);
}
BENCHMARK(LoadScene)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
