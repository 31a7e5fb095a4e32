// Animation state machines as the designer writes them in content/animation/NAME.json: parameters, layers of
// states with their length, loop, tag, root motion and events, and the transitions between them.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/core/asset.h"
#include "platform/math/math.h"

namespace platform {

// A malformed state machine file; the message names the file, the JSON path and the problem.
class AnimationError : public AssetError {
  public:
    using AssetError::AssetError;
};

enum class ParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultValue = 0;  // ints and bools are kept as floats too: 0/1 for bools and triggers
};

enum class ConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimationEvent {
    float time = 0;  // normalised time within one pass of the state
    std::string action;
    nlohmann::json arg;
};

// A clip a state plays; in a blend tree, the clip's place in the space of the blend parameters.
struct StateMotion {
    std::string reference;  // "Humans/Player#walk"
    ClipRef clip;  // empty when the reference could not be loaded (logged once, the state still runs)
    Vec2 at{0};
};

struct AnimatorState {
    std::string name;
    std::string tag;
    float length = 1;  // seconds of one pass at speed 1
    float speed = 1;
    bool loop = true;
    Vec3 rootVelocity{0};              // metres per second in the object's own frame
    int rootScaleParameter = -1;       // when set, the velocity is multiplied by this parameter's value
    bool rootFromClip = false;         // root motion is the clip's root bone moving over the ground
    std::vector<StateMotion> motions;  // one clip, or the motions of a blend tree
    int blendX = -1, blendY = -1;      // a blend tree's parameters; blendY is -1 for a one-parameter tree
    std::vector<AnimationEvent> events;
};

struct AnimatorTransition {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;  // all must hold
    std::optional<float> exitTime;  // normalised time of the source from which the transition may fire
    float duration = 0;             // seconds of cross-fade
    bool toSelf = false;            // an any-state transition that may restart the state it is already in
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // any-state ones first, then in file order

    int stateIndex(const std::string& name) const;
};

class AnimatorController final : public Asset {
  public:
    static constexpr const char* kKind = "anim";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    // Humanoid bone name -> path of the child object below the animator's object ("Hips/Spine/LeftHand").
    std::vector<std::pair<std::string, std::string>> bones;

    int parameterIndex(const std::string& name) const;

    // Parses a controller; `source` names the file in error messages.
    static std::shared_ptr<AnimatorController> parse(const nlohmann::json& j, const std::string& source);
    // Reads animation/NAME.json from the content folders.
    static std::shared_ptr<AnimatorController> loadFromContent(const std::string& name);
};

}  // namespace platform
