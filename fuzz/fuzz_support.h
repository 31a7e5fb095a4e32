// What every fuzz target shares: the shipped content, every component type registered, the scripted services
// and a scratch data folder, set up once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace fuzzing {

// Idempotent; call at the top of every input.
void setUpProcess();

// A fresh engine with the program's servers, quiet, as the headless program makes it.
std::unique_ptr<platform::Engine> makeEngine();

// A file in the scratch folder holding `text`; the same path for every call with the same name.
std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size);

// The scratch content folder laid over the shipped one (its scenes/ and animation/ take fuzzed files).
const std::string& overlayRoot();

}  // namespace fuzzing
