// The street view of the shipped city from each of the four exit points on the offscreen software renderer at
// 1280 x 720: a whole frame (update, visibility, drawing, finish) per iteration, with its draw calls. The
// same run draws the bare renderer with nothing loaded, as the floor the city's cost stands on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "game/register.h"
#include "platform/app/program.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/core/project.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_directory.h"

namespace {

using namespace platform;

struct ExitPoint {
    const char* name;
    Vec3 player;
    float yaw;
};
const ExitPoint kExits[] = {{"ToGarage", {-737.65f, 20.58f, 229.37f}, 6},
                            {"ToExam", {-698.17f, 20, 205.39f}, -80},
                            {"ToHome", {510, 20.187f, 298.43f}, -27},
                            {"ToPolice", {679.2f, 20.197f, 561.9f}, -121.2f}};

void StreetView(benchmark::State& state) {
    const ExitPoint& e = kExits[state.range(0)];
    Engine engine;
    addEngineSystems(engine);
    engine.device().setScreenSize(1280, 720);
    auto& scenes = SceneManager::of(engine);
    scenes.setWaitForParses(true);
    scenes.loadNow("City");
    // The camera rig's place behind the player, as the tour stands it.
    Camera* cam = Camera::main();
    Vec3 fwd{std::sin(e.yaw * kDeg2Rad), 0, std::cos(e.yaw * kDeg2Rad)};
    cam->transform().setPosition(e.player + Vec3(0, 3, 0) - fwd * 5.0f);
    cam->transform().setEulerAngles({8, e.yaw, 0});
    for (int i = 0; i < 90; ++i) engine.runFrame(1.0f / 60);  // the districts around stream in
    auto& rs = engine.requireSystem<RenderSystem>();
    if (!rs.drawNow()) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    for (auto _ : state) {
        engine.runFrame(1.0f / 60);
        rs.drawNow();  // ends with glFinish
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = rs.stats().drawCalls;
    state.counters["triangles"] = rs.stats().triangles;
    state.SetLabel(e.name);
}
BENCHMARK(StreetView)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void EmptyFrame(benchmark::State& state) {
    Engine engine;
    engine.device().setScreenSize(1280, 720);
    engine.createObject("Cam").addComponent<Camera>().object().tag = "MainCamera";
    auto& rs = engine.requireSystem<RenderSystem>();
    if (!rs.drawNow()) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    for (auto _ : state) {
        engine.runFrame(1.0f / 60);
        rs.drawNow();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto tmp = std::filesystem::temp_directory_path() / "marrowvale-city-bench";
    setenv("MESA_SHADER_CACHE_DIR", (tmp / "cache").c_str(), 0);
    setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 0);
    setDataDirectory(tmp / "data");
    content().setRoots({MARROWVALE_BENCH_CONTENT});
    project().load();
    registerEngineTypes();
    game::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
