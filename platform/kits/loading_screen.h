// The loading screen kit: starts a single background load of a scene when it starts and shows the load's
// progress on a bar (an image's fill) and an optional percentage label until the scene replaces it.
#pragma once

#include <memory>
#include <string>

#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphics.h"

namespace platform {

class LoadingScreen : public Component {
  public:
    std::string sceneName;
    Ref<Image> progressBar;
    Ref<Text> progressText;

    void start() override;
    void update() override;
    float progress() const { return operation_ ? operation_->progress() : 0.0f; }
    static void describe(TypeBuilder<LoadingScreen>& b);

  private:
    void show();
    std::shared_ptr<LoadOperation> operation_;
    bool reported_ = false;
};

}  // namespace platform
