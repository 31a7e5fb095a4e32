#include "game/register.h"

namespace game {

void registerAll() {}

}  // namespace game
