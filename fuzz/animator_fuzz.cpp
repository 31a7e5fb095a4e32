// An animation state machine file, parsed and then played for a second on an object that asks for it.
#include <exception>

#include "fuzz/fuzz_support.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"

// Input passes two gates, JSON syntax and then the controller's own parser, before the cost of an
// engine is paid. What survives drives one animator, and an exception at any stage ends the input
// quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpProcess();
    nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::shared_ptr<platform::AnimatorController> controller;
    try {
        controller = platform::AnimatorController::parse(j, "fuzzed.json");
    } catch (const std::exception&) {
        return 0;
    }
    auto engine = fuzzing::makeEngine();
    try {
        platform::SceneObject& o = engine->createObject("Animated");
        auto& animator = o.addComponent<platform::Animator>();
        animator.setController(platform::AssetRef<platform::AnimatorController>(controller));
        // Each parameter is set both as a float and as a trigger, whatever its declared type, so
        // transitions waiting on either can fire.
        for (const auto& p : controller->parameters) {
            animator.setFloat(p.name, 1.0f);
            animator.setTrigger(p.name);
        }
        for (int i = 0; i < 60; ++i) engine->runFrame(1.0f / 60.0f);
    } catch (const std::exception&) {
    }
    return 0;
}
