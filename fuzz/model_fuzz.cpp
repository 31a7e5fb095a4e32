// A model file (.glb) as a mod or a damaged download gives it: read as the renderer reads one.
#include <exception>

#include "fuzz/fuzz_support.h"
#include "platform/render/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpProcess();
    std::string path = fuzzing::writeScratch("Fuzzed.glb", data, size);
    try {
        platform::loadGltf(path, "Fuzz/Fuzzed");
    } catch (const std::exception&) {
    }
    return 0;
}
