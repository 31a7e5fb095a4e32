/*
 * Chooses the goal display from the stored level. Levels 0, 1 and 2 open an announcement panel and
 * queue the matching Lvl method, which sets the markers after a delay; other levels set them at
 * once. Only Lvl2 writes to the model.
 */
#include "game/state/progress.h"

#include "game/model/game_model.h"
#include "platform/kits/nav_marker.h"

namespace game {

namespace {
// Accepts an unset reference, so a scene may leave out any of these objects.
void setActive(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

void Progress::describe(platform::TypeBuilder<Progress>& b) {
    b.field("hud_exam", &Progress::hud_exam);
    b.field("hud_home", &Progress::hud_home);
    b.field("missions", &Progress::missions);
    b.field("exam_panel", &Progress::exam_panel);
    b.field("home_panel", &Progress::home_panel);
    b.field("mis_panel", &Progress::mis_panel);
    b.action("Lvl0", &Progress::Lvl0);
    b.action("Lvl1", &Progress::Lvl1);
    b.action("Lvl2", &Progress::Lvl2);
}

void Progress::start() {
    const Facts& f = model().facts();
    // A licence held is past the exam goal, whatever level was stored beside it: announce the next goal.
    const int lvl = f.lvl == 0 && f.testdriving == 1 ? 1 : f.lvl;
    // Level 0 with testdriving at 1 is handled as level 1; the stored level itself is not changed.
    switch (lvl) {
        case 0:
            setActive(exam_panel, true);
            invoke("Lvl0", 12.0f);
            break;
        case 1:
            setActive(home_panel, true);
            invoke("Lvl1", 12.0f);
            break;
        case 2:
            setActive(mis_panel, true);
            invoke("Lvl2", 17.0f);
            break;
        // Lvl2 stores level 3, so later starts come here and show home and missions without an
        // announcement.
        default:
            setActive(hud_exam, false);
            setActive(hud_home, true);
            setActive(missions, true);
    }
}

void Progress::Lvl0() {
    setActive(hud_home, false);
    setActive(hud_exam, true);
    setActive(missions, false);
}

void Progress::Lvl1() {
    setActive(hud_home, true);
    if (hud_home && hud_home->transform().childCount() > 0)
        hud_home->transform().child(0)->object().setActive(true);
    // The home is the goal now: point the way from anywhere, at any distance, with how far it is.
    if (auto* nav = hud_home ? hud_home->getComponent<platform::NavMarker>() : nullptr) {
        nav->offScreen = true;
        nav->ignoreRadius = true;
        nav->showDistance = true;
    }
    setActive(hud_exam, false);
    setActive(missions, false);
}

void Progress::Lvl2() {
    setActive(hud_home, true);
    setActive(hud_exam, false);
    setActive(missions, true);
    // Until this line runs the level stays 2, and another start shows mis_panel again; afterwards
    // start takes the default case.
    model().set(Key::lvl, 3);
}

}  // namespace game
