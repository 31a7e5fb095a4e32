// A scene file from anywhere (a mod, a damaged download) is loaded as the game loads one, then unloaded.
#include <exception>

#include "fuzz/fuzz_support.h"
#include "platform/scene/scene_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpProcess();
    fuzzing::writeScratch("overlay/scenes/Fuzzed.scene.json", data, size);
    auto engine = fuzzing::makeEngine();
    try {
        platform::SceneManager::of(*engine).loadNow("Fuzzed");
        for (int i = 0; i < 3; ++i) engine->runFrame(1.0f / 60.0f);
    } catch (const std::exception&) {
        // Refusing a bad file is the point; crashing, hanging or leaking is not.
    }
    return 0;
}
