// The big map over the minimap kit: open and close, recentre, three zoom steps and drag to pan; and the
// switch that hides the other on-screen controls while it is open.
#pragma once

#include "platform/core/reflection.h"
#include "platform/kits/minimap.h"

namespace game {

class Minimap_set : public platform::Component, public platform::MinimapDragReceiver {
  public:
    platform::Ref<platform::MinimapCamera> bigmap_camera;
    platform::Ref<platform::SceneObject> bigmap_canvas;
    platform::Ref<platform::SceneObject> minimap_canvas;
    platform::Ref<platform::SceneObject> items_rotation;

    // Map camera sizes in world units, closest first.
    static constexpr float kZoomSteps[3] = {200, 300, 400};
    // The camera moves against the drag, so the map follows the finger.
    static constexpr float kDragFactor = -10;

    void Open_bigmap();
    void Close_bigmap();
    void Bigmap_reset();
    void Map_plus();
    void Map_minus();
    void OnDragInMinimapRendererArea(const platform::Vec3& start, const platform::Vec3& current);
    void onMinimapDrag(const platform::Vec3& start, const platform::Vec3& current) override {
        OnDragInMinimapRendererArea(start, current);
    }
    static void describe(platform::TypeBuilder<Minimap_set>& t);

  private:
    // One zoom step toward `direction` (-1 closer, +1 farther); a size off the steps stays.
    void zoom(int direction);
};

class MapOpenClose : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> Other_Controllers;
    void MapOpen();
    void MapClose();
    static void describe(platform::TypeBuilder<MapOpenClose>& t);
};

}  // namespace game
