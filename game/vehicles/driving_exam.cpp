#include "game/vehicles/driving_exam.h"

#include <string>

#include "game/model/game_model.h"
#include "game/services/play_service.h"
#include "game/vehicles/game_control.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphics.h"

namespace game {

int TestDriveControl::mistake = 0;
bool TestDriveControl::mist_ind = false;
bool TestDriveControl::ind = false;

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// A car's colliders may sit on children of its body, so the body's object counts as the one entering.
bool isVehicle(const platform::Collider& c) {
    if (c.object().compareTag("Vehicle")) return true;
    const platform::Rigidbody* body = c.attachedRigidbody();
    return body && body->object().compareTag("Vehicle");
}

}  // namespace

void TestDriveControl::setPedalsTouchable(bool on) {
    if (gaspedal) gaspedal->raycastTarget = on;
    if (brakepedal) brakepedal->raycastTarget = on;
}

void TestDriveControl::endDriving() {
    if (GameControl* hub = GameControl::manager.get()) hub->EndDriving();
}

void TestDriveControl::start() {
    setPedalsTouchable(false);
    resetStatics();
}

void TestDriveControl::update() {
    if (mist_ui) mist_ui->text = std::to_string(mistake);
}

void TestDriveControl::Gasenable() { setPedalsTouchable(true); }

void TestDriveControl::onTriggerEnter(platform::Collider& other) {
    if (isVehicle(other)) vehicleEntered();
}

void TestDriveControl::vehicleEntered() {
    const platform::SceneObject& self = object();
    if (self.compareTag("Mistake")) {
        if (!mist_ind && mistake != kMaxMistakes) {
            ++mistake;
            mist_ind = true;
            invoke("Reset_ind", kGrace);
        }
        if (!ind && mistake == kMaxMistakes) {
            endDriving();
            show(maincanvas, false);
            show(testmistake, true);
            ind = true;
        }
        return;
    }
    if (self.compareTag("Fin") && !ind) pass();
}

void TestDriveControl::pass() {
    // The pedals go with the canvas, and the keys with them: a finger on a hidden pedal would never be
    // lifted, and a key held would drive the car on behind the success panel and off the ground. The car
    // rolls to rest in the run-out past the finish.
    endDriving();
    show(maincanvas, false);
    show(testfinish, true);
    raiseLevel();
    model().set(Key::testdriving, 1);
}

void TestDriveControl::raiseLevel() {
    if (model().facts().lvl != 0) return;
    model().set(Key::lvl, 1);
    if (PlayService::srv) PlayService::srv->Report_Achiev();
}

void TestDriveControl::describe(platform::TypeBuilder<TestDriveControl>& t) {
    t.field("gaspedal", &TestDriveControl::gaspedal)
        .field("brakepedal", &TestDriveControl::brakepedal)
        .field("testmistake", &TestDriveControl::testmistake)
        .field("testfinish", &TestDriveControl::testfinish)
        .field("maincanvas", &TestDriveControl::maincanvas)
        .field("mist_ui", &TestDriveControl::mist_ui);
    t.staticField("mistake", &mistake).staticField("mist_ind", &mist_ind).staticField("ind", &ind);
    t.action("Gasenable", &TestDriveControl::Gasenable).action("Reset_ind", &TestDriveControl::Reset_ind);
}

void TestDriveControl::resetStatics() {
    mistake = 0;
    mist_ind = false;
    ind = false;
}

void Test::FortimeA() {
    platform::log("FortimeA");
    platform::log("FortimeA");
    platform::log("FortimeA");
}

}  // namespace game
