// Shared UI vocabulary: screen rectangles, text alignment, pointer events, the text metric hook and the draw
// items a renderer consumes without knowing any UI component.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/math/math.h"

namespace platform {

class SceneObject;

// Pixels on the screen, origin at the bottom-left corner, y up (the same space as input positions).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Rect intersect(const Rect& o) const;
    static Rect fromMinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
    bool operator==(const Rect&) const = default;
};

enum class TextAlignment {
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
// How an image shows less than all of itself when fillAmount < 1: cropped from the left or the bottom, or a
// clockwise sweep from the top.
enum class FillMethod { Horizontal, Vertical, Radial360 };

enum class PointerPhase { Begin, Move, End };

// A pointer (the mouse or one finger) pressing, dragging across or leaving a UI element.
struct PointerEvent {
    int pointerId = 0;  // Input::kMousePointer or the touch id
    PointerPhase phase = PointerPhase::Begin;
    Vec2 position{0};                // screen pixels
    Vec2 delta{0};                   // since the previous event of this pointer
    Vec2 pressPosition{0};           // where the press began
    SceneObject* pressed = nullptr;  // the object that took the press
};

// A script asked for a UI object a finger could not reach: the message says why.
class UiError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The renderer's text metric: size in pixels of a line of text. The default takes half the font size per
// character, which keeps headless layout deterministic.
using TextMeasure = std::function<Vec2(std::string_view utf8, float fontSizePixels, const std::string& font)>;
void setTextMeasure(TextMeasure measure);  // empty restores the default
Vec2 measureText(std::string_view utf8, float fontSizePixels, const std::string& font = {});

// One thing to draw, already laid out, clipped, tinted and ordered back to front.
struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Rect rect;  // screen pixels; for a horizontally or vertically filled image already cropped to the fill
    Rect clip;  // nothing outside it is drawn
    Color color = Color::white();  // final colour: the element's own times its control's state tint
    // Image: a texture asset name (empty draws the plain colour), the part of it shown, and a radial fill
    // (fillAmount < 1 with FillMethod::Radial360 only: the renderer cuts the sweep).
    std::string texture;
    Rect uv{0, 0, 1, 1};
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    // Text: the string, its size in pixels (canvas scaling applied), its placement inside `rect`, its font.
    std::string text;
    float fontSize = 0;
    TextAlignment alignment = TextAlignment::UpperLeft;
    std::string font;
    int sortOrder = 0;  // the canvas's order; the overlay is drawn above every canvas
};

}  // namespace platform
