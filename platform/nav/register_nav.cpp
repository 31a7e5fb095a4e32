/*
 * Makes the navigation components known to the type registry and has a registry reset empty the
 * run's surface cache.
 */
#include "platform/nav/register_nav.h"

#include "platform/nav/nav_agent.h"

namespace platform {

void registerNavTypes() {
    static bool once = false;
    defineEnum<NavObstacleShape>({{"Box", 0}, {"Capsule", 1}});
    Registry::instance().add<NavAgent>("NavAgent");
    Registry::instance().add<NavObstacle>("NavObstacle");
    Registry::instance().add<NavArea>("NavArea");
    Registry::instance().add<NavAreaVolume>("NavAreaVolume");
    // Without the flag, each repeated call would add another hook.
    if (!once) Registry::instance().addResetHook([] { NavSystem::clearMemoryCache(); });
    once = true;
}

}  // namespace platform
