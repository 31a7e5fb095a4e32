// What driving leaves behind without any damage points: sparks at hard hits, tilted spouting hydrants, props
// knocked loose that return once unseen, and props removed or put back by the player's distance.
#pragma once

#include <vector>

#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace platform {
class MeshRenderer;
class Rigidbody;
struct Collision;
}  // namespace platform

namespace game {

class AIVehicle;

// Both effects of a vehicle: the newest copy lives, older ones go.
class EffectTrail : public platform::Component {
  public:
    platform::Ref<platform::Rigidbody> rig;
    platform::Vec3 pos{0};
    std::vector<platform::Ref<platform::SceneObject>> destroyparticle;

    static constexpr float kMinSpeed = 2;

    void start() override;
    void onDestroy() override;

  protected:
    // Spawns a copy of `effect` at `at`; null when there is no effect to copy.
    platform::SceneObject* spawn(const platform::Ref<platform::SceneObject>& effect,
                                 const platform::Vec3& at);
    void keepNewest();
    bool fastEnough(const platform::Collision& c) const;
    bool playerDriving() const;
};

class ColCalculate : public EffectTrail {
  public:
    platform::Ref<platform::SceneObject> spark;
    platform::Ref<platform::SceneObject> sparkclone;

    void onCollisionEnter(const platform::Collision& c) override;
    void update() override;
    static void describe(platform::TypeBuilder<ColCalculate>& b);
};

class ColCalculate_hydrant : public EffectTrail {
  public:
    platform::Ref<platform::SceneObject> fountain;
    platform::Ref<platform::SceneObject> fountain_clone;

    static constexpr int kHydrantLayer = 16;
    static constexpr int kMaxTilt = 25;

    void onCollisionEnter(const platform::Collision& c) override;
    void update() override;
    static void describe(platform::TypeBuilder<ColCalculate_hydrant>& b);
};

// A prop that comes back to where it stood, once no camera sees it.
class PropReset : public platform::Component {
  public:
    platform::Vec3 pos{0};
    platform::Quat rot{1, 0, 0, 0};
    platform::Ref<platform::MeshRenderer> rend;
    bool trig = false;

    void start() override;

  protected:
    bool unseen() const;
};

class AddRig : public PropReset {
  public:
    static constexpr float kMass = 50;
    static constexpr float kLoose = 5;

    void onTriggerEnter(platform::Collider& other) override;
    void update() override;
    static void describe(platform::TypeBuilder<AddRig>& b);
};

class AddRig_hydrant : public PropReset {
  public:
    void onCollisionEnter(const platform::Collision& c) override;
    void update() override;
    static void describe(platform::TypeBuilder<AddRig_hydrant>& b);
};

class DestroyObject : public platform::Component {
  public:
    float clearDistance = 130;
    platform::Ref<platform::SceneObject> myRoot;
    void update() override;
    static void describe(platform::TypeBuilder<DestroyObject>& b);
};

class Destry2 : public platform::Component {
  public:
    float clearDistance = 30;
    platform::Ref<platform::SceneObject> myRoot;  // the prop to copy
    platform::Ref<platform::MeshRenderer> myBody;
    platform::Ref<platform::SceneObject> ob;  // the live copy
    int ind = 0;                              // 1: the copy was removed and waits

    void start() override;
    void update() override;
    static void describe(platform::TypeBuilder<Destry2>& b);

  private:
    platform::SceneObject& spawn(const platform::Vec3& at);
};

}  // namespace game
