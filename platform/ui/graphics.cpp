/*
 * Gives the reflection builder the fields of images and labels, and one setter action for each.
 */
#include "platform/ui/graphics.h"

namespace platform {

void Image::describe(TypeBuilder<Image>& t) {
    // color and raycastTarget are declared in Graphic, so a plain &Image::color has type Color
    // Graphic::*; the cast makes it a member of Image.
    t.field("color", static_cast<Color Image::*>(&Image::color));
    t.field("raycastTarget", static_cast<bool Image::*>(&Image::raycastTarget));
    t.field("sprite", &Image::sprite)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.action("SetFillAmount", &Image::SetFillAmount);
}

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text).field("fontSize", &Text::fontSize);
    t.field("color", static_cast<Color Text::*>(&Text::color));
    t.field("raycastTarget", static_cast<bool Text::*>(&Text::raycastTarget));
    t.field("alignment", &Text::alignment).field("font", &Text::font);
    t.action("SetText", &Text::SetText);
}

}  // namespace platform
