// Walkable surface of a 1 km square test city (a grid of streets, raised pavements and building blocks): its
// build from nothing, its second load from this run's cache and from the cache file, and a 90-agent crowd.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/nav/nav_agent.h"
#include "platform/nav/register_nav.h"

using namespace platform;

namespace {

// The cache files go to a scratch data directory, removed at exit.
struct ScratchData {
    std::filesystem::path dir;
    // The global instance is constructed before main, so the variable is set before any benchmark
    // creates an engine.
    ScratchData() {
        std::string t = (std::filesystem::temp_directory_path() / "marrowvale-navbench-XXXXXX").string();
        if (mkdtemp(t.data())) dir = t;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~ScratchData() {
        // The error_code overload reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Removes the cache below the scratch folder but not the folder itself, so XDG_DATA_HOME stays
    // valid for the next build.
    void clearFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir / "marrowvale", ec);
    }
} scratch;

Mat4 at(float x, float y, float z) { return glm::translate(Mat4{1}, Vec3{x, y, z}); }

// 12 x 12 blocks of 66 m on an 80 m pitch: 14 m streets, pavements 15 cm up, four buildings a block with 4 m
// alleys between them, and a couple of low props on each pavement.
void city(Engine&, const NavBuildSettings&, NavGeometry& g) {
    // Centred at -0.25 and 0.5 thick, so its top is at y = 0. The blocks cover -480 to 480, which
    // leaves 20 m of ground on each side.
    g.addBox(at(0, -0.25f, 0), Vec3{0}, {1000, 0.5f, 1000});
    // The seed is local and fixed, so each call yields the same city; the reload benchmarks need
    // that to find their cached result again.
    uint32_t seed = 12345;
    auto rnd = [&] {
        // Unsigned arithmetic wraps at 32 bits by definition. Dropping the low 8 bits leaves 24,
        // which a float holds exactly, so the result is in [0, 1) and never rounds up to 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const float pitch = 80, block = 66, house = 29;
    for (int bz = 0; bz < 12; ++bz)
        for (int bx = 0; bx < 12; ++bx) {
            // Block centres run from -440 for index 0 to 440 for index 11.
            float cx = -480 + pitch * (static_cast<float>(bx) + 0.5f);
            float cz = -480 + pitch * (static_cast<float>(bz) + 0.5f);
            g.addBox(at(cx, 0.075f, cz), Vec3{0}, {block, 0.15f, block});
            for (int q = 0; q < 4; ++q) {
                float h = 8 + 32 * rnd();
                // Bit 0 of q picks the side in x and bit 1 the side in z, each 16.5 m from the
                // block's centre: q = 0 is (-16.5, -16.5), q = 3 is (16.5, 16.5).
                float hx = cx + ((q & 1) ? 1 : -1) * (house / 2 + 2);
                float hz = cz + ((q & 2) ? 1 : -1) * (house / 2 + 2);
                g.addBox(at(hx, 0.15f + h / 2, hz), Vec3{0}, {house - 4, h, house - 4},
                         NavGeometry::Kind::Obstacle);
            }
            // Prop centres fall from 32 m left of the block's centre to just under 28 m right of
            // it, near its low-z edge. They span y 0.15 to 0.65, so they stand on the pavement.
            for (int p = 0; p < 2; ++p)
                g.addBox(at(cx - block / 2 + 1 + 60 * rnd(), 0.4f, cz - block / 2 + 0.6f), Vec3{0},
                         {2, 0.5f, 0.5f});
        }
}

struct World {
    std::unique_ptr<Engine> engine;
    NavSystem* nav = nullptr;
    World() {
        registerNavTypes();
        engine = std::make_unique<Engine>();
        engine->random().setSeed(7);
        // Points into the engine, so it must not be used once the engine is reset.
        nav = &engine->requireSystem<NavSystem>();
        nav->setGeometrySource(city);
    }
};

// The last three counters show where the result came from, and so whether a benchmark took the
// path it is meant to time.
void report(benchmark::State& state, const NavBuildStats& s) {
    state.counters["tiles"] = s.tiles;
    state.counters["polygons"] = s.polygons;
    state.counters["built"] = s.built;
    state.counters["fromMemory"] = s.fromMemory;
    state.counters["fromFile"] = s.fromFile;
}

void BM_NavBuildCity(benchmark::State& state) {
    NavBuildStats last;
    for (auto _ : state) {
        state.PauseTiming();
        // Both caches are emptied before each build; otherwise the second iteration could load the
        // first one's result.
        NavSystem::clearMemoryCache();
        scratch.clearFiles();
        World w;
        state.ResumeTiming();
        w.nav->build();
        last = w.nav->lastBuild();
        state.PauseTiming();
        // Reset here, while the clock is stopped. Left to w's destructor, the teardown would run
        // after ResumeTiming and be counted.
        w.engine.reset();
        state.ResumeTiming();
    }
    report(state, last);
}
BENCHMARK(BM_NavBuildCity)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_NavLoadCityAgainFromMemory(benchmark::State& state) {
    // Starts from an empty memory cache, then one untimed build fills it; that World is gone
    // before the loop, so the cache outlives the engine that filled it.
    NavSystem::clearMemoryCache();
    { World().nav->build(); }
    NavBuildStats last;
    for (auto _ : state) {
        state.PauseTiming();
        World w;
        state.ResumeTiming();
        w.nav->build();
        last = w.nav->lastBuild();
        state.PauseTiming();
        w.engine.reset();
        state.ResumeTiming();
    }
    report(state, last);
}
BENCHMARK(BM_NavLoadCityAgainFromMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NavLoadCityAgainFromFile(benchmark::State& state) {
    NavSystem::clearMemoryCache();
    { World().nav->build(); }
    NavBuildStats last;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied in each iteration, since a load leaves its result in memory and the next one
        // would not touch the file.
        NavSystem::clearMemoryCache();
        World w;
        state.ResumeTiming();
        w.nav->build();
        last = w.nav->lastBuild();
        state.PauseTiming();
        w.engine.reset();
        state.ResumeTiming();
    }
    report(state, last);
    std::error_code ec;
    // The file is named by the build's hash as 16 hex digits padded with zeros: a hash of 255
    // gives 00000000000000ff.navcache.
    state.counters["fileMB"] =
        static_cast<double>(std::filesystem::file_size(
            scratch.dir / "marrowvale" / "navcache" / fmt::format("{:016x}.navcache", last.hash), ec)) /
        1e6;
}
BENCHMARK(BM_NavLoadCityAgainFromFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 90 pedestrians wandering: each takes a new random destination when it has (almost) stopped.
void BM_NavCrowd90(benchmark::State& state) {
    World w;
    w.nav->build();
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 90; ++i) {
        SceneObject& o = w.engine->createObject("Pedestrian");
        o.transform().setPosition(w.nav->randomPoint().point);
        agents.push_back(&o.addComponent<NavAgent>());
    }
    // An agent still waiting for its path is skipped, so its request is not replaced each step;
    // otherwise a desired speed below 0.1 counts as stopped.
    auto retarget = [&] {
        for (NavAgent* a : agents)
            if (!a->pathPending() && glm::length(a->desiredVelocity()) < 0.1f)
                a->setDestination(w.nav->randomPoint().point);
    };
    retarget();
    // The comma makes both calls the loop's body: 120 steps of 1/60 s, two simulated seconds
    // before the timing.
    for (int i = 0; i < 120; ++i) w.nav->animate(1.0f / 60), retarget();  // paths found, everyone walking
    for (auto _ : state) {
        w.nav->animate(1.0f / 60);
        retarget();
    }
    state.counters["crowd"] = w.nav->crowdSize();
}
// A fixed 1200 iterations time the same 20 simulated seconds on a fast or a slow machine.
BENCHMARK(BM_NavCrowd90)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
