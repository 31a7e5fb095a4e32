// The police game's screen side and bookkeeping: the chase and pursuit flags every car shares, the one
// progress bar, the job offer, and each outcome settled by its notice and, 2 s later, money and gems.
#pragma once

#include <deque>

#include "platform/core/reflection.h"

namespace platform {
class Image;
}

namespace game {

class PoliceObject : public platform::Component {
  public:
    static platform::Ref<PoliceObject> manager;
    bool PoliceFollow = false;
    bool PoliceJobApp = false;
    bool IWorkPolice = false;
    platform::Ref<platform::SceneObject> PolicesRunimage, PoliceWorkPanelButton, PoliceWorkButton;
    float j = 0, k = 0, l = 0;
    platform::Ref<platform::Image> im;
    platform::Ref<platform::SceneObject> ui_bar, ui_bar_clone;
    platform::Ref<platform::SceneObject> qez_brnecin_panel;
    bool ind = false;
    platform::Ref<platform::SceneObject> pokvecir_panel, du_brnecir_panel, bac_toxecir_panel;
    platform::Ref<platform::SceneObject> search;
    platform::Ref<platform::SceneObject> wasted_open_scene;
    // What the arrest does once it is charged: the way to the police station.
    platform::Binding arrested;

    static constexpr float kSettle = 2;
    static constexpr float kArrestFull = 3;
    static constexpr float kCatchFull = 6;

    void start() override;
    void update() override;

    void PoliceJopApp();
    void CallPolicesPanel();
    void PoliceHit(float i);
    void PaxarkextotPanel();
    void WorkPolicePanelactive();
    void WorkPolicePaneldisactive();
    void WorkPolice();
    void IHit(float i);
    void PaxavMilicuc();
    void HopBrnvar();
    void Brnecir();
    void WorkPolicePanel2();
    void WorkPolicePanelButtondisactive();
    void Late_reward();
    void Late_loss_500();
    void Late_loss_1000();

    // A chase is over without an arrest: settled here once, whichever car noticed first.
    void escaped();

    static void describe(platform::TypeBuilder<PoliceObject>& b);
    static void resetStatics() { manager.reset(); }

  private:
    void barMove(float i, float full);
    void settle(const platform::Ref<platform::SceneObject>& notice, const char* action);
    // A settlement has landed: its notice goes, and a job offer held back meanwhile comes.
    void settled();
    void colour(bool red);

    // Notices on screen until their money lands, oldest first: every settlement waits the same kSettle.
    std::deque<platform::Ref<platform::SceneObject>> unsettled_;
    // The job was offered while a notice still stood where the offer opens.
    bool offerHeld_ = false;
};

}  // namespace game
