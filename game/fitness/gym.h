// The gym's stations: standing on one offers a start button in place of the jump button; an exercise plays
// its "fit" animation in place with the walking input off, shows the held equipment and keeps the gem bonus
// object active until the stop button. And the gym's one-time spawner, armed by the player coming near.
#pragma once

#include "platform/core/reflection.h"

namespace platform {
class Animator;
}

namespace game {

class PlayerCamera;

// What the three stations share; each says which objects are its start buttons and what its own step does.
class GymStation : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> player;
    platform::Ref<platform::Animator> anim;
    platform::Ref<platform::SceneObject> stop_button;
    platform::Ref<platform::SceneObject> jump_button;
    platform::Ref<platform::SceneObject> gem_plus;

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void Stop_fit();

  protected:
    template <class T>
    static void describeCommon(platform::TypeBuilder<T>& b);
    void begin(int exercise);
    virtual platform::Ref<platform::SceneObject>& starts() = 0;
    virtual void ownStep(int exercise) = 0;  // 0: undo it
    void setWalking(bool on);
};

class fit1 : public GymStation {
  public:
    platform::Ref<platform::SceneObject> start_button;
    platform::Ref<platform::SceneObject> shtanga_stat, shtanga_mob;
    void Start_fit() { begin(1); }
    static void describe(platform::TypeBuilder<fit1>& b);

  private:
    platform::Ref<platform::SceneObject>& starts() override { return start_button; }
    void ownStep(int exercise) override;
};

class fit2 : public GymStation {
  public:
    platform::Ref<platform::SceneObject> start_button;
    platform::Ref<platform::SceneObject> gantel_stat, gantel_mob1, gantel_mob2;
    void Start_fit() { begin(2); }
    static void describe(platform::TypeBuilder<fit2>& b);

  private:
    platform::Ref<platform::SceneObject>& starts() override { return start_button; }
    void ownStep(int exercise) override;
};

// Floor exercises: the camera's pivot comes down to frame the body, and goes back to the walking height.
class fit3 : public GymStation {
  public:
    platform::Ref<platform::SceneObject> start_buttons;
    platform::Ref<PlayerCamera> main_camera;
    void Start_fit1() { begin(3); }
    void Start_fit2() { begin(4); }
    void Start_fit3() { begin(5); }
    static void describe(platform::TypeBuilder<fit3>& b);

  private:
    platform::Ref<platform::SceneObject>& starts() override { return start_buttons; }
    void ownStep(int exercise) override;
};

// Spawns one copy of its template at the spawn point the first time the player comes within 20 units, if
// armed. The template is kept inactive in the scene; the copy is switched on.
class inter : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> myRoot;
    platform::Ref<platform::SceneObject> qd;
    bool aa = false;  // armed
    bool bb = true;   // not yet spawned
    void update() override;
    static void describe(platform::TypeBuilder<inter>& b);
};

}  // namespace game
