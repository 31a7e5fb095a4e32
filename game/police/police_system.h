// The police side of every car: the car the player drives calls the police by ramming traffic and, as a
// police car on the job, hunts an offender; a chasing police car fills the arrest bar when it rams the
// player.
#pragma once

#include <vector>

#include "platform/core/reflection.h"

namespace platform {
class Collider;
struct Collision;
}  // namespace platform

namespace game {

class AIVehicle;

// Ram points for a hit at `speed`.
float ramPoints(float speed);

class PoliceSystem : public platform::Component {
  public:
    platform::LayerMask layerPaxnelu;  // the police cars
    platform::LayerMask layerBrnelu;   // traffic that can become an offender
    std::vector<platform::Ref<platform::SceneObject>> collis{nullptr};
    std::vector<platform::Ref<platform::Collider>> polices, pol, orinaxaxt;
    bool milicagal = false;
    bool milicaashxatel = false;
    bool activeImage = false;
    platform::Ref<platform::SceneObject> Paxnoxobj;
    bool ind = false;
    float sum = 0;

    static constexpr float kCallRadius = 60;
    static constexpr float kSearchRadius = 80;
    static constexpr float kSpotDistance = 45;
    static constexpr float kLeash = 110;
    static constexpr float kCatch = 6;
    static constexpr int kChasedLayer = 19;

    void start() override;
    void update() override;
    void onCollisionEnter(const platform::Collision& c) override;

    void CallPolices();
    void IWorkPolice();
    void IStopWorkPolice();
    void YouHold();
    static void describe(platform::TypeBuilder<PoliceSystem>& b);

  private:
    platform::Ref<AIVehicle> ai_;
    bool driven() const;
    bool onLayer(const char* name) const;
    void markWanted(int layer);
    void siren(platform::SceneObject& car, bool on);
    void endPursuit(bool caught);
};

}  // namespace game
