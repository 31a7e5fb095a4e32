#include "game/register.h"

#include "game/ambient/register_ambient.h"
#include "game/player/register_player.h"
#include "game/scenes/register_scenes.h"
#include "game/services/register_services.h"
#include "game/state/register_state.h"
#include "game/vehicles/register_vehicles.h"
#include "platform/animation/register_animation.h"
#include "platform/audio/register_audio.h"
#include "platform/kits/register_kits.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register_render.h"
#include "platform/ui/register_ui.h"

namespace game {

void registerAll() {
    // The engine components the game's scenes use; registering twice is harmless.
    platform::registerUiTypes();
    platform::registerRenderTypes();
    platform::registerAudioTypes();
    platform::registerAnimationTypes();
    platform::registerKitsTypes();
    platform::registerPhysicsTypes();
    registerStateTypes();
    registerScenesTypes();
    registerServicesTypes();
    registerPlayerTypes();
    registerVehiclesTypes();
    registerAmbientTypes();
}

}  // namespace game
