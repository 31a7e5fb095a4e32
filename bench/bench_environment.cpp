/*
 * Points a benchmark process at scratch folders and headless drivers, then runs its registered
 * benchmarks.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/bench_support.h"
#include "platform/storage/data_directory.h"

namespace bench_support {

void prepareEnvironment(const std::string& name) {
    // The Android baseline, no display server, caches out of the home folder.
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    // The last argument 0 keeps a value that is already set, so the shell can choose another
    // driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto tmp = std::filesystem::temp_directory_path() / ("marrowvale-" + name);
    setenv("MESA_SHADER_CACHE_DIR", (tmp / "cache").c_str(), 0);
    setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 0);
    platform::setDataDirectory(tmp / "data");
}

int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the options it knows out of argv; anything left over ends the run with 1
    // before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_support
