// The headless city simulation frame (physics, traffic AI, pedestrians' crowd, game logic; no drawing) with
// the largest traffic a device gets (10 cars, 9 pedestrians) and ten times that, in milliseconds per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "game/police/ai_vehicle.h"
#include "game/police/traffic_spawner.h"
#include "game/register.h"
#include "platform/app/program.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/core/project.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_directory.h"

namespace {

using namespace platform;

void CityFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Engine engine;
    addEngineSystems(engine);
    engine.device().setMemoryMB(4000);
    auto& scenes = SceneManager::of(engine);
    scenes.setWaitForParses(true);
    scenes.loadNow("City");
    engine.runFrame(1.0f / 60);
    auto* traffic = game::AIContoller::manager.get();
    auto* spawner = engine.findWithTag("Player")->getComponent<game::CreateAI>();
    if (!traffic || !spawner) {
        state.SkipWithError("the city has no traffic");
        return;
    }
    traffic->maxVehicles = 10 * scale;
    traffic->maxHumans = 9 * scale;
    // Fill the streets fast and wide; the despawner keeps what stays within its reach.
    spawner->InstantiateTime = 0;
    spawner->offsetDistance = 12;
    spawner->max = 145;
    spawner->min = 0;
    for (int i = 0; i < 60 * 60 && (traffic->currentVehicles < traffic->maxVehicles ||
                                    traffic->currentHumans < traffic->maxHumans);
         ++i)
        engine.runFrame(1.0f / 60);
    for (auto _ : state) engine.runFrame(1.0f / 60);
    state.counters["cars"] = traffic->currentVehicles;
    state.counters["pedestrians"] = traffic->currentHumans;
    state.SetLabel(std::to_string(scale) + "x");
}
BENCHMARK(CityFrame)->Name("CityFrame/1x")->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CityFrame)->Name("CityFrame/10x")->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto tmp = std::filesystem::temp_directory_path() / "marrowvale-traffic-bench";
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
