// The HUD while driving: the dashboard (speed, gear, rev needle, boost bar), the swap between the on-foot and
// the vehicle controls, and the map views with the player's icon; `MoveMap` drags the big map around.
#pragma once

#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace platform {
class Camera;
class Image;
class Text;
class Transform;
}  // namespace platform

namespace game {

class AIVehicle;

struct GameUIPanels {
    platform::Ref<platform::SceneObject> tachometer, miniMap, bigMap, vehicleControl, playerControl;
    static void describe(platform::RecordBuilder<GameUIPanels>& b);
};

struct GameUIMap {
    platform::Ref<platform::SceneObject> playerIcon;  // the icon copied onto the map on start
    platform::Ref<platform::Camera> miniMapView, bigMapView;
    platform::Ref<platform::Transform> mapPlane;
    static void describe(platform::RecordBuilder<GameUIMap>& b);
};

struct GameUIVehicle {
    platform::Ref<platform::Image> tachometerNeedle, barShiftGUI;
    // The needle's sweep as a filling arc-less bar: UI images draw unrotated, so the revs show here too.
    platform::Ref<platform::Image> revBar;
    platform::Ref<platform::Text> speedText, gearText;
    platform::Ref<platform::SceneObject> nitro_button;
    static void describe(platform::RecordBuilder<GameUIVehicle>& b);
};

class GameUI : public platform::Component {
  public:
    static platform::Ref<platform::SceneObject> instPlayerIcon;
    GameUIPanels panels;
    GameUIMap mapUI;
    GameUIVehicle vehicleUI;
    platform::Ref<platform::Transform> player;
    platform::Ref<platform::Transform> camera;
    int gearst = 0;
    float thisAngle = -150;
    platform::Ref<AIVehicle> AIVehicleComponent;
    platform::Vec3 curPosBigMap{0};

    static constexpr float kBigMapMin = 200, kBigMapMax = 500;

    void start() override;
    void update() override;
    void ShowBigMap(bool active);
    void MapSize(float value);
    // `thisAngle` for an engine speed; the needle turns by minus it: 175 degrees at rest, -90 from 5300 rpm.
    static float needleAngle(float motorRPM);
    static void describe(platform::TypeBuilder<GameUI>& b);
    static void resetStatics() { instPlayerIcon.reset(); }

  private:
    void dashboard();
    static void show(const platform::Ref<platform::SceneObject>& o, bool on);
};

// On the big map's plane: a drag moves the big map camera over the city.
class MoveMap : public platform::Component {
  public:
    platform::Ref<platform::Camera> bigMapView;
    float speed = 1;  // world units per screen pixel, at the camera's size 300
    void onDrag(const platform::PointerEvent& e) override;
    static void describe(platform::TypeBuilder<MoveMap>& b);
};

}  // namespace game
