// The economy store's every-frame work: two labels, three preference writes and a flush, in a frame of the
// engine, with the balance unchanged (the usual frame) and changing every frame (a payout streak).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/register.h"
#include "game/state/save.h"
#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/preferences.h"

namespace {

struct World {
    std::filesystem::path dir;
    std::unique_ptr<platform::Engine> engine;
    World() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "marrowvale-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        // Set before preferences or the engine are used, and overwriting any existing value, so
        // that data looked up through this variable goes to the scratch folder.
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        std::filesystem::create_directories(dir / "content" / "scenes");
        // The stream is a temporary, closed at the end of this statement, so the scene is wholly
        // on disk before loadNow reads it.
        std::ofstream(dir / "content" / "scenes" / "Store.scene.json") << R"({"format": "marrowvale-scene/1",
            "name": "Store", "objects": [
            {"id": "m", "name": "Money", "components": [{"type": "Text"}]},
            {"id": "g", "name": "Gems", "components": [{"type": "Text"}]},
            {"name": "Store", "components": [{"type": "Save", "money_text": "#m:Text", "gem_text": "#g:Text"}]}]})";
        platform::content().setRoots({MARROWVALE_BENCH_CONTENT, dir / "content"});
        platform::project().load();
        game::registerAll();
        // Built only now because the scene needs the content roots and the registered types; a
        // plain member would be constructed before this body ran.
        engine = std::make_unique<platform::Engine>();
        engine->device().setLocale("en_US");
        platform::SceneManager::of(*engine).loadNow("Store");
        engine->runFrame(1.0f / 60);
    }
    // Preferences are flushed while their folder still exists. The engine is reset by hand because
    // members are destroyed after this body, which would be after the folder is gone.
    ~World() {
        platform::prefs().flush();
        engine.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_StoreFrameUnchanged(benchmark::State& state) {
    World w;
    for (auto _ : state) w.engine->runFrame(1.0f / 60);
}
BENCHMARK(BM_StoreFrameUnchanged);

void BM_StoreFrameMoneyChanging(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        // The store is reached through a static pointer, so a World with the Store scene must be
        // alive. Adding 1000 gives each frame a new balance.
        game::Save::save->money += 1000;
        w.engine->runFrame(1.0f / 60);
    }
}
BENCHMARK(BM_StoreFrameMoneyChanging);

}  // namespace
