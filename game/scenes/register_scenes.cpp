/*
 * Adds the scene components to the shared type registry under names equal to their class names,
 * and ties the clearing of one static reference to the registry's reset.
 */
#include "game/scenes/register_scenes.h"

#include "game/scenes/fps_display.h"
#include "game/scenes/full_screen_option.h"
#include "game/scenes/layout_chooser.h"
#include "game/scenes/menu_script.h"
#include "game/scenes/pause.h"
#include "game/scenes/streaming.h"
#include "game/scenes/take_screenshot.h"
#include "game/scenes/transitions.h"

namespace game {

void registerScenesTypes() {
    auto& r = platform::Registry::instance();
    // The first name stands for the whole list: if it is found, an earlier call has done the work,
    // and returning here avoids duplicate types and a second reset hook.
    if (r.find("LoadScene")) return;
    r.add<LoadScene>("LoadScene");
    r.add<LoadHome>("LoadHome");
    r.add<LoadCity>("LoadCity");
    r.add<ExitToCity>("ExitToCity");
    r.add<AdditiveLoad>("AdditiveLoad");
    r.add<AdditiveTrig>("AdditiveTrig");
    r.add<ForLoading>("ForLoading");
    r.add<CleanUpAll>("CleanUpAll");
    r.add<MenuScript>("MenuScript");
    r.add<ApplicationManager>("ApplicationManager");
    r.add<PauseScript>("PauseScript");
    r.add<Wasted>("Wasted");
    r.add<Aspect_ratio>("Aspect_ratio");
    r.add<FullScreenOption>("FullScreenOption");
    r.add<FPSdisplay>("FPSdisplay");
    r.add<TakeScreenshot>("TakeScreenshot");
    // The reference is static and belongs to no scene, so it would outlast a reset unless cleared
    // here.
    r.addResetHook([] { Aspect_ratio::ratio.reset(); });
}

}  // namespace game
