/*
 * Puts the shipped game in place for the benches. loadGameContent fills process-wide state, so it
 * runs before a City loads its scene; placeCamera then poses that scene's camera.
 */
#include <cmath>

#include "bench/bench_support.h"
#include "game/register.h"
#include "platform/app/program.h"
#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/render/render_components.h"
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
    // With the default width of 0 the device keeps its own screen size, whatever the height.
    if (screenWidth > 0) engine.device().setScreenSize(screenWidth, screenHeight);
    auto& scenes = platform::SceneManager::of(engine);
    scenes.setWaitForParses(true);
    scenes.loadNow("City");
}

void placeCamera(platform::Camera& cam, const Viewpoint& v) {
    // Yaw 0 looks along +z and yaw 90 along +x, with no vertical part. A player at (75, 20.12,
    // 345) with yaw 0 puts the camera at (75, 23.12, 340).
    const platform::Vec3 fwd{std::sin(v.yaw * platform::kDeg2Rad), 0, std::cos(v.yaw * platform::kDeg2Rad)};
    cam.transform().setPosition(v.player + platform::Vec3(0, 3, 0) - fwd * 5.0f);
    cam.transform().setEulerAngles({8, v.yaw, 0});
}

}  // namespace bench_support
