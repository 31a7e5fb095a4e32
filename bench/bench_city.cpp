#include "bench/bench_support.h"
#include "game/register.h"
#include "platform/app/program.h"
#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/scene/scene_manager.h"

namespace bench_support {

void loadGameContent() {
    platform::content().setRoots({MARROWVALE_BENCH_CONTENT});
    platform::project().load();
    platform::registerEngineTypes();
    game::registerAll();
}

City::City(int screenWidth, int screenHeight) {
    platform::addEngineSystems(engine);
    if (screenWidth > 0) engine.device().setScreenSize(screenWidth, screenHeight);
    auto& scenes = platform::SceneManager::of(engine);
    scenes.setWaitForParses(true);
    scenes.loadNow("City");
}

}  // namespace bench_support
