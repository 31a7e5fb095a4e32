// Screen-space canvases scaled from a reference resolution, and the anchored rectangles laid out inside them.
#pragma once

#include <cstdint>

#include "platform/core/reflection.h"
#include "platform/ui/ui_types.h"

namespace platform {

// The root of a screen-space UI: covers the whole screen. Canvas units become pixels by scale(); root
// canvases draw and take pointers in sortOrder (higher on top), then in creation order.
class Canvas final : public Component {
  public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{800, 600};
    // 0 scales with the screen width, 1 with its height, between them geometrically.
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // ConstantPixelSize only
    int sortOrder = 0;

    Canvas();
    void onEnable() override;
    void onDisable() override;
    // Creation order, which breaks ties of sortOrder (later on top).
    uint64_t serial() const { return serial_; }
    // Pixels per canvas unit; a nested canvas uses its root's.
    float scale() const;
    bool isRoot() const;
    const Canvas& rootCanvas() const;
    static void describe(TypeBuilder<Canvas>& t);

  private:
    uint64_t serial_;
};

// An element's rectangle relative to its parent's: anchors are fractions of the parent rectangle, the pivot a
// fraction of this one; sizeDelta and anchoredPosition are canvas units (the pivot's offset from the anchor
// point between the anchors). An object under a canvas without a UiRect fills its parent's rectangle.
class UiRect final : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};
    bool clip = false;  // clips itself and everything below to its rectangle (drawing and pointers)

    // Screen pixels, origin bottom-left, y up.
    Rect screenRect() const;
    Rect layout(const Rect& parent, float scale) const;
    static void describe(TypeBuilder<UiRect>& t);
};

// The nearest canvas on the object or above it; null when it is not on one.
Canvas* canvasOf(const SceneObject& o);
// The laid-out rectangle of any object on a canvas (the whole screen for objects not on one).
Rect screenRectOf(const SceneObject& o);
Rect screenRect();  // the whole screen of the current engine

}  // namespace platform
