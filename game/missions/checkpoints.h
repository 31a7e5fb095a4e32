// The checkpoint chains that missions lead the player along, the arrow over the player, the player's
// checkpoint counter, the reward and goal triggers, and a billboard.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphics.h"

namespace game {

class Checkpoint : public platform::Component {
  public:
    struct Callback {
        const void* owner;
        std::function<void()> call;
    };
    // The chain subscribes while this checkpoint is current.
    std::vector<Callback> CheckpointActivated;

    void onTriggerEnter(platform::Collider& other) override;
    void onCollisionEnter(const platform::Collision& c) override;
    // Fires as if the checkpoint had been reached.
    void goal();
    static void describe(platform::TypeBuilder<Checkpoint>& t);
};

class LookAtTargetController : public platform::Component {
  public:
    platform::Ref<platform::Transform> Target;
    bool smooth = true;
    float damping = 6;

    void lateUpdate() override;
    static void describe(platform::TypeBuilder<LookAtTargetController>& t);
};

class CheckpointController : public platform::Component {
  public:
    std::vector<platform::Ref<Checkpoint>> CheckpointsList;
    platform::Ref<LookAtTargetController> Arrow;
    platform::Ref<Checkpoint> CurrentCheckpoint;
    int CheckpointId = 0;

    void onEnable() override;
    void SetCurrentCheckpoint(Checkpoint& checkpoint);
    void CheckpointActivated();
    static void describe(platform::TypeBuilder<CheckpointController>& t);

  private:
    void unsubscribe(Checkpoint& c);
};

// The player's detection volume; `point` counts every checkpoint it enters.
class Point : public platform::Component {
  public:
    static platform::Ref<Point> inst;
    static int point;
    platform::Ref<platform::Text> text;

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
    void Trig();
    void TrigOff();
    // Shows the counter on the scene's instance's label.
    static void showCount();
    static void describe(platform::TypeBuilder<Point>& t);
};

class GetReward : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> RewardPanel;

    void onTriggerEnter(platform::Collider& other) override;
    void onCollisionEnter(const platform::Collision& c) override;
    static void describe(platform::TypeBuilder<GetReward>& t);
};

class GetReward_truck : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> RewardPanel;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<GetReward_truck>& t);
};

class Goal : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> obj;
    platform::Ref<platform::SceneObject> panel;
    platform::Ref<LookAtTargetController> arrow;

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<Goal>& t);

  private:
    platform::Routine fun();
};

// A billboard turned to the camera the player looks through, on foot or at the wheel.
class LookAtCameraBehaviour : public platform::Component {
  public:
    void update() override;
    static void describe(platform::TypeBuilder<LookAtCameraBehaviour>&) {}
};

}  // namespace game
