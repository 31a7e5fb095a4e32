// What the benchmark programs share: their environment (offscreen GLES 3.0, silent audio, caches and data in
// a scratch folder), the run itself, and for the game's benches the shipped content and the city.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace platform {
class Camera;
}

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

// A street view: where the player stands and which way the view looks.
struct Viewpoint {
    const char* name;
    platform::Vec3 player;
    float yaw;
};
// The city's four exit points, and its square.
inline const Viewpoint kExitPoints[] = {{"ToGarage", {-737.65f, 20.58f, 229.37f}, 6},
                                        {"ToExam", {-698.17f, 20, 205.39f}, -80},
                                        {"ToHome", {510, 20.187f, 298.43f}, -27},
                                        {"ToPolice", {679.2f, 20.197f, 561.9f}, -121.2f}};
inline const Viewpoint kSquare{"the square", {75, 20.12f, 345}, 0};

// Stands the camera where the player's rig puts it behind a player at `v`.
void placeCamera(platform::Camera& cam, const Viewpoint& v);

}  // namespace bench_support
