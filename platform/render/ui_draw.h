// What the UI asks the renderer to draw: flat or textured rectangles with fill, and text, in screen pixels
// from the top left, back to front, optionally clipped.
#pragma once

#include <string>
#include <vector>

#include "platform/math/math.h"

namespace platform {

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;  // top-left origin
    bool contains(float px, float py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FillMethod { None, Horizontal, Vertical };

struct UiDrawItem {
    PixelRect rect;
    Color color = Color::white();
    std::string texture;  // empty: flat colour; else a file under content/textures or a render texture name
    Vec4 uv{0, 0, 1, 1};  // u0, v0, u1, v1 of the texture
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;
    std::string text;     // set: draws text instead of a rectangle
    float fontSize = 14;  // pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool clipped = false;
    PixelRect clip;
};

using UiDrawList = std::vector<UiDrawItem>;

}  // namespace platform
