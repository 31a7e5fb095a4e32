// The frame's own cost: objects whose components do nothing in update.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace {

struct Idle : platform::Component {
    int frames = 0;
    void update() override { ++frames; }
};

void FrameOfIdleObjects(benchmark::State& state) {
    platform::Engine engine;
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) engine.createObject("Idle").addComponent<Idle>();
    // One frame runs before the timing, so first-frame work for the new objects stays out of the
    // figure.
    engine.runFrame(1.0f / 60);
    for (auto _ : state) engine.runFrame(1.0f / 60);
    // Objects updated per second, inverted to seconds per object: a frame of 100 us over 10000
    // objects gives 1e-8 s, shown as 10n.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameOfIdleObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void DestroyAndCreate(benchmark::State& state) {
    platform::Engine engine;
    for (int i = 0; i < 10000; ++i) engine.createObject("Idle").addComponent<Idle>();
    for (auto _ : state) {
        // The new object is marked for destruction at once, so the 10000 idle ones remain the
        // standing population however many iterations run.
        engine.destroy(engine.createObject("Shot"));
        engine.runFrame(1.0f / 60);
    }
}
BENCHMARK(DestroyAndCreate)->Unit(benchmark::kMicrosecond);

}  // namespace
