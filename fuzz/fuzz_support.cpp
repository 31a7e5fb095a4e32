/*
 * Gives fuzz targets a process-wide environment and a fresh engine for each input. The first setup
 * call points content and data at a per-process scratch folder and registers the types; later
 * calls only reset the registry's statics. Engines should be made after that, since they rely on
 * this shared state.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/register.h"
#include "platform/app/program.h"
#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/core/reflection.h"
#include "platform/services/services.h"
#include "platform/storage/data_directory.h"

namespace fuzzing {

namespace {

std::filesystem::path& scratch() {
    static std::filesystem::path dir = [] {
        // One folder per process: parallel fuzzing jobs must not share files.
        auto d = std::filesystem::temp_directory_path() / ("marrowvale-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "overlay");
        std::filesystem::create_directories(d / "data");
        return d;
    }();
    return dir;
}

}  // namespace

void setUpProcess() {
    static bool done = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::content().setRoots({MARROWVALE_CONTENT_DIR, overlayRoot()});
        platform::setDataDirectory(scratch() / "data");
        platform::setDefaultServicesBackend(platform::ServicesBackend::Scripted);
        platform::project().load();
        platform::registerEngineTypes();
        game::registerAll();
        // Registered after scratch() has built its static path, so the handler runs before that
        // path is destroyed. The error code keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return true;
    }();
    (void)done;
    platform::Registry::instance().resetStatics();
}

std::unique_ptr<platform::Engine> makeEngine() {
    auto engine = std::make_unique<platform::Engine>();
    platform::addEngineSystems(*engine);
    // A fixed seed lets a failing input replay with the same random sequence.
    engine->random().setSeed(1);
    return engine;
}

std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    auto p = scratch() / name;
    // The name may hold folders, as in "overlay/scenes/Fuzzed.scene.json".
    std::filesystem::create_directories(p.parent_path());
    // Truncation drops the tail of a longer earlier input; the temporary stream closes at the end
    // of this statement, before the path is returned.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p.string();
}

const std::string& overlayRoot() {
    static const std::string root = (scratch() / "overlay").string();
    return root;
}

}  // namespace fuzzing
