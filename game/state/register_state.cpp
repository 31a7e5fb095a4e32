/*
 * Adds the state components to the type registry once, taking a registered "Save" as the sign that
 * it has already run.
 */
#include "game/state/register_state.h"

#include "game/state/daily_reward.h"
#include "game/state/nickname.h"
#include "game/state/progress.h"
#include "game/state/save.h"
#include "game/state/save_system.h"

namespace game {

void registerStateTypes() {
    auto& r = platform::Registry::instance();
    if (r.find("Save")) return;
    r.add<Save>("Save");
    r.add<SaveSystem>("SaveSystem");
    r.add<DailyReward>("DailyReward");
    r.add<Progress>("Progress");
    r.add<MenuPanel>("MenuPanel");
    r.add<Nickname>("Nickname");
    // Without this the three statics could still refer to objects from before the reset.
    r.addResetHook([] {
        Save::save.reset();
        SaveSystem::instance.reset();
        MenuPanel::Name.reset();
    });
}

}  // namespace game
