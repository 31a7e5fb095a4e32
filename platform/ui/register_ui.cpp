/*
 * Fills the reflection registry with what the UI needs: the input types, then the names and
 * numbers of the UI enums, then the component classes under their string names.
 */
#include "platform/ui/register_ui.h"

#include "platform/core/reflection.h"
#include "platform/input/register_input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_controls.h"

namespace platform {

void registerUiTypes() {
    registerInputTypes();
    defineEnum<Canvas::ScaleMode>({{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});
    // The numbers run row by row, three to a row. The caret code in UiSystem::buildDrawList takes
    // the column as value % 3 and the row as value / 3, so this layout must hold.
    defineEnum<TextAlignment>({{"UpperLeft", 0},
                               {"UpperCenter", 1},
                               {"UpperRight", 2},
                               {"MiddleLeft", 3},
                               {"MiddleCenter", 4},
                               {"MiddleRight", 5},
                               {"LowerLeft", 6},
                               {"LowerCenter", 7},
                               {"LowerRight", 8}});
    defineEnum<FillMethod>({{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}});
    // These follow the declaration order of AxesToUse, so reordering that enum means changing this
    // table too.
    defineEnum<AxesToUse>({{"Both", 0}, {"OnlyHorizontal", 1}, {"OnlyVertical", 2}});
    Registry& r = Registry::instance();
    r.add<Canvas>("Canvas");
    r.add<UiRect>("UiRect");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<Toggle>("Toggle");
    r.add<InputField>("InputField");
    r.add<Joystick>("Joystick");
    r.add<TouchPad>("TouchPad");
    r.add<DragArea>("DragArea");
}

}  // namespace platform
