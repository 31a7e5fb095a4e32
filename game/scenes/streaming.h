// Streaming around the camera: volumes that load a scene additively while the camera's trigger carrier is
// inside, a trigger that spawns a prop template while something is inside, and the options clean-up button.
#pragma once

#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace game {

class AdditiveLoad : public platform::Component {
  public:
    std::string OpenScene;
    bool loaded = false;
    std::vector<std::string> scenesToUnload;

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void entered();
    void left();
    static void describe(platform::TypeBuilder<AdditiveLoad>& b);
};

class AdditiveTrig : public platform::Component {
  public:
    platform::Ref<platform::Transform> Camera;

    void update() override;
    static void describe(platform::TypeBuilder<AdditiveTrig>& b);
};

class ForLoading : public platform::Component {
  public:
    std::string obname;
    platform::Ref<platform::SceneObject> ob;
    bool ind = false;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void entered();
    void left();
    static void describe(platform::TypeBuilder<ForLoading>& b);
};

class CleanUpAll : public platform::Component {
  public:
    void CleanupScene();
    static void describe(platform::TypeBuilder<CleanUpAll>& b);
};

}  // namespace game
