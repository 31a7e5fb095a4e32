/*
 * Turns each overlay call into a UiDrawItem appended to the UI system's overlay list, which
 * UiSystem::buildDrawList copies in after the canvas items, so calls made later are drawn later.
 */
#include "platform/ui/gui.h"

#include <climits>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace platform::gui {

namespace {
UiDrawItem base(const Rect& rect, const Color& color) {
    UiDrawItem item;
    item.rect = rect;
    item.clip = screenRect();
    item.color = color;
    // The largest int, so no canvas sortOrder can rank above the overlay.
    item.sortOrder = INT_MAX;
    return item;
}
}  // namespace

void label(const Rect& rect, std::string_view text, const Style& style) {
    UiDrawItem item = base(rect, style.color);
    item.kind = UiDrawItem::Kind::Text;
    item.text = std::string(text);
    item.fontSize = style.fontSize;
    item.alignment = style.alignment;
    item.font = style.font;
    ui().overlay().push_back(std::move(item));
}

void box(const Rect& rect, const Color& color) { ui().overlay().push_back(base(rect, color)); }

void texture(const Rect& rect, const std::string& name, const Color& tint) {
    UiDrawItem item = base(rect, tint);
    item.texture = name;
    ui().overlay().push_back(std::move(item));
}

}  // namespace platform::gui
