/*
 * Projects a world point to the screen and puts a UI marker there, or on the border in its
 * direction when it is out of view. refresh() picks the camera, measures the distance, calls
 * placeMarker() and settles visibility through setShown() before it moves the icon, arrow and
 * label. placeMarker() works from its arguments alone.
 */
#include "platform/kits/nav_marker.h"

#include <fmt/format.h>
#include <cmath>

#include "platform/render/render_components.h"

namespace platform {

std::function<Camera*()> NavMarker::defaultCamera;

MarkerPlacement placeMarker(const Vec3& screen, const Rect& area, float margin) {
    MarkerPlacement out;
    Vec2 c = area.center();
    Vec2 p{screen.x, screen.y};
    bool behind = screen.z < 0;
    // Behind the camera the projection comes out mirrored through the centre.
    if (behind) p = c - (p - c);
    Vec2 d = p - c;
    out.angle = glm::degrees(std::atan2(d.y, d.x));
    if (!behind && area.contains(p)) {
        out.position = p;
        return out;
    }
    out.onScreen = false;
    // A point at the very centre gives no direction, so the marker goes to the bottom edge; this
    // also keeps one ratio below finite.
    if (glm::length(d) < 1e-4f) {
        d = {0, -1};
        out.angle = -90;
    }
    float hw = std::max(area.width * 0.5f - margin, 0.0f);
    float hh = std::max(area.height * 0.5f - margin, 0.0f);
    // The border reached first sets the scale. In an 800 by 600 area with margin 50, d (700, 350)
    // gives ratios 0.5 and 0.71, so the marker sits at (750, 475). For a point behind the camera s
    // may exceed 1, pushing it out to the border.
    float s = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : INFINITY,
                       std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : INFINITY);
    out.position = c + d * s;
    return out;
}

void NavMarker::describe(TypeBuilder<NavMarker>& t) {
    t.field("indicator", &NavMarker::indicator)
        .field("arrow", &NavMarker::arrow)
        .field("distanceText", &NavMarker::distanceText)
        .field("origin", &NavMarker::origin)
        .field("camera", &NavMarker::camera)
        .field("offset", &NavMarker::offset)
        .field("offScreen", &NavMarker::offScreen)
        .field("ignoreRadius", &NavMarker::ignoreRadius)
        .field("radius", &NavMarker::radius)
        .field("showDistance", &NavMarker::showDistance)
        .field("margin", &NavMarker::margin);
}

void NavMarker::setShown(bool on) {
    shown_ = on;
    if (UiRect* r = indicator.get(); r && r->object().activeSelf() != on) r->object().setActive(on);
}

void NavMarker::refresh() {
    Camera* cam = camera ? camera.get() : defaultCamera ? defaultCamera() : nullptr;
    if (!cam) cam = Camera::main();
    UiRect* icon = indicator.get();
    if (!cam || !icon) {
        setShown(false);
        return;
    }
    Vec3 point = transform().position() + offset;
    Vec3 from = origin ? origin->transform().position() : cam->transform().position();
    distance_ = platform::distance(point, from);
    Rect area{0, 0, static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight())};
    placement_ = placeMarker(cam->worldToScreenPoint(point), area, margin);
    // With radius 10, a target 6 away is hidden unless ignoreRadius is set.
    bool show = (ignoreRadius || distance_ >= radius) && (placement_.onScreen || offScreen);
    setShown(show);
    if (!show) return;

    SceneObject& io = icon->object();
    Rect parent = io.parentObject() ? screenRectOf(*io.parentObject()) : screenRect();
    const Canvas* canvas = canvasOf(io);
    float scale = canvas ? canvas->scale() : 1.0f;
    icon->anchorMin = icon->anchorMax = Vec2{0, 0};
    // Screen pixels become canvas units from the parent's lower left corner: pixel (500, 200) with
    // parent minimum (100, 0) and scale 2 gives (200, 100).
    icon->anchoredPosition = (placement_.position - parent.min()) / scale;
    if (SceneObject* a = arrow.get()) {
        if (a->activeSelf() == placement_.onScreen) a->setActive(!placement_.onScreen);
        // Angle 0 points right while the unrotated arrow points up, hence the quarter turn back.
        a->transform().setLocalEulerAngles({0, 0, placement_.angle - 90});
    }
    if (Text* t = distanceText.get()) {
        if (t->object().activeSelf() != showDistance) t->object().setActive(showDistance);
        if (showDistance) t->text = fmt::format("{:.0f} m", distance_);
    }
}

}  // namespace platform
