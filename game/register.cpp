#include "game/register.h"

#include "game/ambient/register_ambient.h"
#include "game/vehicles/register_vehicles.h"

namespace game {

void registerAll() {
    registerVehiclesTypes();
    registerAmbientTypes();
}

}  // namespace game
