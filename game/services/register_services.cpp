/*
 * Adds the service components to the type registry once; a later call returns as soon as it finds
 * "Ad".
 */
#include "game/services/register_services.h"

#include "game/services/ad.h"
#include "game/services/notification_manager.h"
#include "game/services/play_service.h"

namespace game {

void registerServicesTypes() {
    auto& r = platform::Registry::instance();
    if (r.find("Ad")) return;
    r.add<Ad>("Ad");
    r.add<Ad_extra>("Ad_extra");
    r.add<Load_banner>("Load_banner");
    r.add<LoadingAD>("LoadingAD");
    r.add<PlayService>("PlayService");
    r.add<NotificationManager>("NotificationManager");
    // Clears the static references, so no instance from before a reset stays reachable through
    // them.
    r.addResetHook([] {
        Ad::ad.reset();
        Ad_extra::ad.reset();
        PlayService::srv.reset();
    });
}

}  // namespace game
