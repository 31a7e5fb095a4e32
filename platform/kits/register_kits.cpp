#include "platform/kits/register_kits.h"

namespace platform {

void registerKitsTypes() {}

}  // namespace platform
