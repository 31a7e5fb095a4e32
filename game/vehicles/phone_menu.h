// The phone's vehicle page (`mask`): buy a slot, summon its vehicle in front of the player after a clearance
// ray, call the balloon. `CallCarPanel` marks the page and does nothing.
#pragma once

#include <array>

#include "platform/core/reflection.h"

namespace game {

class mask : public platform::Component {
  public:
    static constexpr int kSlots = 6;
    static constexpr float kNoticeTime = 1;
    static constexpr float kClearance = 9;
    // Template of each slot's vehicle.
    static constexpr const char* kTemplates[kSlots] = {"Car/Chevrolet",   "Car/SportBike2",
                                                       "Car/Quadrobike2", "Car/Cybertruck",
                                                       "Car/Truck03",     "Car/Lamba (police)"};

    platform::Ref<platform::SceneObject> Air;
    platform::Ref<platform::SceneObject> obj;
    std::array<platform::Ref<platform::SceneObject>, kSlots> ob;
    platform::Ref<platform::SceneObject> panel;
    std::array<platform::Ref<platform::SceneObject>, kSlots> call_but;
    std::array<platform::Ref<platform::SceneObject>, kSlots> buy_but;
    std::array<int, kSlots> price{};
    platform::Ref<platform::SceneObject> no_money;
    platform::Ref<platform::SceneObject> buy_sound;
    platform::Ref<platform::SceneObject> spawn_sound;

    void start() override;
    void BuyCar(int i);
    void CallCar(int i);
    void CallAir();
    void Panel_off();
    void Turn_offpanel();
    static void describe(platform::TypeBuilder<mask>& b);

  private:
    void showButtons(int i, bool owned);
    void notice(const platform::Ref<platform::SceneObject>& which, const char* hide);
};

class CallCarPanel : public platform::Component {
  public:
    static void describe(platform::TypeBuilder<CallCarPanel>&) {}
};

// The stored ownership value of a slot (0 to 5); 0 outside the range.
int ownership(int slot);
// Plays the audio source on an object, if it has one.
void playOn(const platform::Ref<platform::SceneObject>& holder);

}  // namespace game
