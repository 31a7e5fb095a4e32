/*
 * Gives a test a fresh engine with fixed surroundings and scratch folders that are removed
 * afterwards. Set-up resets the statics, sets the data and content folders, loads the project and
 * picks the scripted services before it builds the engine. Tear-down destroys the engine before it
 * resets the statics and deletes the data folder.
 */
#include "tests/support/engine_fixture.h"

#include <cstdlib>

#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/core/reflection.h"
#include "platform/services/services.h"

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so the path needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "marrowvale-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void EngineTest::SetUp() {
    platform::Registry::instance().resetStatics();
    std::string tmpl = (std::filesystem::temp_directory_path() / "marrowvale-data-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
    dataDir_ = tmpl;
    setenv("XDG_DATA_HOME", dataDir_.c_str(), 1);
    platform::content().setRoots({MARROWVALE_CONTENT_DIR});
    platform::project().load();
    platform::setDefaultServicesBackend(platform::ServicesBackend::Scripted);
    engine_ = std::make_unique<platform::Engine>();
    engine_->random().setSeed(1);
    engine_->device().setMemoryMB(4096);
    engine_->device().setLocale("en_US");
    engine_->device().setNow({2026, 3, 5, 12, 0, 0});
    engine_->device().setScreenSize(1280, 720);
}

void EngineTest::TearDown() {
    engine_.reset();
    platform::Registry::instance().resetStatics();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void useOffscreenGl() {
    // Static, so the folder outlasts this call and is removed at process exit.
    static TempDir cache;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MESA_SHADER_CACHE_DIR", (cache.path() / "mesa").c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
}

void EngineTest::frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine_->runFrame(dt);
}

// Adding 0.5 rounds to the nearest frame: 0.25 s gives 15.5, cut to 15.
void EngineTest::seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

}  // namespace testing_support
