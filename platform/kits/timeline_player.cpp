/*
 * Turns JSON text into a time-ordered list of steps and plays that list against game time. Parsing
 * does the checking, so playback can rely on sorted steps and a duration no shorter than the last
 * of them. Play and update both move the clock and then call fireDue, which fires what has come
 * due through a single forward index. Targets are looked up only as their step fires, and a step
 * that fails is logged without ending the sequence.
 */
#include "platform/kits/timeline_player.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/core/bounded_json.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"

namespace platform {

namespace {
// The names accepted in "do". The error text in parse spells out the same list by hand, so a new
// entry here needs adding there too.
const std::pair<const char*, Sequence::Op> kOps[] = {{"activate", Sequence::Op::Activate},
                                                     {"deactivate", Sequence::Op::Deactivate},
                                                     {"play", Sequence::Op::Play},
                                                     {"setFloat", Sequence::Op::SetFloat},
                                                     {"setInt", Sequence::Op::SetInt},
                                                     {"setBool", Sequence::Op::SetBool},
                                                     {"setTrigger", Sequence::Op::SetTrigger}};
}

// Stops at the first problem by throwing, so a caller gets a complete sequence or none.
std::shared_ptr<Sequence> Sequence::parse(const std::string& text, const std::string& source) {
    auto fail = [&](const std::string& where, const std::string& what) -> AssetError {
        return AssetError(source + ": " + where + ": " + what);
    };
    Json j;
    // Syntax errors are rethrown as AssetError, so they reach the caller as the same type as the
    // content errors below.
    try {
        j = parseBoundedJson(text);
    } catch (const JsonError& e) {
        throw AssetError(source + ": " + e.what());
    }
    if (!j.is_object()) throw fail("/", "expected an object with \"steps\"");
    auto seq = std::make_shared<Sequence>();
    // A missing list counts as empty: an object with only a duration is a valid sequence that
    // fires nothing.
    const Json& steps = j.value("steps", Json::array());
    if (!steps.is_array()) throw fail("/steps", "expected a list");
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string at = "/steps/" + std::to_string(i);
        const Json& s = steps[i];
        if (!s.is_object()) throw fail(at, "expected an object");
        Step step;
        // Presence is tested before type, so a missing key is never read.
        if (!s.contains("time") || !s["time"].is_number() || s["time"].get<double>() < 0)
            throw fail(at + "/time", "expected seconds from the start (0 or more)");
        step.time = s["time"].get<float>();
        if (s.contains("target") && !s["target"].is_string()) throw fail(at + "/target", "expected a path");
        step.target = s.value("target", "");
        std::string op = s.value("do", "");
        // A missing "do" reads as "", which matches no entry and is reported like an unknown name.
        auto it = std::find_if(std::begin(kOps), std::end(kOps), [&](auto& p) { return op == p.first; });
        if (it == std::end(kOps))
            throw fail(
                at + "/do",
                "expected activate, deactivate, play, setFloat, setInt, setBool or setTrigger, got \"" + op +
                    "\"");
        step.op = it->second;
        if (step.op == Op::Play) {
            if (!s.contains("state") || !s["state"].is_string())
                throw fail(at + "/state", "expected a state name");
            step.name = s["state"].get<std::string>();
            // Without a "layer" the step keeps its default of -1.
            if (s.contains("layer")) {
                if (!s["layer"].is_number_integer()) throw fail(at + "/layer", "expected a layer number");
                step.layer = s["layer"].get<int>();
            }
        } else if (step.op != Op::Activate && step.op != Op::Deactivate) {
            if (!s.contains("parameter") || !s["parameter"].is_string())
                throw fail(at + "/parameter", "expected a parameter name");
            step.name = s["parameter"].get<std::string>();
            if (step.op != Op::SetTrigger) {
                if (!s.contains("value")) throw fail(at + "/value", "missing");
                const Json& v = s["value"];
                if (step.op == Op::SetBool) {
                    if (!v.is_boolean()) throw fail(at + "/value", "expected true or false");
                    // Booleans share the float field as 1 or 0; fire turns them back with a test
                    // against 0.
                    step.value = v.get<bool>() ? 1.0f : 0.0f;
                } else {
                    if (!v.is_number()) throw fail(at + "/value", "expected a number");
                    step.value = v.get<float>();
                }
            }
        }
        seq->steps.push_back(std::move(step));
    }
    // fireDue stops at the first step that is not yet due, so an unsorted list would hold back
    // earlier steps placed after it.
    std::stable_sort(seq->steps.begin(), seq->steps.end(),
                     [](const Step& a, const Step& b) { return a.time < b.time; });
    seq->duration = seq->steps.empty() ? 0 : seq->steps.back().time;
    if (j.contains("duration")) {
        if (!j["duration"].is_number() || j["duration"].get<double>() < 0)
            throw fail("/duration", "expected seconds (0 or more)");
        // The file can lengthen the sequence but not cut it short: with a last step at 1.5, a
        // duration of 1 gives 1.5 and 3 gives 3. Since update caps the clock at the duration, a
        // smaller value would leave late steps unreached.
        seq->duration = std::max(seq->duration, j["duration"].get<float>());
    }
    return seq;
}

std::shared_ptr<Sequence> Sequence::loadFromContent(const std::string& name) {
    const std::string rel = "sequences/" + name + ".json";
    auto file = content().find(rel);
    if (!file) throw AssetError("sequence \"" + name + "\": no file " + rel + " in the content folders");
    return parse(ContentFolders::readFile(*file), file->string());
}

void TimelinePlayer::describe(TypeBuilder<TimelinePlayer>& t) {
    t.field("sequence", &TimelinePlayer::sequence).field("playOnAwake", &TimelinePlayer::playOnAwake);
    t.action("Play", &TimelinePlayer::Play).action("Stop", &TimelinePlayer::Stop);
}

void TimelinePlayer::start() {
    // Something may have called Play before start ran; playing again would rewind it and repeat
    // its first steps.
    if (playOnAwake && !playing_) Play();
}

void TimelinePlayer::Play() {
    time_ = 0;
    next_ = 0;
    // Set before fireDue, whose loop runs only while playing. Without a sequence the player is
    // just rewound and left stopped.
    playing_ = static_cast<bool>(sequence);
    if (playing_) fireDue();
}

void TimelinePlayer::Stop() {
    playing_ = false;
    time_ = 0;
    next_ = 0;
}

void TimelinePlayer::update() {
    if (!playing_) return;
    // Capping at the duration lets the clock land exactly on the end, which the final test in
    // fireDue looks for.
    time_ = std::min(time_ + platform::time().deltaTime, duration());
    fireDue();
}

void TimelinePlayer::fireDue() {
    // Keep the asset alive and notice a step that restarted or stopped this player.
    AssetRef<Sequence> seq = sequence;
    while (playing_ && sequence == seq && next_ < seq->steps.size() && seq->steps[next_].time <= time_) {
        // The index moves on before the step fires. A step that throws is therefore not retried,
        // and one that calls Play keeps the index which that call has set.
        const Sequence::Step& s = seq->steps[next_++];
        try {
            fire(s);
        } catch (const std::exception& e) {
            engine().log().write(LogLevel::Warning, "TimelinePlayer on " + object().path() + ": " + e.what());
        }
    }
    // Steps alone don't end playback: a duration of 3 with a last step at 1.5 keeps playing until
    // 3. Unlike Stop, this leaves the clock at the end.
    if (playing_ && sequence == seq && next_ >= seq->steps.size() && time_ >= seq->duration) playing_ = false;
}

// Runs as each step fires, so a target need not exist when Play is called.
SceneObject* TimelinePlayer::resolve(const std::string& target) const {
    if (target.empty()) return &object();
    if (Transform* t = transform().find(target)) return &t->object();
    return engine().find(target, true);
}

// Throws when the target or its Animator is missing; fireDue catches that and goes on to the next
// step.
void TimelinePlayer::fire(const Sequence::Step& s) {
    SceneObject* o = resolve(s.target);
    if (!o) throw std::runtime_error("no object \"" + s.target + "\" for the sequence " + sequence.key());
    // Handled before the Animator lookup, since objects without one can be switched on and off
    // too.
    if (s.op == Sequence::Op::Activate || s.op == Sequence::Op::Deactivate) {
        o->setActive(s.op == Sequence::Op::Activate);
        return;
    }
    Animator* a = o->getComponent<Animator>();
    if (!a)
        throw std::runtime_error("\"" + o->path() + "\" has no Animator for the sequence " + sequence.key());
    switch (s.op) {
        case Sequence::Op::Play:
            a->play(s.name, s.layer);
            break;
        case Sequence::Op::SetFloat:
            a->setFloat(s.name, s.value);
            break;
        case Sequence::Op::SetInt:
            // parse accepts any number here, and the cast drops the fraction: 2.7 sets 2.
            a->setInteger(s.name, static_cast<int>(s.value));
            break;
        case Sequence::Op::SetBool:
            a->setBool(s.name, s.value != 0);
            break;
        case Sequence::Op::SetTrigger:
            a->setTrigger(s.name);
            break;
        default:
            break;
    }
}

}  // namespace platform
