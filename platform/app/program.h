// The marrowvale program: command line, content and data folders, the first scene, then a window or a
// headless run (playing a script when given one).
#pragma once

#include <functional>

namespace platform {

// Registers every engine component type; the game adds its own through `registerGame`.
void registerEngineTypes();

class Engine;
// Creates the engine's servers in the order their frame hooks must run.
void addEngineSystems(Engine& engine);

class ScriptRunner;
// The script commands that reach the engine modules (keys, taps, preferences, services, screenshots).
void addModuleCommands(ScriptRunner& runner, Engine& engine);

// Before any thread starts: every thread allocates from one heap (runProgram does it first).
void useOneHeapArena();

int runProgram(int argc, char** argv, const std::function<void()>& registerGame);

}  // namespace platform
