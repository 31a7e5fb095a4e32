// Registers the UI components by their engine names (Canvas, UiRect, Image, Text, Button, Toggle, InputField,
// Joystick, TouchPad, DragArea), and the input statics with them.
#pragma once

namespace platform {

void registerUiTypes();

}  // namespace platform
