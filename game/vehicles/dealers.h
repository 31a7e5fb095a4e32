// The dealer spots in the city: stand in one, buy its vehicle, and the spot leaves the world. Five dealers
// differ only in price, ownership slot, advertisement and the button they unlock.
#pragma once

#include "platform/core/reflection.h"
#include "platform/core/routine.h"

namespace platform {
class Button;
}

namespace game {

class Dealer : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> BuyButton;
    platform::Ref<platform::SceneObject> panel;
    platform::Ref<platform::SceneObject> Audio;
    platform::Ref<platform::Button> but;  // unlocked elsewhere in the UI once owned (not on the ship dealer)

    static constexpr float kNoticeTime = 1;

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void Buy();

  protected:
    Dealer(int price, int slot, bool directVideo) : price_(price), slot_(slot), directVideo_(directVideo) {}
    template <class T>
    static void describeDealer(platform::TypeBuilder<T>& b, bool withButton);

  private:
    platform::Routine pan();
    void unlock();
    const int price_;
    const int slot_;
    const bool directVideo_;  // the ship dealer asks the video network itself
};

class buyMoto : public Dealer {
  public:
    buyMoto() : Dealer(40000, 1, false) {}
    static void describe(platform::TypeBuilder<buyMoto>& b);
};
class buyVehicle1 : public Dealer {
  public:
    buyVehicle1() : Dealer(80000, 2, false) {}
    static void describe(platform::TypeBuilder<buyVehicle1>& b);
};
class buyVehicle2 : public Dealer {
  public:
    buyVehicle2() : Dealer(65000, 3, false) {}
    static void describe(platform::TypeBuilder<buyVehicle2>& b);
};
// The helicopter and the ship share slot 4: stored progress relies on it.
class buyHeli : public Dealer {
  public:
    buyHeli() : Dealer(120000, 4, false) {}
    static void describe(platform::TypeBuilder<buyHeli>& b);
};
class buyship : public Dealer {
  public:
    buyship() : Dealer(7000, 4, true) {}
    static void describe(platform::TypeBuilder<buyship>& b);
};

}  // namespace game
