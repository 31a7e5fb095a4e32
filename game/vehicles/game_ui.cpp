/*
 * Each frame the HUD settles on one of three states: big map open, player driving, or player on
 * foot. start() takes the player and camera from the traffic manager and clones the map icon, and
 * update() works from those references. An active chase camera with a target is what counts as
 * driving, and only then does dashboard() copy the vehicle's numbers into the texts, needle and
 * bars. The map actions change the big map camera directly, while update() keeps its size within
 * limits.
 */
#include "game/vehicles/game_ui.h"

#include <cmath>
#include <string>

#include "game/police/ai_vehicle.h"
#include "game/vehicles/drive_vehicle.h"
#include "game/vehicles/vehicle_camera.h"
#include "platform/render/render_components.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_types.h"

namespace game {

using platform::Color;

platform::Ref<platform::SceneObject> GameUI::instPlayerIcon;

void GameUIPanels::describe(platform::RecordBuilder<GameUIPanels>& b) {
    b.field("tachometer", &GameUIPanels::tachometer)
        .field("miniMap", &GameUIPanels::miniMap)
        .field("bigMap", &GameUIPanels::bigMap)
        .field("vehicleControl", &GameUIPanels::vehicleControl)
        .field("playerControl", &GameUIPanels::playerControl);
}

void GameUIMap::describe(platform::RecordBuilder<GameUIMap>& b) {
    b.field("playerIcon", &GameUIMap::playerIcon)
        .field("miniMapView", &GameUIMap::miniMapView)
        .field("bigMapView", &GameUIMap::bigMapView)
        .field("mapPlane", &GameUIMap::mapPlane);
}

void GameUIVehicle::describe(platform::RecordBuilder<GameUIVehicle>& b) {
    b.field("tachometerNeedle", &GameUIVehicle::tachometerNeedle)
        .field("barShiftGUI", &GameUIVehicle::barShiftGUI)
        .field("revBar", &GameUIVehicle::revBar)
        .field("speedText", &GameUIVehicle::speedText)
        .field("gearText", &GameUIVehicle::gearText)
        .field("nitro_button", &GameUIVehicle::nitro_button);
}

// Panels are optional: an unset reference is skipped, so a scene may leave out parts of the HUD.
void GameUI::show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// 2000 rpm gives 100 - 175 = -75. The clamp range is 270 degrees wide, and dashboard() divides by
// that same width for the rev bar, so the two have to change together.
float GameUI::needleAngle(float rpm) { return std::clamp(rpm / 20 - 175, -180.0f, 90.0f); }

void GameUI::start() {
    // Remembered before any dragging, so that ShowBigMap() can bring the camera back to it.
    if (mapUI.bigMapView) curPosBigMap = mapUI.bigMapView->transform().position();
    // Without a traffic manager, player and camera keep whatever values they already hold.
    if (AIContoller* traffic = AIContoller::manager.get()) {
        player = traffic->player;
        if (traffic->playerCamera) camera = traffic->playerCamera->transform();
    }
    if (mapUI.playerIcon)
        instPlayerIcon = &platform::clone(*mapUI.playerIcon, platform::Vec3(0), platform::kIdentity);
}

void GameUI::update() {
    // While the big map is open nothing below runs, so the icon, the mini map and the dashboard
    // keep their last state.
    if (panels.bigMap && panels.bigMap->activeInHierarchy()) {
        // MapSize() adds without a limit, so the size is brought into range here: 520 becomes 500,
        // and -300 counts as 300 instead of jumping to the minimum.
        if (platform::Camera* big = mapUI.bigMapView.get())
            big->orthographicSize = std::clamp(std::abs(big->orthographicSize), kBigMapMin, kBigMapMax);
        return;
    }
    if (platform::Transform* p = player.get()) {
        const float plane = mapUI.mapPlane ? mapUI.mapPlane->position().y : 0;
        const platform::Vec3 at = p->position();
        // The icon lies flat 5 units above the map plane and turns with the player. The mini map
        // camera looks down from 10 units, so the icon has to stay below that height to be seen.
        if (platform::SceneObject* icon = instPlayerIcon.get()) {
            icon->transform().setEulerAngles({90, p->eulerAngles().y, 0});
            icon->transform().setPosition({at.x, plane + 5, at.z});
        }
        if (platform::Camera* mini = mapUI.miniMapView.get()) {
            // The mini map turns with the camera's yaw, not the player's, so the icon can point
            // away from the map's up direction.
            const float yaw = camera ? camera->eulerAngles().y : 0;
            mini->transform().setEulerAngles({90, yaw + 180, 0});
            mini->transform().setPosition({at.x, plane + 10, at.z});
        }
    }
    AIContoller* traffic = AIContoller::manager.get();
    VehicleCamera* chase = nullptr;
    if (traffic && traffic->vehicleCamera) chase = traffic->vehicleCamera->getComponent<VehicleCamera>();
    // dashboard() follows the manager, camera and target pointers without testing them again, so
    // these checks must come before the call.
    if (chase && chase->isActiveAndEnabled() && chase->target) {
        dashboard();
        show(panels.vehicleControl, true);
        show(panels.playerControl, false);
        // A motorbike carries no car parts, so it shows no nitro button.
        auto* car = chase->target->object().getComponent<CarComponents>();
        show(vehicleUI.nitro_button, car && car->nitro);
    } else {
        show(panels.tachometer, false);
        show(panels.vehicleControl, false);
        show(panels.playerControl, true);
    }
}

void GameUI::dashboard() {
    AIContoller* traffic = AIContoller::manager.get();
    auto* chase = traffic->vehicleCamera->getComponent<VehicleCamera>();
    AIVehicleComponent = chase->target->object().getComponent<AIVehicle>();
    AIVehicle* ai = AIVehicleComponent.get();
    show(panels.tachometer, true);
    // A target without an AIVehicle still shows the tachometer, but its readings stay as they
    // were.
    if (!ai) return;
    gearst = ai->currentGear;
    if (platform::Text* speed = vehicleUI.speedText.get())
        speed->text = std::to_string(static_cast<int>(ai->vehicleSpeed));
    if (platform::Text* gear = vehicleUI.gearText.get()) {
        const Color white{1, 1, 1, 1}, red{1, 0.25f, 0.2f, 1}, green{0.3f, 1, 0.35f, 1};
        auto set = [&](const std::string& t, const Color& c) {
            gear->text = t;
            gear->color = c;
        };
        // With a manual gearbox the gear shows even at a standstill, and neutral is tested first
        // because it overrides the gear number. An automatic shows a gear only above speed 1: gear
        // 1 at speed 0.5 reads N, and gear 0 at speed 5 reads R.
        if (!ai->automaticGear) {
            if (ai->neutralGear)
                set("N", white);
            else if (gearst == 0)
                set("R", red);
            else
                set(std::to_string(gearst), green);
        } else if (gearst > 0 && ai->vehicleSpeed > 1) {
            set(std::to_string(gearst), green);
        } else if (ai->vehicleSpeed > 1) {
            set("R", red);
        } else {
            set("N", white);
        }
    }
    thisAngle = needleAngle(ai->motorRPM);
    if (platform::Image* needle = vehicleUI.tachometerNeedle.get())
        needle->transform().setLocalEulerAngles({0, 0, -thisAngle});
    // Shifts the -180..90 range to 0..1: an angle of -75 fills 105 / 270, about 0.39 of the bar.
    if (platform::Image* revs = vehicleUI.revBar.get()) revs->fillAmount = (thisAngle + 180) / 270;
    if (platform::Image* bar = vehicleUI.barShiftGUI.get()) {
        platform::Vec3 s = bar->transform().localScale;
        bar->transform().localScale = {ai->powerShift / 100, s.y, s.z};
        bar->fillAmount = ai->powerShift / 100;  // what the unscaled UI shows
    }
}

// The camera returns to its starting position on both opening and closing, so a drag is not kept;
// the zoom is. Dragging is enabled only while the map is shown.
void GameUI::ShowBigMap(bool active) {
    if (platform::Camera* big = mapUI.bigMapView.get()) big->transform().setPosition(curPosBigMap);
    if (mapUI.mapPlane)
        if (auto* drag = mapUI.mapPlane->object().getComponent<MoveMap>()) drag->setEnabled(active);
    show(panels.bigMap, active);
}

// A positive value widens the view. The result may be out of range until the next update() with
// the big map open.
void GameUI::MapSize(float value) {
    if (platform::Camera* big = mapUI.bigMapView.get()) big->orthographicSize += value;
}

void GameUI::describe(platform::TypeBuilder<GameUI>& b) {
    b.field("panels", &GameUI::panels)
        .field("mapUI", &GameUI::mapUI)
        .field("vehicleUI", &GameUI::vehicleUI)
        .field("player", &GameUI::player)
        .field("camera", &GameUI::camera)
        .field("gearst", &GameUI::gearst)
        .field("thisAngle", &GameUI::thisAngle)
        .field("AIVehicleComponent", &GameUI::AIVehicleComponent)
        .field("curPosBigMap", &GameUI::curPosBigMap);
    b.staticField("instPlayerIcon", &instPlayerIcon);
    b.action("ShowBigMap", &GameUI::ShowBigMap).action("MapSize", &GameUI::MapSize);
}

void MoveMap::onDrag(const platform::PointerEvent& e) {
    platform::Camera* big = bigMapView.get();
    if (!big) return;
    // The map follows the finger: dragging right shows what lies to the left.
    const float k = speed * big->orthographicSize / 300;
    // Screen y maps to world z. The factor grows with the zoom so that the map keeps pace with the
    // finger: at speed 1 and size 500, a 30 pixel drag moves the camera 50 units.
    platform::Transform& t = big->transform();
    t.setPosition(t.position() - platform::Vec3{e.delta.x * k, 0, e.delta.y * k});
}

void MoveMap::describe(platform::TypeBuilder<MoveMap>& b) {
    b.field("bigMapView", &MoveMap::bigMapView).field("speed", &MoveMap::speed);
}

}  // namespace game
