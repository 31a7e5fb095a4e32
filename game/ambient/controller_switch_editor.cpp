/*
 * Swaps touch and simple on every frame the key reads as held; another mode, or an object without
 * a GameControl, is left unchanged.
 */
#include "game/ambient/controller_switch_editor.h"

#include "game/vehicles/game_control.h"
#include "platform/input/input.h"

namespace game {

void Controller_switch_editor::update() {
    if (!platform::input().getKey("[0]")) return;
    auto* hub = getComponent<GameControl>();
    if (!hub) return;
    if (hub->controlMode == ControlMode::touch)
        hub->controlMode = ControlMode::simple;
    else if (hub->controlMode == ControlMode::simple)
        hub->controlMode = ControlMode::touch;
}

}  // namespace game
