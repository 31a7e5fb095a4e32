// The driving exam course: penalty zones ("Mistake") and the finish ("Fin") count mistakes, fail at the third
// and, on a clean enough finish, store the licence for good.
#pragma once

#include "platform/core/reflection.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

namespace game {

class TestDriveControl : public platform::Component {
  public:
    platform::Ref<platform::Image> gaspedal;
    platform::Ref<platform::Image> brakepedal;
    platform::Ref<platform::SceneObject> testmistake;
    platform::Ref<platform::SceneObject> testfinish;
    platform::Ref<platform::SceneObject> maincanvas;
    platform::Ref<platform::Text> mist_ui;

    // Shared by every course trigger of the scene.
    static int mistake;
    static bool mist_ind;  // grace period after a counted mistake
    static bool ind;       // the exam has failed

    static constexpr int kMaxMistakes = 3;
    static constexpr float kGrace = 2;

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;

    void Gasenable();
    void Reset_ind() { mist_ind = false; }

    // What a vehicle entering this trigger does; the trigger callback forwards here.
    void vehicleEntered();

    static void describe(platform::TypeBuilder<TestDriveControl>& t);
    static void resetStatics();

  private:
    void setPedalsTouchable(bool on);
    void endDriving();
    void pass();
    void raiseLevel();
};

// No behaviour: an action that writes three debug lines, bound by the scene.
class Test : public platform::Component {
  public:
    void FortimeA();
    static void describe(platform::TypeBuilder<Test>& t) { t.action("FortimeA", &Test::FortimeA); }
};

}  // namespace game
