// The minimap kit: a top-down map camera that renders into a UI image with a size in world units, and the
// image's render area that reports drags as start and current world positions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/render/render_components.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_types.h"

namespace platform {

// Implemented by components that take drags on a minimap (listed in MinimapCamera::dragReceivers).
class MinimapDragReceiver {
  public:
    virtual ~MinimapDragReceiver() = default;
    virtual void onMinimapDrag(const Vec3& start, const Vec3& current) = 0;
};

// Needs a Camera on its object (one is added when missing); the camera looks the way its object faces, so a
// map camera is turned to look down.
class MinimapCamera final : public Component {
  public:
    float size = 300;      // world units from the bottom to the top of the view
    Ref<Image> image;      // the UI image showing the map
    std::string texture;   // render texture name; empty: one of its own
    int resolution = 512;  // texture pixels from the bottom to the top; fewer where the image shows fewer
    std::vector<Ref<Component>> dragReceivers;
    std::vector<std::function<void(const Vec3&, const Vec3&)>> dragListeners;  // for code

    static void describe(TypeBuilder<MinimapCamera>& t);
    void awake() override;
    void onEnable() override { apply(); }
    void lateUpdate() override { apply(); }

    Camera* camera() const { return camera_.get(); }
    const std::string& textureName() const;
    // The world point on the camera's plane shown at a screen pixel of the image; none off the image.
    std::optional<Vec3> screenToWorld(Vec2 pixel, bool clampToImage = false) const;
    void notifyDrag(const Vec3& start, const Vec3& current);
    // Sets the camera from the fields now (it does so every frame).
    void apply();

  private:
    Ref<Camera> camera_;
    std::string ownTexture_;
};

// On the map image's object, beside a DragArea: turns the drags it receives into world positions.
class MinimapRenderArea final : public Component {
  public:
    Ref<MinimapCamera> minimap;

    static void describe(TypeBuilder<MinimapRenderArea>& t) {
        t.field("minimap", &MinimapRenderArea::minimap);
    }
    void onDrag(const PointerEvent& e) override;

  private:
    Vec3 start_{0};
};

}  // namespace platform
