// The heads-up navigation marker: a UI indicator that sits over a world object on screen, can stay on the
// screen's edge pointing the way while the object is off screen, hides within a radius, and shows distance.
#pragma once

#include <functional>

#include "platform/core/reflection.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace platform {

class Camera;

struct MarkerPlacement {
    Vec2 position{0};  // screen pixels, bottom-left origin
    bool onScreen = true;
    float angle = 0;  // degrees, counter-clockwise from +x, toward the target when off screen
};

// Where a marker goes for a point whose screen position is `screen` (pixels; z the distance along the view,
// negative behind the camera): the point itself while it is on `area`, else the edge of `area` shrunk by
// `margin`, along the line from the centre toward the point.
MarkerPlacement placeMarker(const Vec3& screen, const Rect& area, float margin);

class NavMarker final : public Component {
  public:
    Ref<UiRect> indicator;      // the icon; a UI object whose parent fills the screen
    Ref<SceneObject> arrow;     // optional: shown off screen only, pointing up at rest, turned to the target
    Ref<Text> distanceText;     // optional
    Ref<SceneObject> origin;    // distances are from here; empty: the camera
    Ref<Camera> camera;         // empty: defaultCamera's, else the main camera
    Vec3 offset{0};             // world offset of the marked point from this object
    bool offScreen = false;     // keep the indicator on the screen edge while the point is off screen
    bool ignoreRadius = false;  // show at any distance
    float radius = 10;          // hidden closer than this, unless ignoreRadius
    bool showDistance = false;
    float margin = 40;  // pixels from the screen edge

    // The camera an unset `camera` means, set by the game where the player looks through more than one (the
    // main camera is off at times). Unset, or without an answer, the main camera.
    static std::function<Camera*()> defaultCamera;

    static void describe(TypeBuilder<NavMarker>& t);
    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }
    void onDisable() override { setShown(false); }

    const MarkerPlacement& placement() const { return placement_; }
    bool shown() const { return shown_; }
    float distance() const { return distance_; }

  private:
    void refresh();
    void setShown(bool on);
    MarkerPlacement placement_;
    bool shown_ = false;
    float distance_ = 0;
};

}  // namespace platform
