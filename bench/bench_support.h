// What the benchmark programs share: their environment (offscreen GLES 3.0, silent audio, caches and data in
// a scratch folder), the run itself, and for the game's benches the shipped content and the city.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace bench_support {

// Sets the environment before anything opens a window or a device; `name` names the scratch folder.
void prepareEnvironment(const std::string& name);
// Runs the registered benchmarks with the command line's options.
int runBenchmarks(int argc, char** argv);

// The shipped content and project, the engine's and the game's types registered.
void loadGameContent();

// The shipped city loaded in a fresh engine with all its systems, scenes parsed before the call returns.
struct City {
    platform::Engine engine;
    explicit City(int screenWidth = 0, int screenHeight = 0);
};

}  // namespace bench_support
