// The fitness area's activities: boxing, the treadmill, the walking track and the somersault, each started
// by a button shown while the player stands in its volume and played by one bool of the player's animator.
#pragma once

#include "platform/core/reflection.h"
#include "platform/core/routine.h"

namespace platform {
class Animator;
class Joystick;
}  // namespace platform

namespace game {

class Scroll;

// The start button appears when the player enters; anything leaving hides it, and stopping never brings it
// back, so starting again takes a new entry.
class FitnessActivity : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> player;
    platform::Ref<platform::SceneObject> button1;

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

  protected:
    template <class T>
    static void describeCommon(platform::TypeBuilder<T>& b);
    void setParameter(const char* name, bool on);
    void place(const platform::Vec3& at, float heading);
    virtual platform::SceneObject* stopButton() { return nullptr; }
};

// Boxing and walking leave the input on: the animation runs where the player was put. The spot and heading
// are the scene's, like the treadmill's, so the activity stands wherever its equipment does.
class FitnessBox : public FitnessActivity {
  public:
    platform::Ref<platform::SceneObject> button2;
    platform::Vec3 pos{-2.81f, 0.123f, 7.535f};
    float rot = 180;
    void box();
    void stop();
    static void describe(platform::TypeBuilder<FitnessBox>& b);

  private:
    platform::SceneObject* stopButton() override { return button2.get(); }
};

class FitnessWalk : public FitnessActivity {
  public:
    platform::Ref<platform::SceneObject> button2;
    platform::Vec3 pos{-5.383f, 0.2616f, 35};
    float rot = -180;
    void walk();
    void stop();
    static void describe(platform::TypeBuilder<FitnessWalk>& b);

  private:
    platform::SceneObject* stopButton() override { return button2.get(); }
};

// Running on the treadmill kills the movement joystick, takes it off the screen and scrolls the belt under
// the feet.
class FitnessRun : public FitnessActivity {
  public:
    platform::Ref<platform::SceneObject> button2;
    platform::Ref<platform::SceneObject> gem;
    platform::Ref<platform::Joystick> Joystick;
    platform::Ref<Scroll> speed;
    platform::Vec3 pos{0};
    float rot = 0;

    void start() override;
    void run();
    void stop();
    static void describe(platform::TypeBuilder<FitnessRun>& b);

  private:
    platform::SceneObject* stopButton() override { return button2.get(); }
};

// No stop button: each press ends itself three seconds later, so a second press never extends the first.
class FitnessSalto : public FitnessActivity {
  public:
    void Salto();
    static void describe(platform::TypeBuilder<FitnessSalto>& b);

  private:
    platform::Routine Stop();
};

}  // namespace game
