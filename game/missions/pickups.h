// Money and gems lying in the world or bound to a button: a money pickup walked into, a gem placed at a
// random spot, a gem gate that vehicles drive through, and a button that adds a gem.
#pragma once

#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphics.h"

namespace game {

class money : public platform::Component {
  public:
    static constexpr int kValue = 1000;
    float speed = 13;
    platform::Ref<platform::Text> Text;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerStay(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<money>& t);

  private:
    // A player carries more than one "Target" volume; the pickup pays for the first and is gone.
    bool collected_ = false;
};

class Gempos : public platform::Component {
  public:
    float x1 = 0, x2 = 0, z1 = 0, z2 = 0;

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<Gempos>& t);

  private:
    bool collected_ = false;
};

class Gem_plus : public platform::Component {
  public:
    static constexpr float kLockout = 2;
    int gem_plus = 0;
    bool ind = false;

    void onTriggerEnter(platform::Collider& other) override;
    void ind_off() { ind = false; }
    static void describe(platform::TypeBuilder<Gem_plus>& t);
};

// The bonus pays one gem each time it shows (an exercise, a run), then hides its button until it shows again.
class Money_gem_plus : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> button;

    void onEnable() override;
    void Plus_gem();
    static void describe(platform::TypeBuilder<Money_gem_plus>& t);

  private:
    bool paid_ = false;
};

}  // namespace game
