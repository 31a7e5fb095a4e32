/*
 * Runs an animator's state machine step by step and writes the resulting pose to the transforms at
 * and below it. AnimationSystem::animate() first advances the active animators that have a
 * controller: root motion, state times, events, fades and transitions for each layer, then the
 * pose. After that it offers the root motion to the components beside each animator. Parameter
 * values and layer runs are indexed like the controller's own lists and rebuilt by rebind(), so a
 * controller may only be swapped through setController(). The parameter setters just store values,
 * which the next advance tests.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/log.h"

namespace platform {

namespace {

// Indexed by HumanBone, so the order has to follow the enum. The assertion below catches a wrong
// count but not two swapped names.
const char* const kBoneNames[] = {
    "Hips",          "Spine",         "Chest",        "UpperChest",   "Neck",          "Head",
    "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm", "LeftHand",     "RightShoulder", "RightUpperArm",
    "RightLowerArm", "RightHand",     "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",      "LeftToes",
    "RightUpperLeg", "RightLowerLeg", "RightFoot",    "RightToes"};
static_assert(sizeof(kBoneNames) / sizeof(kBoneNames[0]) == static_cast<size_t>(HumanBone::Count));

// Lower-cases and drops everything but letters and digits, so "Hand_L" and "hand.l" both become
// "handl". The casts matter because the cctype functions are undefined for negative char values.
std::string squash(const std::string& s) {
    std::string out;
    for (char ch : s)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The names a rig may give a bone: "LeftHand", "Left Hand", "Hand_L", "L_Hand", "hand.left".
std::vector<std::string> boneAliases(HumanBone b) {
    std::string n = kBoneNames[static_cast<int>(b)];
    std::vector<std::string> out{squash(n)};
    // LeftHand gives "lefthand", "handl", "lhand" and "handleft". A bone without a side, such as
    // Chest, keeps only its own squashed name.
    for (auto [side, letter] : {std::pair{"Left", "l"}, std::pair{"Right", "r"}}) {
        if (n.rfind(side, 0) != 0) continue;
        std::string rest = squash(n.substr(std::string(side).size()));
        out.push_back(rest + letter);
        out.push_back(letter + rest);
        out.push_back(rest + squash(side));
    }
    if (b == HumanBone::Hips) out.push_back("pelvis");
    return out;
}

// Looks at the direct children before going down into each of them in turn. The starting transform
// itself is not tested, which is why bind() compares its name first.
Transform* findByName(Transform& t, const std::string& name) {
    for (Transform* ch : t.children())
        if (ch->object().name == name) return ch;
    for (Transform* ch : t.children())
        if (Transform* found = findByName(*ch, name)) return found;
    return nullptr;
}

Transform* findByNames(Transform& t, const std::vector<std::string>& names) {
    for (Transform* ch : t.children()) {
        std::string s = squash(ch->object().name);
        for (auto& n : names)
            if (s == n) return ch;
    }
    for (Transform* ch : t.children())
        if (Transform* found = findByNames(*ch, names)) return found;
    return nullptr;
}

// The name getters return references, so the empty answer needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

const char* humanBoneName(HumanBone b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < static_cast<int>(HumanBone::Count) ? kBoneNames[i] : "";
}

void Animator::describe(TypeBuilder<Animator>& b) {
    b.property<AssetRef<AnimatorController>>(
         "controller", [](const Animator& a) { return a.controller(); },
         [](Animator& a, AssetRef<AnimatorController> c) { a.setController(std::move(c)); })
        .field("speed", &Animator::speed)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("keepStateOnDisable", &Animator::keepStateOnDisable)
        // The base layer's state for scripts: reading names it, writing another name plays that one.
        .property<std::string>(
            "state", [](const Animator& a) { return a.currentStateName(0); },
            [](Animator& a, std::string s) {
                // Writing the name of the state already running does nothing, so a script may set
                // it each frame without restarting the clip.
                if (s != a.currentStateName(0)) a.play(s, 0);
            })
        .action("SetTrigger", &Animator::SetTrigger)
        .action("ResetTrigger", &Animator::ResetTrigger)
        .action("Play", &Animator::Play)
        .action("Rebind", &Animator::Rebind);
}

// ---------------------------------------------------------------- lifecycle

void Animator::awake() { object().engine().requireSystem<AnimationSystem>().add(*this); }

// After a disable that does not keep the state, the animator starts over: default states, default
// parameter values, and the clips' nodes looked up again.
void Animator::onEnable() {
    if (needsReset_) rebind();
    needsReset_ = false;
}

void Animator::onDisable() { needsReset_ = !keepStateOnDisable; }

void Animator::onDestroy() { controller_ = {}; }

void Animator::setController(AssetRef<AnimatorController> c) {
    controller_ = std::move(c);
    // Cached bones may come from the old controller's paths, and old warnings would silence the
    // same problem in the new controller.
    boneCache_.clear();
    warned_.clear();
    rebind();
}

void Animator::rebind() {
    // Cleared before the controller is tested, so an animator without one is left with no layers,
    // values or bindings from the last.
    layers_.clear();
    bindings_.clear();
    values_.clear();
    dampVelocity_.clear();
    delta_ = velocity_ = Vec3{0};
    if (!controller_) return;
    for (auto& p : controller_->parameters) values_.push_back(p.defaultValue);
    // One damping velocity per parameter, at the same index as its value.
    dampVelocity_.assign(values_.size(), 0.0f);
    for (auto& l : controller_->layers) {
        LayerRun run;
        run.weight = l.weight;
        startState(run, l.defaultState, 0);
        layers_.push_back(run);
    }
}

// ---------------------------------------------------------------- parameters

void Animator::warnOnce(const std::string& what) const {
    // The whole message is the key, so a problem met on every frame is logged once until the
    // controller changes.
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    logWarning("animator on {}: {}", object().path(), what);
}

int Animator::param(const std::string& name, ParameterType type) const {
    // Without a controller the answer is -1 and nothing is logged. The getters turn -1 into 0 or
    // false, and the setters drop the write.
    if (!controller_) return -1;
    int i = controller_->parameterIndex(name);
    if (i < 0) {
        warnOnce("no parameter \"" + name + "\" in " + controller_.key());
        return -1;
    }
    ParameterType actual = controller_->parameters[static_cast<size_t>(i)].type;
    bool numeric = type == ParameterType::Float || type == ParameterType::Int;
    bool actualNumeric = actual == ParameterType::Float || actual == ParameterType::Int;
    // Floats and ints read each other as numbers do; a bool is not a trigger.
    if (actual != type && !(numeric && actualNumeric)) {
        warnOnce("parameter \"" + name + "\" of " + controller_.key() + " has another type");
        return -1;
    }
    return i;
}

bool Animator::hasParameter(const std::string& name) const {
    return controller_ && controller_->parameterIndex(name) >= 0;
}

void Animator::setFloat(const std::string& name, float value) {
    int i = param(name, ParameterType::Float);
    if (i < 0) return;
    // An int parameter keeps a whole number even when written as a float: 2.6 is stored as 3.
    bool isInt = controller_->parameters[static_cast<size_t>(i)].type == ParameterType::Int;
    values_[static_cast<size_t>(i)] = isInt ? std::round(value) : value;
}

void Animator::setFloat(const std::string& name, float value, float dampTime, float deltaTime) {
    int i = param(name, ParameterType::Float);
    if (i < 0) return;
    auto k = static_cast<size_t>(i);
    // Without a damp time the value is set at once. With one, a step of no length leaves the value
    // where it is instead of jumping to the target.
    if (dampTime <= 0 || deltaTime <= 0) {
        if (dampTime <= 0) values_[k] = value;
        return;
    }
    values_[k] = smoothDamp(values_[k], value, dampVelocity_[k], dampTime, deltaTime);
}

float Animator::getFloat(const std::string& name) const {
    int i = param(name, ParameterType::Float);
    return i < 0 ? 0.0f : values_[static_cast<size_t>(i)];
}

void Animator::setInteger(const std::string& name, int value) {
    int i = param(name, ParameterType::Int);
    // Ints share the float storage, which is exact for whole numbers up to 16,777,216.
    if (i >= 0) values_[static_cast<size_t>(i)] = static_cast<float>(value);
}

int Animator::getInteger(const std::string& name) const {
    int i = param(name, ParameterType::Int);
    return i < 0 ? 0 : static_cast<int>(std::lround(values_[static_cast<size_t>(i)]));
}

void Animator::setBool(const std::string& name, bool value) {
    int i = param(name, ParameterType::Bool);
    if (i >= 0) values_[static_cast<size_t>(i)] = value ? 1.0f : 0.0f;
}

bool Animator::getBool(const std::string& name) const {
    int i = param(name, ParameterType::Bool);
    return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}

void Animator::setTrigger(const std::string& name) {
    int i = param(name, ParameterType::Trigger);
    // Stays raised until a transition consumes it, resetTrigger() clears it or rebind() restores
    // the default, so a trigger may be set well before the state that waits for it.
    if (i >= 0) values_[static_cast<size_t>(i)] = 1;
}

void Animator::resetTrigger(const std::string& name) {
    int i = param(name, ParameterType::Trigger);
    if (i >= 0) values_[static_cast<size_t>(i)] = 0;
}

// ---------------------------------------------------------------- states

int Animator::layerIndex(const std::string& name) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == name) return static_cast<int>(i);
    return -1;
}

float Animator::layerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}

void Animator::setLayerWeight(int layer, float w) {
    if (layer >= 0 && layer < layerCount()) layers_[static_cast<size_t>(layer)].weight = clamp01(w);
}

void Animator::startState(LayerRun& run, int state, float time) {
    run.state = state;
    run.time = time;
    // -1 means no fade is running, so starting a state also abandons a fade under way. No event
    // fires here: the next advance begins at this time and picks up an event lying exactly on it.
    run.next = -1;
    run.fade = run.fadeDuration = 0;
}

void Animator::play(const std::string& state, int layer, float normalizedTime) {
    if (!controller_) {
        warnOnce("play \"" + state + "\" without a state machine");
        return;
    }
    // A negative layer searches from the base layer up and the first layer that has the state
    // plays it. The normalized time becomes seconds of the state: 0.5 of a 2 s state starts at 1
    // s.
    for (int li = 0; li < layerCount(); ++li) {
        if (layer >= 0 && li != layer) continue;
        const AnimatorLayer& l = controller_->layers[static_cast<size_t>(li)];
        int s = l.stateIndex(state);
        if (s < 0) continue;
        startState(layers_[static_cast<size_t>(li)], s,
                   normalizedTime * l.states[static_cast<size_t>(s)].length);
        return;
    }
    warnOnce("no state \"" + state + "\" in " + controller_.key());
}

void Animator::crossFade(const std::string& state, float seconds, int layer) {
    // A fade without length would have nothing to blend, so it becomes a plain cut.
    if (seconds <= 0) return play(state, layer);
    if (!controller_) return;
    for (int li = 0; li < layerCount(); ++li) {
        if (layer >= 0 && li != layer) continue;
        int s = controller_->layers[static_cast<size_t>(li)].stateIndex(state);
        if (s < 0) continue;
        LayerRun& run = layers_[static_cast<size_t>(li)];
        // A fade already running loses its target, and blending begins anew from the current
        // state. The current state stays in run.state until advance() finds the fade complete.
        run.next = s;
        run.nextTime = 0;
        run.fade = 0;
        run.fadeDuration = seconds;
        return;
    }
    warnOnce("no state \"" + state + "\" in " + controller_.key());
}

const std::string& Animator::currentStateName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return kEmpty;
    return controller_->layers[static_cast<size_t>(layer)]
        .states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].state)]
        .name;
}

const std::string& Animator::currentStateTag(int layer) const {
    if (layer < 0 || layer >= layerCount()) return kEmpty;
    return controller_->layers[static_cast<size_t>(layer)]
        .states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].state)]
        .tag;
}

float Animator::currentStateLength(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    return controller_->layers[static_cast<size_t>(layer)]
        .states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].state)]
        .length;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    // State time is not wrapped at the loop's end, so the whole part counts finished passes: 5 s
    // into a 2 s state is 2.5, half-way through the third pass.
    return layers_[static_cast<size_t>(layer)].time / currentStateLength(layer);
}

bool Animator::isInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].next >= 0;
}

const std::string& Animator::nextStateName(int layer) const {
    if (!isInTransition(layer)) return kEmpty;
    return controller_->layers[static_cast<size_t>(layer)]
        .states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].next)]
        .name;
}

// ---------------------------------------------------------------- the step

bool Animator::conditionsHold(const AnimatorTransition& t) const {
    // A transition without conditions holds at once, so only its exit time can delay it.
    for (auto& c : t.conditions) {
        float v = values_[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.threshold;
                break;
            case ConditionMode::Equals:
                // Both sides are rounded first, so a float parameter at 1.4 equals a threshold of
                // 1.
                ok = std::lround(v) == std::lround(c.threshold);
                break;
            case ConditionMode::NotEqual:
                ok = std::lround(v) != std::lround(c.threshold);
                break;
            case ConditionMode::If:
                ok = v != 0;
                break;
            case ConditionMode::IfNot:
                ok = v == 0;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::consumeTriggers(const AnimatorTransition& t) {
    // Called only once the transition is taken, so a trigger that held while another condition
    // failed stays raised for a later step.
    for (auto& c : t.conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Trigger)
            values_[static_cast<size_t>(c.parameter)] = 0;
}

void Animator::fireEvents(const AnimatorState& s, float before, float after) {
    if (s.events.empty() || after <= before) return;
    // Events at [before, after) of each pass, so an event at 0 fires as the state starts.
    int firstPass = static_cast<int>(std::floor(before));
    // Times here count passes. A looping step from 0.9 to 1.3 checks passes 0 and 1, so an event
    // at 0.25 fires at 1.25 and one at 0.95 fires too. A state that does not loop has only pass 0,
    // so its events do not repeat while it holds its end.
    int lastPass = s.loop ? static_cast<int>(std::floor(after)) : 0;
    for (int pass = std::max(0, firstPass); pass <= lastPass; ++pass) {
        for (auto& e : s.events) {
            float at = static_cast<float>(pass) + e.time;
            if (at < before || at >= after) continue;
            bool received = false;
            for (auto& c : object().components()) {
                // Each active component on the object that offers the action receives the event,
                // not just the first one found.
                if (!c->type() || !c->type()->action(e.action) || !c->isActiveAndEnabled()) continue;
                received = true;
                ResolveContext ctx;
                object().engine().guarded(*c, e.action.c_str(),
                                          [&] { invokeAction(*c, e.action, e.arg, ctx); });
            }
            if (!received)
                warnOnce("animation event \"" + e.action + "\" of state " + s.name + " has no receiver");
        }
    }
}

Vec3 Animator::stateVelocity(const AnimatorState& s) const {
    float scale = s.rootScaleParameter >= 0 ? values_[static_cast<size_t>(s.rootScaleParameter)] : 1.0f;
    // Both the state's and the animator's speed are already in this velocity, so it is multiplied
    // by plain dt and not by the scaled step.
    return s.rootVelocity * (scale * s.speed * speed);
}

void Animator::advance(float dt) {
    delta_ = velocity_ = Vec3{0};
    lastDt_ = dt;
    // A step of 0 goes on: transitions are still tested and the pose is written again, so a
    // parameter change shows while time stands still.
    if (!controller_ || dt < 0) return;
    const float step = dt * speed;
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerRun& run = layers_[li];
        const AnimatorLayer& l = controller_->layers[li];
        const AnimatorState* cur = &l.states[static_cast<size_t>(run.state)];

        // Root motion of the base layer, blended across a fade by the fade's progress.
        if (li == 0) {
            // Returns the velocity and fills in the distance for this step. It has to run before
            // the state times move, since a clip's distance is measured from the old time to the
            // new one. A fixed 2 m/s state at speed 1.5 moves 3 m/s, or 0.06 m in a 0.02 s step.
            auto motion = [&](const AnimatorState& s, float time, Vec3& delta) {
                if (!s.rootFromClip) {
                    Vec3 v = transform().rotation() * stateVelocity(s);
                    delta = v * dt;
                    return v;
                }
                delta = clipRootDelta(s, time, time + step * s.speed);
                return dt > 0 ? delta / dt : Vec3(0);
            };
            Vec3 d{0};
            Vec3 v = motion(*cur, run.time, d);
            if (run.next >= 0) {
                float w = run.fadeDuration > 0 ? clamp01(run.fade / run.fadeDuration) : 1.0f;
                Vec3 nd{0};
                Vec3 nv = motion(l.states[static_cast<size_t>(run.next)], run.nextTime, nd);
                v = glm::mix(v, nv, w);
                d = glm::mix(d, nd, w);
            }
            velocity_ = v;
            delta_ = d;
        }

        // Kept from before the time moves, for the events passed and for the exit-time test below.
        float before = run.time / cur->length;
        run.time += step * cur->speed;
        fireEvents(*cur, before, run.time / cur->length);
        if (run.next >= 0) {
            const AnimatorState& nx = l.states[static_cast<size_t>(run.next)];
            float nb = run.nextTime / nx.length;
            run.nextTime += step * nx.speed;
            fireEvents(nx, nb, run.nextTime / nx.length);
            // Fades run in animator time, so at speed 2 a 0.5 s fade is over in 0.25 s.
            run.fade += step;
            if (run.fade >= run.fadeDuration) {
                int to = run.next;
                float t = run.nextTime;
                // The new state keeps the time it ran during the fade, so its motion goes on
                // without a jump back to the start.
                startState(run, to, t);
            }
            continue;  // a fade runs to its end before the next transition is looked at
        }

        float now = run.time / cur->length;
        for (auto& t : l.transitions) {
            // A negative source means the transition may leave any state. Unless it allows itself
            // as target, it is passed over while its target runs, or it would restart that state
            // on each step its conditions hold.
            if (t.from >= 0 && t.from != run.state) continue;
            if (t.from < 0 && t.to == run.state && !t.toSelf) continue;
            if (t.exitTime) {
                float e = *t.exitTime;
                // Inside a looping pass the phase counts, and so does wrapping past the end. With
                // an exit at 0.9, a step from 0.85 to 1.05 ends at phase 0.05 but still passed
                // 0.9. An exit time of 1 or more counts whole passes instead, so 2 waits for two
                // of them.
                bool reached = cur->loop && e < 1
                                   ? (now - std::floor(now) >= e || std::floor(now) > std::floor(before))
                                   : now >= e;
                if (!reached) continue;
            }
            if (!conditionsHold(t)) continue;
            // The layers share the parameter values, so a trigger consumed here is already down
            // when the layers above are stepped. The first transition in the list that holds wins,
            // and the layer takes no other this step.
            consumeTriggers(t);
            if (t.duration > 0) {
                run.next = t.to;
                run.nextTime = 0;
                run.fade = 0;
                run.fadeDuration = t.duration;
            } else {
                startState(run, t.to, 0);
            }
            break;
        }
    }
    // Waits until each layer has moved on, because upper layers blend over what the lower ones
    // write.
    applyPose();
}

// ---------------------------------------------------------------- poses

std::vector<float> Animator::motionWeights(const AnimatorState& s) const {
    const size_t n = s.motions.size();
    std::vector<float> w(n, 0.0f);
    if (n == 0) return w;
    if (s.blendX < 0) {
        // Without a blend parameter only the first motion plays.
        w[0] = 1;
        return w;
    }
    const Vec2 p{values_[static_cast<size_t>(s.blendX)],
                 s.blendY >= 0 ? values_[static_cast<size_t>(s.blendY)] : 0.0f};
    // Gradient bands: each motion's influence falls to 0 at every other motion, so a parameter point on a
    // motion plays it alone; in one dimension this is linear blending between the two neighbours.
    float sum = 0;
    // With motions at 0, 2 and 6 and the parameter at 3, the influences are 0, 0.75 and 0.25.
    // Motions at the same point do not weaken each other, so they share their weight equally.
    for (size_t i = 0; i < n; ++i) {
        float h = 1;
        for (size_t j = 0; j < n && h > 0; ++j) {
            if (j == i) continue;
            const Vec2 d = s.motions[j].at - s.motions[i].at;
            const float len2 = glm::dot(d, d);
            if (len2 <= 0) continue;
            h = std::min(h, clamp01(1 - glm::dot(p - s.motions[i].at, d) / len2));
        }
        w[i] = h;
        sum += h;
    }
    if (sum > 0) {
        for (float& x : w) x /= sum;
    } else {
        // With no influence left the nearest motion plays alone, the first one on a tie, so a
        // state with motions does not end up without weight.
        size_t best = 0;
        for (size_t i = 1; i < n; ++i)
            if (glm::length(p - s.motions[i].at) < glm::length(p - s.motions[best].at)) best = i;
        w[best] = 1;
    }
    return w;
}

Animator::Binding& Animator::bind(const AnimationClip& clip) {
    // Node names are looked up once per clip and kept until rebind(). Callers ask again for each
    // clip and hold no reference across a call that may grow the list.
    for (auto& [c, b] : bindings_)
        if (c == &clip) return b;
    Binding b;
    int rootDepth = 1 << 30;
    for (size_t i = 0; i < clip.channels.size(); ++i) {
        const ClipChannel& ch = clip.channels[i];
        Transform* t = transform().name() == ch.target ? &transform() : findByName(transform(), ch.target);
        // Missing nodes are stored as empty entries too, because targets are read by channel
        // index.
        b.targets.emplace_back(t);
        if (!t || t == &transform() || ch.path != ChannelPath::Translation || ch.values.empty()) continue;
        int depth = 0;
        for (Transform* a = t; a && a != &transform(); a = a->parent()) ++depth;
        // The root is the shallowest translated node below the animator, and the first such
        // channel on a tie. Its motion becomes root motion for states that take it from the clip.
        if (depth < rootDepth) {
            rootDepth = depth;
            b.root = static_cast<int>(i);
            b.rootStart = Vec3(ch.values.front());
        }
    }
    bindings_.emplace_back(&clip, std::move(b));
    return bindings_.back().second;
}

float Animator::clipTime(const AnimatorState& s, const AnimationClip& clip, float stateSeconds) const {
    // Every motion of a state runs at the state's phase, so blended gaits keep their feet in step.
    float phase = stateSeconds / s.length;
    // In a 2 s looping state, 2.5 s is phase 0.25: a 1 s clip is read at 0.25 s and a 0.8 s clip
    // at 0.2 s. A state that does not loop holds the clip's last key.
    phase = s.loop ? phase - std::floor(phase) : clamp01(phase);
    return phase * clip.duration;
}

Vec3 Animator::clipRootDelta(const AnimatorState& s, float from, float to) {
    const std::vector<float> weights = motionWeights(s);
    Vec3 total{0};
    for (size_t m = 0; m < s.motions.size(); ++m) {
        const AnimationClip* clip = s.motions[m].clip.clip;
        if (!clip || weights[m] <= 0) continue;
        Binding& b = bind(*clip);
        if (b.root < 0) continue;
        const ClipChannel& ch = clip->channels[static_cast<size_t>(b.root)];
        Transform* bone = b.targets[static_cast<size_t>(b.root)].get();
        if (!bone) continue;
        auto at = [&](float seconds) { return Vec3(ch.sample(seconds)); };
        const float p0 = from / s.length, p1 = to / s.length;
        Vec3 d{0};
        // For a 1 s loop that travels 2 m evenly, a step from 0.9 to 1.1 gives 0.2 m to the end
        // plus 0.2 m from the start. A plain difference of the two samples would throw the body
        // 1.6 m back.
        if (s.loop && std::floor(p1) > std::floor(p0)) {
            // Across the loop's end: to the last key, whole passes, then from the first key.
            const Vec3 pass = at(clip->duration) - at(0);
            d = at(clip->duration) - at(clipTime(s, *clip, from)) + at(clipTime(s, *clip, to)) - at(0) +
                pass * (std::floor(p1) - std::floor(p0) - 1);
        } else {
            d = at(clipTime(s, *clip, to)) - at(clipTime(s, *clip, from));
        }
        d.y = 0;  // over the ground; height stays in the pose
        // The keys are relative to the bone's parent, so the change is turned through that frame
        // before the weighted motions are added up.
        Transform* frame = bone->parent() ? bone->parent() : bone;
        total += frame->transformVector(d) * weights[m];
    }
    return total;
}

void Animator::applyState(const AnimatorState& s, float stateSeconds, float weight, float& accumulated,
                          float layerWeight) {
    if (weight <= 0 || s.motions.empty()) return;
    const std::vector<float> weights = motionWeights(s);
    for (size_t m = 0; m < s.motions.size(); ++m) {
        const AnimationClip* clip = s.motions[m].clip.clip;
        const float w = weights[m] * weight;
        if (!clip || w <= 0) continue;
        accumulated += w;
        // Each motion is mixed over the earlier ones by its part of the weight so far. On a
        // full-weight layer, weights 0.75 and 0.25 give shares 1 and 0.25, which leaves exactly
        // three quarters of the first. A share of 1 replaces the old value, so last frame's pose
        // does not leak in.
        const float share = layerWeight * (w / accumulated);
        const float time = clipTime(s, *clip, stateSeconds);
        Binding& b = bind(*clip);
        for (size_t i = 0; i < clip->channels.size(); ++i) {
            Transform* t = b.targets[i].get();
            if (!t) continue;
            const ClipChannel& ch = clip->channels[i];
            const Vec4 v = ch.sample(time);
            switch (ch.path) {
                case ChannelPath::Translation: {
                    Vec3 p(v);
                    // The clip carries the body over the ground through root motion, so the bone stays put.
                    if (s.rootFromClip && static_cast<int>(i) == b.root) {
                        p.x = b.rootStart.x;
                        p.z = b.rootStart.z;
                    }
                    t->localPosition = share >= 1 ? p : glm::mix(t->localPosition, p, share);
                    break;
                }
                case ChannelPath::Rotation: {
                    const Quat q(v.w, v.x, v.y, v.z);
                    t->localRotation = share >= 1 ? q : slerp(t->localRotation, q, share);
                    break;
                }
                case ChannelPath::Scale:
                    t->localScale = share >= 1 ? Vec3(v) : glm::mix(t->localScale, Vec3(v), share);
                    break;
            }
        }
    }
}

void Animator::applyPose() {
    for (size_t li = 0; li < layers_.size(); ++li) {
        const LayerRun& run = layers_[li];
        // The base layer is applied in full whatever weight it stores, since there is no layer
        // below for it to blend over.
        const float lw = li == 0 ? 1.0f : run.weight;
        if (lw <= 0) continue;
        const AnimatorLayer& l = controller_->layers[li];
        const float fade = run.next < 0           ? 0.0f
                           : run.fadeDuration > 0 ? clamp01(run.fade / run.fadeDuration)
                                                  : 1.0f;
        // Shared by the two states of a fade, so both count toward one running average, and
        // started afresh for each layer.
        float accumulated = 0;
        applyState(l.states[static_cast<size_t>(run.state)], run.time, 1 - fade, accumulated, lw);
        if (run.next >= 0)
            applyState(l.states[static_cast<size_t>(run.next)], run.nextTime, fade, accumulated, lw);
    }
}

Vec3 Animator::deltaPosition() const {
    // Reading the distance during delivery counts as taking charge of the movement, and the
    // animator then does not move the object itself. Reads at other times have no such effect.
    if (delivering_) deltaTaken_ = true;
    return delta_;
}

Vec3 Animator::velocity() const { return velocity_; }

void Animator::deliverRootMotion() {
    if (!controller_) return;
    deltaTaken_ = false;
    delivering_ = true;
    // The size is read again on each pass and no iterator is held, so a hook may add a component
    // while the loop runs.
    for (size_t i = 0; i < object().components().size(); ++i) {
        Component* c = object().components()[i].get();
        if (c == this || !c->isActiveAndEnabled()) continue;
        object().engine().guarded(*c, "onAnimatorMove", [c] { c->onAnimatorMove(); });
    }
    delivering_ = false;
    if (applyRootMotion && !deltaTaken_ && delta_ != Vec3{0})
        transform().setPosition(transform().position() + delta_);
}

// ---------------------------------------------------------------- bones

Transform* Animator::boneTransform(HumanBone bone) const {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= static_cast<int>(HumanBone::Count)) return nullptr;
    if (boneCache_.size() != static_cast<size_t>(HumanBone::Count))
        boneCache_.assign(static_cast<size_t>(HumanBone::Count), {});
    Ref<Transform>& cached = boneCache_[static_cast<size_t>(i)];
    // A cached bone is used only while it still hangs below this animator. A bone that was not
    // found is searched for again on each call.
    if (Transform* t = cached.get(); t && t->isChildOf(transform())) return t;
    Transform* found = nullptr;
    if (controller_)
        for (auto& [name, path] : controller_->bones)
            if (name == kBoneNames[i]) found = transform().find(path);
    // The controller's own bone paths come first; guessing by name is for rigs it does not
    // describe.
    if (!found) found = findByNames(transform(), boneAliases(bone));
    cached = found;
    return found;
}

// ---------------------------------------------------------------- system

void AnimationSystem::animate(float dt) {
    // Has to come first: the loop below uses each entry without a null test.
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    // Copies of the list: hooks may create animators, which join next frame.
    std::vector<Animator*> live;
    live.reserve(animators_.size());
    for (auto& r : animators_)
        if (Animator* a = r.get(); a->isActiveAndEnabled() && a->controller()) live.push_back(a);
    // Finishes every advance before the first hook runs, so an onAnimatorMove that looks at
    // another animator finds it already stepped.
    for (Animator* a : live) engine_.guarded(*a, "animate", [a, dt] { a->advance(dt); });
    // Destruction is deferred to the frame's end, so the pointers hold; a hook may have disabled one.
    for (Animator* a : live)
        if (a->isActiveAndEnabled()) a->deliverRootMotion();
}

}  // namespace platform
