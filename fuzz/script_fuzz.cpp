// A scripted play, line by line, against the menu the program starts in. Each input may run a few seconds
// of frames.
#include <exception>
#include <sstream>
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "platform/app/program.h"
#include "platform/app/script_runner.h"
#include "platform/scene/scene_manager.h"

namespace {

constexpr int kFrameBudget = 300;

struct OutOfFrames : std::exception {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpProcess();
    auto engine = fuzzing::makeEngine();
    platform::SceneManager::of(*engine).setWaitForParses(true);
    platform::SceneManager::of(*engine).loadNow("ToMenu");
    int frames = 0;
    platform::ScriptRunner runner(*engine, [&] {
        if (++frames > kFrameBudget) throw OutOfFrames{};
        engine->runFrame(1.0f / 60.0f);
    });
    platform::addModuleCommands(runner, *engine);
    // Left out: commands that write files where a line says, or play on past the frame budget.
    for (const char* command : {"screenshot", "state", "soak"})
        runner.addCommand(command, [](const std::vector<platform::ScriptToken>&) {});
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    try {
        while (std::getline(in, line) && !engine->quitRequested()) {
            try {
                runner.execute(line);
            } catch (const platform::ScriptError&) {
            } catch (const std::runtime_error&) {
                // Errors of what a line reached (a scene refused, a field that does not take the value).
            }
        }
    } catch (const OutOfFrames&) {
    }
    return 0;
}
