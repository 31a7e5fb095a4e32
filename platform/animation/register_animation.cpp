/*
 * Both calls fill process-wide registries: one makes Animator creatable by name, the other loads
 * "anim" assets on request.
 */
#include "platform/animation/register_animation.h"

#include "platform/animation/animator.h"

namespace platform {

void registerAnimationTypes() {
    Registry::instance().add<Animator>("Animator");
    Assets::instance().addLoader(AnimatorController::kKind, [](const std::string& name) {
        return AnimatorController::loadFromContent(name);
    });
}

}  // namespace platform
