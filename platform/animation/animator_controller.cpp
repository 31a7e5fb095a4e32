// The file, as designers write it (unknown keys are refused, so a typo never passes silently):
//   {"format": "marrowvale-anim/1",
//    "parameters": [{"name": "Forward", "type": "float|int|bool|trigger", "default": 0}],
//    "bones": {"LeftHand": "Body/Arm_L/Hand_L"},
//    "layers": [{"name": "Base Layer", "weight": 1, "default": "Idle",
//      "states": [{"name": "Walk", "tag": "Grounded", "length": 1, "speed": 1, "loop": true,
//                  "rootMotion": [0, 0, 1.6], "rootMotionScale": "Forward",
//                  "events": [{"time": 0.5, "action": "FootStep", "arg": null}]}],
//      "transitions": [{"from": "Idle" or "*", "to": "Walk", "exitTime": 0.9, "duration": 0.2, "toSelf":
//      false,
//                       "conditions": [{"parameter": "Forward", "mode":
//                       "greater|less|equals|notEqual|if|ifNot",
//                                       "value": 0.1}]}]}]}
#include "platform/animation/animator_controller.h"

#include <algorithm>
#include <initializer_list>

#include "platform/core/bounded_json.h"
#include "platform/core/content.h"
#include "platform/core/log.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// Walks a controller file keeping the JSON path, so every error says where the designer must look.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Every check ends here on bad input, and since it throws and never returns, callers can use a
    // value right after checking it. An empty path is the document root and prints as "/".
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw AnimationError(source_ + ": " + (path.empty() ? "/" : path) + ": " + what);
    }
    // Refuses non-objects as well as unknown keys, so code that has called it can use contains()
    // and find() on `j` freely. A misspelt "nmae" in the first parameter is reported at
    // /parameters/0/nmae.
    void allowOnly(const Json& j, const std::string& path, std::initializer_list<const char*> keys) const {
        if (!j.is_object()) fail(path, "expected an object, got " + jsonText(j));
        for (auto& [k, v] : j.items())
            if (std::none_of(keys.begin(), keys.end(), [&](const char* n) { return k == n; }))
                fail(path + "/" + k, "unknown key");
    }
    // `fallback` applies only when the key is absent and not required. A key that is present but
    // null is not a string, so it fails instead of falling back.
    std::string string(const Json& j, const std::string& path, const char* key, bool required,
                       const std::string& fallback = "") const {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) fail(path + "/" + key, "missing");
            return fallback;
        }
        if (!it->is_string()) fail(path + "/" + key, "expected a string, got " + it->dump());
        return it->get<std::string>();
    }
    // Accepts true and false as 1 and 0, which lets a bool parameter write "default": true. The
    // same holds for every number field read through here, so "speed": true gives 1.
    float number(const Json& j, const std::string& path, const char* key, float fallback) const {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (it->is_boolean()) return it->get<bool>() ? 1.0f : 0.0f;
        if (!it->is_number()) fail(path + "/" + key, "expected a number, got " + it->dump());
        return it->get<float>();
    }
    // Stricter than number(): 0 and 1 are refused here, only true and false pass.
    bool boolean(const Json& j, const std::string& path, const char* key, bool fallback) const {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_boolean()) fail(path + "/" + key, "expected true or false, got " + it->dump());
        return it->get<bool>();
    }
    // Returns a reference into `j`, so the result must not outlive the document being parsed.
    // Elements are not checked; the caller does that while looping.
    const Json& list(const Json& j, const std::string& path, const char* key, bool required) const {
        // Static because an absent optional list is returned by reference; a local array would be
        // gone before the caller looped over it.
        static const Json empty = Json::array();
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) fail(path + "/" + key, "missing");
            return empty;
        }
        if (!it->is_array()) fail(path + "/" + key, "expected a list");
        return *it;
    }

    const std::string& source() const { return source_; }

  private:
    std::string source_;
};

// Matches the spelling exactly, case included. There is no return after the last test because
// fail() does not come back.
ParameterType parameterType(const Reader& r, const std::string& path, const std::string& s) {
    if (s == "float") return ParameterType::Float;
    if (s == "int") return ParameterType::Int;
    if (s == "bool") return ParameterType::Bool;
    if (s == "trigger") return ParameterType::Trigger;
    r.fail(path, "unknown parameter type \"" + s + "\" (float, int, bool or trigger)");
}

// Only turns the word into a mode. Whether that mode suits the parameter's type is checked in
// parse(), where the type is known.
ConditionMode conditionMode(const Reader& r, const std::string& path, const std::string& s) {
    if (s == "greater") return ConditionMode::Greater;
    if (s == "less") return ConditionMode::Less;
    if (s == "equals") return ConditionMode::Equals;
    if (s == "notEqual") return ConditionMode::NotEqual;
    if (s == "if") return ConditionMode::If;
    if (s == "ifNot") return ConditionMode::IfNot;
    r.fail(path, "unknown condition \"" + s + "\" (greater, less, equals, notEqual, if or ifNot)");
}

// An AssetError is logged with `where` and not rethrown, unlike the mistakes reported through
// fail(). The motion comes back with its reference set and no clip loaded, so whoever reads `clip`
// must test it first.
StateMotion motion(const std::string& reference, const std::string& where) {
    StateMotion m;
    m.reference = reference;
    try {
        m.clip = loadClip(reference);
    } catch (const AssetError& e) {
        // The state still runs by its length and transitions; the figure just holds its pose.
        logError("{}: {}", where, e.what());
    }
    return m;
}

// "clip": "Humans/Player#walk", or a blend tree:
// "blend": {"parameters": ["Forward", "Turn"], "motions": [{"clip": "...", "at": [0, 1]}, ...]}
// ("at" is a number for a one-parameter tree).
void readMotions(const Reader& r, const AnimatorController& c, const Json& sj, const std::string& spath,
                 AnimatorState& s) {
    // A state with neither key is valid: it keeps an empty motion list and goes by its length
    // alone.
    if (sj.contains("clip") && sj.contains("blend")) r.fail(spath, "a state has a clip or a blend, not both");
    if (sj.contains("clip")) {
        s.motions.push_back(motion(r.string(sj, spath, "clip", true), r.source() + ": " + spath + "/clip"));
        return;
    }
    if (!sj.contains("blend")) return;
    const std::string bpath = spath + "/blend";
    const Json& b = sj["blend"];
    r.allowOnly(b, bpath, {"parameters", "motions"});
    const Json& params = r.list(b, bpath, "parameters", true);
    if (params.empty() || params.size() > 2) r.fail(bpath + "/parameters", "expected one or two parameters");
    // -1 means no parameter on that axis. A one-parameter tree fills only the first slot, so
    // blendY ends up as -1.
    int axes[2] = {-1, -1};
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string ppath = bpath + "/parameters/" + std::to_string(i);
        if (!params[i].is_string()) r.fail(ppath, "expected a parameter name");
        // Looks names up in the controller being built, which works because parse() has filled the
        // whole parameter list before it reads any layer.
        axes[i] = c.parameterIndex(params[i].get<std::string>());
        // The test for -1 must come first, as it keeps a failed lookup from being used as an
        // index.
        if (axes[i] < 0 || c.parameters[static_cast<size_t>(axes[i])].type != ParameterType::Float)
            r.fail(ppath, "no float parameter named " + jsonText(params[i]));
    }
    s.blendX = axes[0];
    s.blendY = axes[1];
    const Json& motions = r.list(b, bpath, "motions", true);
    if (motions.size() < 2) r.fail(bpath + "/motions", "a blend needs at least two motions");
    for (size_t i = 0; i < motions.size(); ++i) {
        const std::string mpath = bpath + "/motions/" + std::to_string(i);
        r.allowOnly(motions[i], mpath, {"clip", "at"});
        // A motion whose clip failed to load is still added below, so positions in s.motions match
        // the order in the file.
        StateMotion m =
            motion(r.string(motions[i], mpath, "clip", true), r.source() + ": " + mpath + "/clip");
        // value() returns a temporary, and binding it to a const reference keeps it alive for the
        // rest of the loop body. A missing "at" becomes null, matches neither shape below and is
        // refused.
        const Json& at = motions[i].value("at", Json());
        // One-parameter trees lie on the x axis: "at": 0.5 is stored as (0.5, 0). The shape must
        // match the parameter count, so [0.5, 0] is refused there.
        if (params.size() == 1 && at.is_number()) {
            m.at = {at.get<float>(), 0};
        } else if (params.size() == 2 && at.is_array() && at.size() == 2 && at[0].is_number() &&
                   at[1].is_number()) {
            m.at = {at[0].get<float>(), at[1].get<float>()};
        } else {
            r.fail(mpath + "/at", params.size() == 1 ? "expected a number" : "expected [x, y]");
        }
        s.motions.push_back(std::move(m));
    }
}

}  // namespace

// Linear search returning the first match, or -1. It also runs on a layer still being filled,
// which is how parse() finds duplicate names.
int AnimatorLayer::stateIndex(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// The returned position is what states and conditions store in place of the name, so reordering
// `parameters` after parsing would point them at the wrong entries.
int AnimatorController::parameterIndex(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// Reads in dependency order, because names are resolved to indices on the spot: parameters before
// layers, and within a layer states before the default and the transitions. The first mistake
// throws, so a caller never receives a half-built controller.
std::shared_ptr<AnimatorController> AnimatorController::parse(const Json& j, const std::string& source) {
    Reader r(source);
    auto c = std::make_shared<AnimatorController>();
    r.allowOnly(j, "", {"format", "parameters", "bones", "layers"});
    // The format key may be left out; if present it must match exactly.
    if (j.contains("format") && j["format"] != "marrowvale-anim/1")
        r.fail("/format", "expected \"marrowvale-anim/1\", got " + jsonText(j["format"]));

    const Json& params = r.list(j, "", "parameters", false);
    for (size_t i = 0; i < params.size(); ++i) {
        std::string path = "/parameters/" + std::to_string(i);
        const Json& p = params[i];
        r.allowOnly(p, path, {"name", "type", "default"});
        AnimatorParameter ap;
        ap.name = r.string(p, path, "name", true);
        // Checked before the push, or the parameter would find itself. A second entry of the same
        // name could never be reached, since lookup stops at the first.
        if (c->parameterIndex(ap.name) >= 0)
            r.fail(path + "/name", "parameter \"" + ap.name + "\" is defined twice");
        ap.type = parameterType(r, path + "/type", r.string(p, path, "type", true));
        ap.defaultValue = r.number(p, path, "default", 0);
        // Defaults are held as floats whatever the type, so they are normalised here: an int
        // default of 2.6 becomes 3, while a bool or trigger default of 0.3 becomes 1.
        if (ap.type == ParameterType::Int) ap.defaultValue = std::round(ap.defaultValue);
        if (ap.type == ParameterType::Bool || ap.type == ParameterType::Trigger)
            ap.defaultValue = ap.defaultValue != 0 ? 1.0f : 0.0f;
        c->parameters.push_back(ap);
    }

    if (j.contains("bones")) {
        if (!j["bones"].is_object()) r.fail("/bones", "expected an object of bone name: child path");
        // The child paths are stored as text and not looked up here, because no object exists yet
        // to search.
        for (auto& [bone, path] : j["bones"].items()) {
            if (!path.is_string()) r.fail("/bones/" + bone, "expected a child path");
            c->bones.emplace_back(bone, path.get<std::string>());
        }
    }

    const Json& layers = r.list(j, "", "layers", true);
    if (layers.empty()) r.fail("/layers", "a state machine needs at least one layer");
    for (size_t li = 0; li < layers.size(); ++li) {
        std::string lpath = "/layers/" + std::to_string(li);
        const Json& lj = layers[li];
        r.allowOnly(lj, lpath, {"name", "weight", "default", "states", "transitions"});
        AnimatorLayer layer;
        // Unnamed layers are numbered by position from 0, so an unnamed third layer is called
        // "Layer 2".
        layer.name =
            r.string(lj, lpath, "name", false, li == 0 ? "Base Layer" : "Layer " + std::to_string(li));
        // Without a weight the first layer counts fully and later ones start at 0, so an added
        // layer has to state its weight to have one from the start.
        layer.weight = r.number(lj, lpath, "weight", li == 0 ? 1.0f : 0.0f);

        const Json& states = r.list(lj, lpath, "states", true);
        if (states.empty()) r.fail(lpath + "/states", "a layer needs at least one state");
        for (size_t si = 0; si < states.size(); ++si) {
            std::string spath = lpath + "/states/" + std::to_string(si);
            const Json& sj = states[si];
            r.allowOnly(sj, spath,
                        {"name", "tag", "length", "speed", "loop", "rootMotion", "rootMotionScale", "events",
                         "clip", "blend"});
            AnimatorState s;
            s.name = r.string(sj, spath, "name", true);
            if (layer.stateIndex(s.name) >= 0)
                r.fail(spath + "/name", "state \"" + s.name + "\" is defined twice");
            s.tag = r.string(sj, spath, "tag", false);
            s.length = r.number(sj, spath, "length", 1);
            // Written as a negated test so that NaN would be refused along with 0 and negative
            // lengths.
            if (!(s.length > 0)) r.fail(spath + "/length", "expected a length above 0 seconds");
            s.speed = r.number(sj, spath, "speed", 1);
            s.loop = r.boolean(sj, spath, "loop", true);
            readMotions(r, *c, sj, spath, s);
            // A length in the file wins. Otherwise the first motion sets it, also for a blend: a
            // first clip of 1.4 seconds gives a length of 1.4. If that clip did not load, the
            // default of 1 second stays.
            if (!sj.contains("length") && !s.motions.empty() && s.motions[0].clip.clip &&
                s.motions[0].clip.clip->duration > 0)
                s.length = s.motions[0].clip.clip->duration;
            // The word "clip" takes root motion from the animation itself, and rootVelocity is
            // then left untouched. Any other value has to be a velocity.
            if (sj.contains("rootMotion") && sj["rootMotion"] == "clip") {
                // Tests only that a motion is listed. One whose clip failed to load passes, so a
                // missing asset does not stop the controller from loading.
                if (s.motions.empty()) r.fail(spath + "/rootMotion", "root motion from a clip needs a clip");
                s.rootFromClip = true;
            } else if (sj.contains("rootMotion")) {
                const Json& v = sj["rootMotion"];
                // The size test comes before the element tests, since indexing a const array past
                // its end is undefined.
                if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
                    !v[2].is_number())
                    r.fail(spath + "/rootMotion",
                           "expected a velocity [x, y, z] in metres per second, or \"clip\"");
                s.rootVelocity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
            }
            if (sj.contains("rootMotionScale")) {
                std::string pn = r.string(sj, spath, "rootMotionScale", true);
                s.rootScaleParameter = c->parameterIndex(pn);
                if (s.rootScaleParameter < 0)
                    r.fail(spath + "/rootMotionScale", "no parameter named \"" + pn + "\"");
                // The index is known to be valid here, as fail() has already thrown for -1.
                ParameterType t = c->parameters[static_cast<size_t>(s.rootScaleParameter)].type;
                if (t != ParameterType::Float && t != ParameterType::Int)
                    r.fail(spath + "/rootMotionScale",
                           "root motion scales only with a float or int parameter");
            }
            const Json& events = r.list(sj, spath, "events", false);
            for (size_t ei = 0; ei < events.size(); ++ei) {
                std::string epath = spath + "/events/" + std::to_string(ei);
                r.allowOnly(events[ei], epath, {"time", "action", "arg"});
                AnimationEvent e;
                e.time = r.number(events[ei], epath, "time", 0);
                // Times are fractions of the state, not seconds: in a state of length 2, an event
                // at 0.5 lies one second in at speed 1.
                if (e.time < 0 || e.time > 1)
                    r.fail(epath + "/time", "expected a normalised time from 0 to 1");
                e.action = r.string(events[ei], epath, "action", true);
                // Kept as raw JSON of whatever kind the designer wrote, and null when left out.
                e.arg = events[ei].value("arg", Json());
                s.events.push_back(std::move(e));
            }
            // Puts events in time order however the file lists them. std::sort is not stable, so
            // events sharing a time may change places; nothing should depend on their order.
            std::sort(s.events.begin(), s.events.end(),
                      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
            layer.states.push_back(std::move(s));
        }

        // states[0] exists because an empty list was refused above. Without a "default" key the
        // first state listed is used.
        std::string def = r.string(lj, lpath, "default", false, layer.states[0].name);
        layer.defaultState = layer.stateIndex(def);
        if (layer.defaultState < 0) r.fail(lpath + "/default", "no state named \"" + def + "\"");

        const Json& transitions = r.list(lj, lpath, "transitions", false);
        std::vector<AnimatorTransition> fromAny, fromState;
        for (size_t ti = 0; ti < transitions.size(); ++ti) {
            std::string tpath = lpath + "/transitions/" + std::to_string(ti);
            const Json& tj = transitions[ti];
            r.allowOnly(tj, tpath, {"from", "to", "conditions", "exitTime", "duration", "toSelf"});
            AnimatorTransition t;
            std::string from = r.string(tj, tpath, "from", true);
            // "*" skips the lookup; a negative `from` is what marks a transition from any state
            // when the lists are split below.
            if (from != "*") {
                t.from = layer.stateIndex(from);
                if (t.from < 0)
                    r.fail(tpath + "/from", "no state named \"" + from + "\" (use \"*\" for any state)");
            }
            std::string to = r.string(tj, tpath, "to", true);
            t.to = layer.stateIndex(to);
            if (t.to < 0) r.fail(tpath + "/to", "no state named \"" + to + "\"");
            // An explicit null counts as no exit time, leaving the optional empty. Values above 1
            // are allowed because normalised time counts on through loops: 2.5 is the middle of
            // the third pass.
            if (tj.contains("exitTime") && !tj["exitTime"].is_null()) {
                t.exitTime = r.number(tj, tpath, "exitTime", 0);
                if (*t.exitTime < 0) r.fail(tpath + "/exitTime", "expected a normalised time of 0 or more");
            }
            t.duration = r.number(tj, tpath, "duration", 0);
            if (t.duration < 0) r.fail(tpath + "/duration", "expected seconds of 0 or more");
            t.toSelf = r.boolean(tj, tpath, "toSelf", false);
            const Json& conds = r.list(tj, tpath, "conditions", false);
            for (size_t ci = 0; ci < conds.size(); ++ci) {
                std::string cpath = tpath + "/conditions/" + std::to_string(ci);
                r.allowOnly(conds[ci], cpath, {"parameter", "mode", "value"});
                AnimatorCondition cond;
                std::string pn = r.string(conds[ci], cpath, "parameter", true);
                cond.parameter = c->parameterIndex(pn);
                if (cond.parameter < 0) r.fail(cpath + "/parameter", "no parameter named \"" + pn + "\"");
                ParameterType pt = c->parameters[static_cast<size_t>(cond.parameter)].type;
                bool flag = pt == ParameterType::Bool || pt == ParameterType::Trigger;
                // The default mode follows the type: a condition naming just a trigger means "if",
                // while one naming a float means "greater" and still needs its value.
                std::string mode = r.string(conds[ci], cpath, "mode", false, flag ? "if" : "greater");
                cond.mode = conditionMode(r, cpath + "/mode", mode);
                bool flagMode = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
                // Refuses a mismatch both ways, "greater" on a bool as well as "if" on an int.
                // Only ints get past the next check with equals or notEqual.
                if (flag != flagMode)
                    r.fail(cpath + "/mode", flag
                                                ? "bool and trigger parameters take \"if\" or \"ifNot\""
                                                : "number parameters take greater, less, equals or notEqual");
                if (pt == ParameterType::Float &&
                    (cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual))
                    r.fail(cpath + "/mode", "float parameters take greater or less");
                // A number condition must state its threshold, so that a forgotten one is not
                // taken as 0. For a flag the value may be left out.
                if (!flag && !conds[ci].contains("value")) r.fail(cpath + "/value", "missing");
                cond.threshold = r.number(conds[ci], cpath, "value", 0);
                t.conditions.push_back(cond);
            }
            if (t.conditions.empty() && !t.exitTime)
                r.fail(tpath, "a transition needs conditions or an exit time, or it would fire every frame");
            (t.from < 0 ? fromAny : fromState).push_back(std::move(t));
        }
        // Transitions from any state go ahead of the rest, with file order kept inside each group.
        // Idle to Walk, * to Fall, Walk to Idle is stored as * to Fall, Idle to Walk, Walk to
        // Idle, so positions here can differ from those in error paths.
        layer.transitions = std::move(fromAny);
        layer.transitions.insert(layer.transitions.end(), fromState.begin(), fromState.end());
        c->layers.push_back(std::move(layer));
    }
    return c;
}

// Takes the bare name: "Player" is looked up as animation/Player.json in the content folders.
std::shared_ptr<AnimatorController> AnimatorController::loadFromContent(const std::string& name) {
    std::string rel = "animation/" + name + ".json";
    auto path = content().find(rel);
    if (!path) throw AnimationError("no state machine file content/" + rel);
    Json j;
    // Only JSON errors are rewrapped, to add the file's path and give callers a single error type.
    // parse() stays outside the try because its own errors already carry both.
    try {
        j = parseBoundedJson(ContentFolders::readFile(*path));
    } catch (const JsonError& e) {
        throw AnimationError(path->string() + ": " + e.what());
    }
    // The resolved path is passed on as the source, so later messages name the file that was
    // actually read.
    return parse(j, path->string());
}

}  // namespace platform
