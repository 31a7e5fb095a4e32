#include "game/register.h"

#include "game/ambient/register_ambient.h"
#include "game/fitness/register_fitness.h"
#include "game/horse/register_horse.h"
#include "game/missions/register_missions.h"
#include "game/player/register_player.h"
#include "game/police/ai_vehicle.h"
#include "game/police/register_police.h"
#include "game/scenes/register_scenes.h"
#include "game/services/register_services.h"
#include "game/state/register_state.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/register_vehicles.h"
#include "platform/app/program.h"
#include "platform/kits/horse.h"
#include "platform/kits/nav_marker.h"

namespace game {

void registerAll() {
    // The game's scenes are made of engine components too; registering twice is harmless.
    platform::registerEngineTypes();
    registerStateTypes();
    registerScenesTypes();
    registerServicesTypes();
    registerPlayerTypes();
    registerHorseTypes();
    registerPoliceTypes();
    registerVehiclesTypes();
    registerAmbientTypes();
    registerMissionsTypes();
    registerFitnessTypes();
    // The horse kit rides by the hub's control mode, as the walker does.
    platform::HorseController::moveInput = &GameControl::moveInput;
    // Markers look through the player's view, the chase camera at the wheel.
    platform::NavMarker::defaultCamera = &AIContoller::playerView;
}

}  // namespace game
