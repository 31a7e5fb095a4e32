/*
 * Makes the kits' components, and those of the modules they build on, known to the registry under
 * fixed names. A block that runs once also ties sequence assets to their loader and adds the horse
 * controller's reset to the registry's reset hooks. The kits' own types are added last.
 */
#include "platform/kits/register_kits.h"

#include "platform/animation/register_animation.h"
#include "platform/kits/clocks.h"
#include "platform/kits/horse.h"
#include "platform/kits/loading_screen.h"
#include "platform/kits/minimap.h"
#include "platform/kits/model_gallery.h"
#include "platform/kits/motion_blur.h"
#include "platform/kits/nav_marker.h"
#include "platform/kits/options_display.h"
#include "platform/kits/timeline_player.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register_render.h"
#include "platform/ui/register_ui.h"

namespace platform {

void registerKitsTypes() {
    // The kits' fields name these modules' components, so their types come first.
    registerUiTypes();
    registerRenderTypes();
    registerPhysicsTypes();
    registerAnimationTypes();
    auto& reg = Registry::instance();
    // The initialiser of a function-local static runs on the first call only, so calling this
    // function again adds no second loader or hook. The add calls below it do run on each call.
    static bool once = [] {
        Assets::instance().addLoader(Sequence::kKind, [](const std::string& name) -> std::shared_ptr<Asset> {
            return Sequence::loadFromContent(name);
        });
        Registry::instance().addResetHook(&HorseController::resetStatics);
        return true;
    }();
    (void)once;
    reg.add<TimelinePlayer>("TimelinePlayer");
    reg.add<DigitalClock>("DigitalClock");
    reg.add<AnalogClock>("AnalogClock");
    reg.add<NavMarker>("NavMarker");
    reg.add<OptionsDisplay>("OptionsDisplay");
    reg.add<MinimapCamera>("MinimapCamera");
    reg.add<MinimapRenderArea>("MinimapRenderArea");
    reg.add<MotionBlur>("MotionBlur");
    reg.add<ModelGallery>("ModelGallery");
    reg.add<HorseController>("HorseController");
    reg.add<HorseRider>("HorseRider");
    reg.add<LoadingScreen>("LoadingScreen");
}

}  // namespace platform
