// The street view of the shipped city from each of the four exit points on the offscreen software renderer at
// 1280 x 720: a whole frame (update, visibility, drawing, finish) per iteration, with its draw calls. Its CPU
// time is every thread's, the rasteriser's too: on a busy machine a steadier figure of the frame's work than
// the wall clock. The same run draws the bare renderer with nothing loaded, as the floor the city's cost
// stands on.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"

namespace {

using namespace platform;

void StreetView(benchmark::State& state) {
    const bench_support::Viewpoint& e = bench_support::kExitPoints[state.range(0)];
    bench_support::City city(1280, 720);
    Engine& engine = city.engine;
    bench_support::placeCamera(*Camera::main(), e);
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
    state.counters["shadow_draw_calls"] = rs.stats().shadowDrawCalls;
    state.counters["triangles"] = rs.stats().triangles;
    state.SetLabel(e.name);
}
BENCHMARK(StreetView)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(3);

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
    bench_support::prepareEnvironment("city-bench");
    bench_support::loadGameContent();
    return bench_support::runBenchmarks(argc, argv);
}
