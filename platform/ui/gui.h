// The immediate overlay: what onGui hooks draw this frame, in screen pixels (origin bottom-left, y up), above
// every canvas. Sizes are pixels; no canvas scaling applies.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ui_types.h"

namespace platform::gui {

struct Style {
    float fontSize = 14;
    Color color = Color::white();
    TextAlignment alignment = TextAlignment::UpperLeft;
    std::string font;
};

void label(const Rect& rect, std::string_view text, const Style& style = {});
void box(const Rect& rect, const Color& color);
void texture(const Rect& rect, const std::string& name, const Color& tint = Color::white());

}  // namespace platform::gui
