/*
 * Turns chase progress into outcomes and pays or charges for them after a delay. PoliceHit and
 * IHit add to the shared counter j, and a full bar leads to an outcome that shows a notice, queues
 * it in unsettled_ and schedules a Late_ method by name. That method changes the balance and calls
 * settled, which removes the oldest notice and may release a job offer held back meanwhile. The
 * bar's end positions come from start, so it must run before the bar moves.
 */
#include "game/police/police_object.h"

#include "game/model/game_model.h"
#include "game/state/save_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/graphics.h"

namespace game {

platform::Ref<PoliceObject> PoliceObject::manager;

namespace {

// Unset panels are skipped, so an outcome still settles when its notice is missing.
void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void PoliceObject::start() {
    j = 0;
    manager = this;
    // k is the bar's height when empty and l, taken from the clone, its height when full; barMove
    // interpolates between them.
    if (ui_bar) k = ui_bar->transform().localPosition.y;
    if (ui_bar_clone) l = ui_bar_clone->transform().localPosition.y;
    if (ui_bar) im = ui_bar->getComponent<platform::Image>();
    colour(false);
    // Back from an arrest: the station says so once.
    if (SaveSystem::instance && SaveSystem::instance->is_wasted) {
        show(wasted_open_scene, true);
        SaveSystem::instance->is_wasted = false;
    }
}

void PoliceObject::update() {
    // Checked every frame, so raising the flag is enough to take search off the screen.
    if (IWorkPolice && search && search->activeSelf()) search->setActive(false);
}

void PoliceObject::colour(bool red) {
    if (im) im->color = red ? platform::Color(1, 0, 0, 1) : platform::Color(0, 1, 0, 1);
}

void PoliceObject::barMove(float i, float full) {
    // Progress counts even without a bar to draw, so outcomes do not depend on the UI. Only the
    // drawn fraction is clamped, not j.
    j += i;
    if (!ui_bar) return;
    auto& t = ui_bar->transform();
    // With k 10, l 110, j 1.5 and full 3 the fraction is 0.5 and the bar stands at 60.
    t.localPosition = {t.localPosition.x, k + (l - k) * std::clamp(j / full, 0.0f, 1.0f), 0};
}

// The method named by action must end in settled, or the notice stays up and blocks later job
// offers.
void PoliceObject::settle(const platform::Ref<platform::SceneObject>& notice, const char* action) {
    show(PolicesRunimage, false);
    // Emptying the counter keeps the next hit from reaching the limit again at once.
    j = 0;
    if (ui_bar) {
        auto& t = ui_bar->transform();
        t.localPosition = {t.localPosition.x, k, 0};
    }
    colour(false);
    show(notice, true);
    // Queued even when null, so that each scheduled settlement finds its own entry at the front.
    unsettled_.push_back(notice);
    invoke(action, kSettle);
}

void PoliceObject::settled() {
    if (!unsettled_.empty()) {
        show(unsettled_.front(), false);
        unsettled_.pop_front();
    }
    // The offer waits for the last notice: with outcomes at 0 and 1 seconds, settled runs at 2 and
    // 3, and the offer opens at 3.
    if (offerHeld_ && unsettled_.empty()) {
        offerHeld_ = false;
        WorkPolicePanel2();
    }
}

void PoliceObject::PoliceJopApp() {
    if (IWorkPolice || PoliceFollow) return;
    PoliceJobApp = true;
    // The job runs until the offender is caught or lost, and only then is it offered again: a job button
    // left on screen meanwhile would take nothing.
    show(PoliceWorkPanelButton, false);
    show(PoliceWorkButton, false);
    show(search, true);
}

void PoliceObject::CallPolicesPanel() { show(PolicesRunimage, true); }
void PoliceObject::WorkPolice() { show(PolicesRunimage, true); }

// From an empty bar, hits of 0.5 turn it red on the fourth call and make the arrest on the sixth.
void PoliceObject::PoliceHit(float i) {
    barMove(i, kArrestFull);
    if (j >= 2) colour(true);
    if (j >= kArrestFull) HopBrnvar();
}

void PoliceObject::HopBrnvar() {
    // j is not reset on arrest, so further hits come back here; ind keeps them from charging the
    // fine again.
    if (ind) return;
    show(PolicesRunimage, false);
    invoke("Late_loss_1000", kSettle);
    show(qez_brnecin_panel, true);
    unsettled_.push_back(qez_brnecin_panel);
    ind = true;
}

// Shares j with PoliceHit but measures it against 6, so a j of 3 is a full bar there and half a
// bar here.
void PoliceObject::IHit(float i) {
    barMove(i, kCatchFull);
    if (j >= 4) colour(true);
    if (j >= kCatchFull) Brnecir();
}

void PoliceObject::PaxarkextotPanel() { settle(pokvecir_panel, "Late_reward"); }

void PoliceObject::Brnecir() {
    settle(du_brnecir_panel, "Late_reward");
    platform::log("Brnvar");
}

void PoliceObject::PaxavMilicuc() {
    settle(bac_toxecir_panel, "Late_loss_500");
    platform::log("paxav paxav paxav");
}

void PoliceObject::escaped() {
    if (!PoliceFollow) return;
    // Cleared before settling, so a second car reporting the same escape returns above and the
    // reward is paid once.
    PoliceFollow = false;
    PaxarkextotPanel();
}

void PoliceObject::WorkPolicePanelactive() { invoke("WorkPolicePanel2", 1); }

void PoliceObject::WorkPolicePanel2() {
    // An outcome's notice stays until its money lands; the offer over it would read as one panel.
    if (!unsettled_.empty()) {
        offerHeld_ = true;
        return;
    }
    show(PoliceWorkPanelButton, true);
    show(PoliceWorkButton, true);
}

void PoliceObject::WorkPolicePaneldisactive() {
    // An offer can be pending in two ways, on the timer or held behind a notice. Both must be
    // dropped, or it would reappear later.
    cancelInvoke("WorkPolicePanel2");
    offerHeld_ = false;
    show(PoliceWorkPanelButton, false);
    show(PoliceWorkButton, false);
}

void PoliceObject::WorkPolicePanelButtondisactive() { show(PoliceWorkPanelButton, false); }

void PoliceObject::Late_reward() {
    model().reward(500, 10);
    settled();
}

void PoliceObject::Late_loss_500() {
    model().fine(500, 10);
    settled();
}

void PoliceObject::Late_loss_1000() {
    model().fine(1000, 20);
    settled();
    // Only now, with the fine charged, the arrest leaves for the station.
    if (arrested.valid()) arrested.invoke();
}

// Late_reward, Late_loss_500, Late_loss_1000 and WorkPolicePanel2 are also passed as strings to
// invoke, so renaming one means changing both places.
void PoliceObject::describe(platform::TypeBuilder<PoliceObject>& b) {
    b.field("PoliceFollow", &PoliceObject::PoliceFollow)
        .field("PoliceJobApp", &PoliceObject::PoliceJobApp)
        .field("IWorkPolice", &PoliceObject::IWorkPolice)
        .field("PolicesRunimage", &PoliceObject::PolicesRunimage)
        .field("PoliceWorkPanelButton", &PoliceObject::PoliceWorkPanelButton)
        .field("PoliceWorkButton", &PoliceObject::PoliceWorkButton)
        .field("j", &PoliceObject::j)
        .field("k", &PoliceObject::k)
        .field("l", &PoliceObject::l)
        .field("im", &PoliceObject::im)
        .field("ui_bar", &PoliceObject::ui_bar)
        .field("ui_bar_clone", &PoliceObject::ui_bar_clone)
        .field("qez_brnecin_panel", &PoliceObject::qez_brnecin_panel)
        .field("ind", &PoliceObject::ind)
        .field("pokvecir_panel", &PoliceObject::pokvecir_panel)
        .field("du_brnecir_panel", &PoliceObject::du_brnecir_panel)
        .field("bac_toxecir_panel", &PoliceObject::bac_toxecir_panel)
        .field("search", &PoliceObject::search)
        .field("wasted_open_scene", &PoliceObject::wasted_open_scene)
        .field("arrested", &PoliceObject::arrested)
        .action("PoliceJopApp", &PoliceObject::PoliceJopApp)
        .action("CallPolicesPanel", &PoliceObject::CallPolicesPanel)
        .action("PoliceHit", &PoliceObject::PoliceHit)
        .action("PaxarkextotPanel", &PoliceObject::PaxarkextotPanel)
        .action("WorkPolicePanelactive", &PoliceObject::WorkPolicePanelactive)
        .action("WorkPolicePaneldisactive", &PoliceObject::WorkPolicePaneldisactive)
        .action("WorkPolice", &PoliceObject::WorkPolice)
        .action("IHit", &PoliceObject::IHit)
        .action("PaxavMilicuc", &PoliceObject::PaxavMilicuc)
        .action("HopBrnvar", &PoliceObject::HopBrnvar)
        .action("Brnecir", &PoliceObject::Brnecir)
        .action("WorkPolicePanel2", &PoliceObject::WorkPolicePanel2)
        .action("WorkPolicePanelButtondisactive", &PoliceObject::WorkPolicePanelButtondisactive)
        .action("Late_reward", &PoliceObject::Late_reward)
        .action("Late_loss_500", &PoliceObject::Late_loss_500)
        .action("Late_loss_1000", &PoliceObject::Late_loss_1000);
    b.staticField("manager", &manager);
}

}  // namespace game
