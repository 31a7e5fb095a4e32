// The Animator component: runs a state machine asset on its object from named parameters, reports states and
// normalised times per layer, delivers root motion after each animation update, and finds humanoid bones.
#pragma once

#include <string>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace platform {

enum class HumanBone {
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes,
    Count
};
const char* humanBoneName(HumanBone b);

class Animator final : public Component {
  public:
    float speed = 1;
    bool applyRootMotion = true;
    // Off: disabling the component (or its object) and enabling it again starts the machine afresh.
    bool keepStateOnDisable = false;

    static void describe(TypeBuilder<Animator>& b);

    const AssetRef<AnimatorController>& controller() const { return controller_; }
    // Swaps the state machine: every layer starts in its default state, every parameter at its default.
    void setController(AssetRef<AnimatorController> c);
    void setController(const std::string& key) { setController(AssetRef<AnimatorController>::load(key)); }

    // Parameters by name. An unknown name, or one of another type, is warned about once and ignored.
    void setFloat(const std::string& name, float value);
    // Moves the parameter toward `value` with a critically damped spring of `dampTime` over `deltaTime`.
    void setFloat(const std::string& name, float value, float dampTime, float deltaTime);
    float getFloat(const std::string& name) const;
    void setInteger(const std::string& name, int value);
    int getInteger(const std::string& name) const;
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    // A trigger stays set until a transition that tests it fires.
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool hasParameter(const std::string& name) const;

    // Plays a state from `normalizedTime` at once, cutting any cross-fade. Layer -1: the first layer with it.
    void play(const std::string& state, int layer = -1, float normalizedTime = 0);
    // Fades into a state over `seconds`, starting it from its beginning.
    void crossFade(const std::string& state, float seconds, int layer = -1);
    // Starts every layer afresh from the controller's defaults.
    void rebind();

    int layerCount() const { return static_cast<int>(layers_.size()); }
    int layerIndex(const std::string& name) const;
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float w);
    // The current state of a layer; during a cross-fade that is still the state being left. "" without one.
    const std::string& currentStateName(int layer = 0) const;
    const std::string& currentStateTag(int layer = 0) const;
    bool currentStateIs(const std::string& name, int layer = 0) const {
        return currentStateName(layer) == name;
    }
    bool currentStateHasTag(const std::string& tag, int layer = 0) const {
        return currentStateTag(layer) == tag;
    }
    // Passes of the current state so far: 0 at its start, 1 at its end; loops count on (2.5 is mid third
    // pass).
    float normalizedTime(int layer = 0) const;
    float currentStateLength(int layer = 0) const;
    bool isInTransition(int layer = 0) const;
    const std::string& nextStateName(int layer = 0) const;

    // This frame's root motion in world space. Read inside onAnimatorMove it counts as handled, and the
    // animator leaves the transform alone; otherwise (and with applyRootMotion) it moves the transform.
    Vec3 deltaPosition() const;
    Vec3 velocity() const;

    // A humanoid bone: the child named for it in the state machine file, else a descendant named like it
    // ("LeftHand", "Left Hand", "Hand_L", ...). Null when there is none.
    Transform* boneTransform(HumanBone bone) const;

    // Advances the machine by `dt` seconds of game time; the animation system calls it each frame.
    void advance(float dt);
    void deliverRootMotion();

    // The weight of each motion of a blend tree (or 1 for a single clip) at the parameters' values now.
    std::vector<float> motionWeights(const AnimatorState& state) const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void SetTrigger(std::string name) { setTrigger(name); }
    void ResetTrigger(std::string name) { resetTrigger(name); }
    void Play(std::string state) { play(state); }
    void Rebind() { rebind(); }

  private:
    struct LayerRun {
        int state = -1;
        float time = 0;  // seconds into the current state, at its own speed
        int next = -1;   // the state faded into
        float nextTime = 0;
        float fade = 0, fadeDuration = 0;
        float weight = 1;
    };
    int param(const std::string& name, ParameterType type) const;
    void warnOnce(const std::string& what) const;
    void startState(LayerRun& run, int state, float time);
    bool conditionsHold(const AnimatorTransition& t) const;
    void consumeTriggers(const AnimatorTransition& t);
    void fireEvents(const AnimatorState& s, float before, float after);
    Vec3 stateVelocity(const AnimatorState& s) const;

    // A clip's channels tied to the objects below this one; `root` is the translation channel of the
    // topmost bone it moves (root motion reads it), -1 without one.
    struct Binding {
        std::vector<Ref<Transform>> targets;
        int root = -1;
        Vec3 rootStart{0};
    };
    Binding& bind(const AnimationClip& clip);
    float clipTime(const AnimatorState& s, const AnimationClip& clip, float stateSeconds) const;
    // World-space ground movement of the clip roots between two times of a state.
    Vec3 clipRootDelta(const AnimatorState& s, float from, float to);
    // Poses the bones: each contribution mixes in by its share of the weight so far.
    void applyState(const AnimatorState& s, float stateSeconds, float weight, float& accumulated,
                    float layerWeight);
    void applyPose();

    AssetRef<AnimatorController> controller_;
    std::vector<float> values_;
    std::vector<float> dampVelocity_;
    std::vector<LayerRun> layers_;
    Vec3 delta_{0};
    Vec3 velocity_{0};
    float lastDt_ = 0;
    bool needsReset_ = false;
    mutable bool deltaTaken_ = false;
    bool delivering_ = false;
    mutable std::vector<std::string> warned_;
    mutable std::vector<Ref<Transform>> boneCache_;
    std::vector<std::pair<const AnimationClip*, Binding>> bindings_;
};

// Advances every animator in the frame's animation seam, then hands out root motion through onAnimatorMove.
class AnimationSystem final : public EngineSystem {
  public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}
    void animate(float dt) override;
    void add(Animator& a) { animators_.emplace_back(a); }

  private:
    Engine& engine_;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace platform
