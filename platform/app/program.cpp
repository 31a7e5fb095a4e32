#include "platform/app/program.h"

#include <unistd.h>

#include <iostream>

#include "platform/app/options.h"
#include "platform/app/script_runner.h"
#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/scene/scene_manager.h"

#ifndef MARROWVALE_CONTENT_DIR
#define MARROWVALE_CONTENT_DIR "content"
#endif

namespace platform {

namespace {

constexpr float kScriptFrame = 1.0f / 60.0f;

std::filesystem::path shippedContent(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0);
    for (auto candidate : {exe.parent_path() / "content", exe.parent_path() / "../share/marrowvale/content"})
        if (std::filesystem::is_regular_file(candidate / "project.json")) return candidate;
    return MARROWVALE_CONTENT_DIR;
}

void echoToStdout(LogLevel level, const std::string& line) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::cout << prefix << line << "\n";
}

// Commands a script reaches through the engine modules.
void addModuleCommands(ScriptRunner&, Engine&) {}

int runHeadless(Engine& engine, const ProgramOptions& o) {
    SceneManager::of(engine).setWaitForParses(true);
    auto step = [&engine] { engine.runFrame(kScriptFrame); };
    if (o.script) {
        ScriptRunner runner(engine, step);
        addModuleCommands(runner, engine);
        return runner.run(*o.script);
    }
    // Without a script a headless run plays the frames asked for, or until the game quits.
    for (long long i = 0; (!o.frames || i < *o.frames) && !engine.quitRequested(); ++i) step();
    return 0;
}

}  // namespace

void registerEngineTypes() {}

int runProgram(int argc, char** argv, const std::function<void()>& registerGame) {
    ProgramOptions o;
    try {
        o = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "marrowvale: " << e.what() << "\n" << usageLine() << "\n";
        return 2;
    }
    if (o.help) {
        std::cout << usageLine() << "\n";
        return 0;
    }
    if (o.version) {
        std::cout << "marrowvale " << MARROWVALE_VERSION << "\n";
        return 0;
    }
    std::vector<std::filesystem::path> roots{shippedContent(argv[0])};
    roots.insert(roots.end(), o.contentDirs.begin(), o.contentDirs.end());
    content().setRoots(roots);
    try {
        project().load();
        registerEngineTypes();
        registerGame();
    } catch (const std::exception& e) {
        std::cerr << "marrowvale: " << e.what() << "\n";
        return 1;
    }
    Engine engine;
    engine.random().setSeed(o.seed);
    engine.device().setScreenSize(o.width, o.height);
    engine.device().setFullScreen(o.fullscreen);
    bool headless = o.headless || (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"));
    if (headless) engine.log().echo = echoToStdout;
    try {
        SceneManager::of(engine).loadNow(o.scene);
    } catch (const std::exception& e) {
        std::cerr << "marrowvale: " << e.what() << "\n";
        return 1;
    }
    int status = runHeadless(engine, o);
    return status;
}

}  // namespace platform
