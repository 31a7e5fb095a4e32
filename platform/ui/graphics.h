// What a canvas shows: coloured or textured images (with fills) and text labels. Graphics that take raycasts
// are what pointers hit.
#pragma once

#include "platform/core/reflection.h"
#include "platform/ui/ui_types.h"

namespace platform {

class Graphic : public Component {
  public:
    Color color = Color::white();
    bool raycastTarget = true;  // false lets touches pass through to what lies below
};

class Image final : public Graphic {
  public:
    std::string sprite;  // texture asset name for the renderer; empty draws the plain colour
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0 fills from the left or bottom, 1 from the right or top

    void SetFillAmount(float v) { fillAmount = clamp01(v); }
    static void describe(TypeBuilder<Image>& t);
};

// Labels let pointers through unless asked otherwise, so a caption never steals its button's taps.
class Text final : public Graphic {
  public:
    std::string text;
    int fontSize = 14;  // canvas units
    TextAlignment alignment = TextAlignment::UpperLeft;
    std::string font;  // font asset name for the renderer; empty is the default font

    Text() {
        raycastTarget = false;
        color = Color(0.196f, 0.196f, 0.196f, 1);
    }
    void SetText(std::string s) { text = std::move(s); }
    static void describe(TypeBuilder<Text>& t);
};

}  // namespace platform
