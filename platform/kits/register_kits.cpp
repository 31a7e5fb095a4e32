#include "platform/kits/register_kits.h"

#include "platform/kits/loading_screen.h"
#include "platform/ui/register_ui.h"

namespace platform {

void registerKitsTypes() {
    registerUiTypes();
    Registry::instance().add<LoadingScreen>("LoadingScreen");
}

}  // namespace platform
