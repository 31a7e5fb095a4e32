// Registers the Animator component and the "anim" asset loader (content/animation/NAME.json).
#pragma once

namespace platform {
void registerAnimationTypes();
}
