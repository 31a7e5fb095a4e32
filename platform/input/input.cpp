/*
 * Turns raw key, mouse, touch, text and gyro events into input state that holds still for a frame,
 * and answers questions about it. The feeding methods hand over events as they come; sampleInput,
 * called once per frame, clears the last frame's one-frame flags and applies the waiting events
 * through apply, holding some back for the next frame. It then settles the virtual buttons and
 * lets updateAxes compute the axes from the new state, so readers see a frame's events only after
 * that call. Axis settings come from the project's JSON, and key names pass through keyName both
 * when stored and when asked for, so spellings match.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/project.h"

namespace platform {

namespace {

// Trims white space at both ends and lowers the case byte by byte. The casts to unsigned char
// matter because the cctype functions are undefined for negative values, which bytes beyond ASCII
// can be where char is signed.
std::string lower(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    std::string out(s.substr(b, e - b));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A missing or null entry gives an empty string, which the axis code reads as "no key here". A
// present name is normalised at load, so "PageUp" and "page up" end up the same.
std::string str(const nlohmann::json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return "";
    if (!it->is_string()) throw InputError(where + ": \"" + key + "\" must be a key name");
    return Input::keyName(it->get<std::string>());
}

// Only a missing entry falls back to the default; an explicit null is not a number and throws,
// unlike in str.
float num(const nlohmann::json& j, const char* key, float fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw InputError(where + ": \"" + key + "\" must be a number");
    return it->get<float>();
}

bool flag(const nlohmann::json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if (!it->is_boolean()) throw InputError(where + ": \"" + key + "\" must be true or false");
    return it->get<bool>();
}

}  // namespace

// Checks one axis entry and builds its settings, throwing InputError with the place and the axis
// name for a bad name, key, number or type. Defaults depend on the type: sensitivity is 3 for
// keys, where it is a speed per second, but 0.1 for the mouse, where it multiplies the frame's
// movement.
AxisSettings AxisSettings::fromJson(const nlohmann::json& j, const std::string& where) {
    if (!j.is_object()) throw InputError(where + ": an axis must be an object");
    AxisSettings a;
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        throw InputError(where + ": an axis needs a \"name\"");
    a.name = name->get<std::string>();
    const std::string at = where + " (" + a.name + ")";
    std::string type = j.value("type", std::string("keys"));
    if (type == "keys") {
        a.type = Type::Keys;
        a.negative = str(j, "negative", at);
        a.positive = str(j, "positive", at);
        a.altNegative = str(j, "altNegative", at);
        a.altPositive = str(j, "altPositive", at);
        // Runs after the names are normalised, so a key given as blanks counts as none. One key on
        // either side is enough; an axis with only a negative key is accepted.
        if (a.positive.empty() && a.negative.empty() && a.altPositive.empty() && a.altNegative.empty())
            throw InputError(at + ": a keys axis needs at least one key");
        a.gravity = num(j, "gravity", 3, at);
        a.sensitivity = num(j, "sensitivity", 3, at);
        a.dead = num(j, "dead", 0.001f, at);
        a.snap = flag(j, "snap", at);
    } else if (type == "mouse") {
        a.type = Type::Mouse;
        std::string axis = j.value("axis", std::string("x"));
        if (axis == "x")
            a.mouseAxis = MouseAxis::X;
        else if (axis == "y")
            a.mouseAxis = MouseAxis::Y;
        else if (axis == "wheel")
            a.mouseAxis = MouseAxis::Wheel;
        else
            throw InputError(at + ": mouse \"axis\" must be \"x\", \"y\" or \"wheel\", not \"" + axis + "\"");
        a.sensitivity = num(j, "sensitivity", 0.1f, at);
        a.dead = num(j, "dead", 0, at);
    } else {
        throw InputError(at + ": unknown axis type \"" + type + "\" (use \"keys\" or \"mouse\")");
    }
    // Shared by both types. Gravity and sensitivity become step sizes in updateAxes, where a
    // negative one would not move the value towards its target; "invert" is the way to flip an
    // axis.
    if (a.gravity < 0 || a.sensitivity < 0 || a.dead < 0)
        throw InputError(at + ": gravity, sensitivity and dead must not be negative");
    a.invert = flag(j, "invert", at);
    return a;
}

// The axes are read during construction, so a faulty axis list throws InputError out of the
// constructor.
Input::Input(Engine& engine) : engine_(engine) { reloadAxes(); }

Input& input() { return Engine::current().requireSystem<Input>(); }

// Gives the one spelling used as the key of keys_. "Keypad 7" becomes "[7]" and "Keypad Enter"
// becomes "enter", so both enter keys share one state; names without a rule are only trimmed and
// lowered.
std::string Input::keyName(std::string_view anySpelling) {
    std::string k = lower(anySpelling);
    if (k.rfind("keypad ", 0) == 0) {
        std::string rest = k.substr(7);
        return rest == "enter" ? "enter" : "[" + rest + "]";
    }
    if (k == "pageup") return "page up";
    if (k == "pagedown") return "page down";
    if (k == "capslock") return "caps lock";
    if (k == "ac back") return "escape";  // the device's back button is the game's "escape"
    return k;
}

// Replaces the whole list, so smoothed axis values do not carry over. The old axes are dropped
// before parsing; if an entry throws, the ones before it stay loaded.
void Input::reloadAxes() {
    axes_.clear();
    const auto& list = project().inputAxes();
    if (!list.is_array()) throw InputError("content/project.json: \"inputAxes\" must be a list");
    for (size_t i = 0; i < list.size(); ++i)
        axes_.push_back(
            {AxisSettings::fromJson(list[i], "content/project.json: inputAxes[" + std::to_string(i) + "]")});
}

// --- feeding

void Input::keyDown(std::string_view name) { push({Ev::KeyDown, keyName(name)}); }
void Input::keyUp(std::string_view name) { push({Ev::KeyUp, keyName(name)}); }
// Both events may be fed in the same frame: sampleInput lets a key change once per frame, so a key
// that was up shows as down in one frame and as released in the next.
void Input::keyTap(std::string_view name) {
    keyDown(name);
    keyUp(name);
}
void Input::keyRepeat(std::string_view name) { push({Ev::KeyRepeat, keyName(name)}); }
void Input::pointerMoved(Vec2 position) { push({Ev::Move, {}, 0, position}); }
void Input::mouseMotion(Vec2 delta) { push({Ev::Motion, {}, 0, delta}); }
void Input::mouseButtonDown(int button, Vec2 position) { push({Ev::ButtonDown, {}, button, position}); }
void Input::mouseButtonUp(int button, Vec2 position) { push({Ev::ButtonUp, {}, button, position}); }
void Input::wheel(Vec2 notches) { push({Ev::Wheel, {}, 0, notches}); }
void Input::touchBegan(int id, Vec2 position) { push({Ev::TouchBegan, {}, id, position}); }
void Input::touchMoved(int id, Vec2 position) { push({Ev::TouchMoved, {}, id, position}); }
void Input::touchEnded(int id, Vec2 position) { push({Ev::TouchEnded, {}, id, position}); }
void Input::touchCancelled(int id) { push({Ev::TouchCancelled, {}, id, {}}); }
void Input::textInput(std::string_view utf8) { push({Ev::Text, std::string(utf8)}); }
// Gyro readings skip the event queue: a newer reading overwrites the waiting one, and sampleInput
// takes over the last.
void Input::gyroAttitude(const Quat& attitude) { pendingAttitude_ = attitude; }
void Input::gyroRotationRate(const Vec3& radiansPerSecond) { pendingRate_ = radiansPerSecond; }
void Input::releaseAll() { push({Ev::ReleaseAll}); }

// --- sampling

void Input::sampleInput() {
    // The one-frame flags end here. A key that is no longer held has had its frame of "up" and is
    // removed, so keys_ holds just the held keys and those released in the current frame.
    for (auto it = keys_.begin(); it != keys_.end();) {
        it->second.down = it->second.up = it->second.repeat = false;
        if (!it->second.held)
            it = keys_.erase(it);
        else
            ++it;
    }
    for (State& b : mouseButtons_) b.down = b.up = false;
    mouseDelta_ = scroll_ = Vec2{0};
    text_.clear();
    // Ended and cancelled touches stay in the list for the frame in which they finish, so that
    // readers can see the final phase, and go at the next sample.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // A surviving touch counts as stationary until an event in this frame moves it.
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2{0};
    }
    // The exchange empties the pending slot, so a frame without a new reading keeps the last
    // attitude.
    if (pendingAttitude_) attitude_ = *std::exchange(pendingAttitude_, std::nullopt);
    if (pendingRate_) rotationRate_ = *std::exchange(pendingRate_, std::nullopt);

    // Each channel (a key, a mouse button, a touch) changes state at most once per frame; what comes after a
    // second change waits for the next frame, in order, and so does the pointer motion behind a waiting
    // button.
    std::vector<Event> work = std::move(queue_);
    // A moved-from vector has no promised content, so it is emptied before the events that must
    // wait are put back into it.
    queue_.clear();
    std::unordered_set<std::string> changed, blocked;
    // Goes by index because the release-all case inserts into work during the loop, which can
    // invalidate iterators.
    for (size_t i = 0; i < work.size(); ++i) {
        const Event e = work[i];
        // Expands into one release for each key, button and touch held at this point. They go in
        // right behind this event and pass the same channel rules, so a key pressed earlier in
        // this frame gets its release in the next one. The button releases carry the current mouse
        // position.
        if (e.type == Ev::ReleaseAll) {
            std::vector<Event> ups;
            for (auto& [k, s] : keys_)
                if (s.held) ups.push_back({Ev::KeyUp, k});
            for (int b = 0; b < 5; ++b)
                if (mouseButtons_[b].held) ups.push_back({Ev::ButtonUp, {}, b, mousePosition_});
            for (const Touch& t : touches_)
                if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
                    ups.push_back({Ev::TouchCancelled, {}, t.id});
            work.insert(work.begin() + static_cast<std::ptrdiff_t>(i) + 1, ups.begin(), ups.end());
            continue;
        }
        // The prefix keeps channels apart: the key "m" is channel "km" and cannot collide with the
        // pointer's "m". Key repeats and touch moves have stateChange off, so they never use up
        // the frame's one change, yet still wait behind a blocked event of their channel.
        std::string channel, second;
        bool stateChange = true;
        switch (e.type) {
            case Ev::KeyRepeat:
                stateChange = false;
                [[fallthrough]];
            case Ev::KeyDown:
            case Ev::KeyUp:
                channel = "k" + e.name;
                break;
            case Ev::Move:
            case Ev::Motion:
                channel = "m";
                stateChange = false;
                break;
            case Ev::ButtonDown:
            case Ev::ButtonUp:
                // A button also belongs to the pointer channel, since its event carries a
                // position. Once one button waits, later moves and other buttons wait too, so a
                // click is not applied at a place the pointer reached afterwards.
                channel = "b" + std::to_string(e.id);
                second = "m";
                break;
            case Ev::TouchMoved:
                stateChange = false;
                [[fallthrough]];
            case Ev::TouchBegan:
            case Ev::TouchEnded:
            case Ev::TouchCancelled:
                channel = "t" + std::to_string(e.id);
                break;
            // Wheel and text events have no channel, so they are applied in the frame that takes
            // them from the queue.
            default:
                stateChange = false;
                break;
        }
        // Left down, left up, move, right down in one frame: the first is applied, the second
        // waits because "b0" has changed, and the last two wait because "m" is then blocked. Next
        // frame all three go through in order.
        bool wait =
            !channel.empty() && (blocked.count(channel) || (!second.empty() && blocked.count(second)) ||
                                 (stateChange && changed.count(channel)));
        if (wait) {
            queue_.push_back(e);
            blocked.insert(channel);
            if (!second.empty()) blocked.insert(second);
            continue;
        }
        // Only a real change counts. A down for a key already held returns false, so a release
        // behind it can still be applied in this frame.
        if (apply(e) && stateChange) changed.insert(channel);
    }

    // Unlike real keys, a virtual press and release between two samples land in the same frame:
    // down, up and held are all true, and held drops at the next sample. Counting down as held
    // keeps such a tap visible to code that only asks for held.
    for (auto& [name, b] : virtualButtons_) {
        b.state.down = std::exchange(b.pendingDown, false);
        b.state.up = std::exchange(b.pendingUp, false);
        b.state.held = b.pressed || b.state.down;
    }
    // Must come last, as the axes read the keys, mouse movement and scroll settled above. Unscaled
    // time keeps them moving while the game's time scale is 0.
    updateAxes(engine_.time().unscaledDeltaTime);
}

// Applies one event and returns true only if a key, button or touch really changed state;
// sampleInput uses that to limit each channel to one change per frame.
bool Input::apply(const Event& e) {
    switch (e.type) {
        case Ev::KeyDown: {
            State& s = keys_[e.name];
            if (s.held) return false;  // auto-repeat
            s.held = s.down = true;
            return true;
        }
        case Ev::KeyRepeat: {
            auto it = keys_.find(e.name);
            if (it != keys_.end() && it->second.held) it->second.repeat = true;
            return false;
        }
        case Ev::KeyUp: {
            auto it = keys_.find(e.name);
            if (it == keys_.end() || !it->second.held) return false;
            it->second.held = false;
            it->second.up = true;
            return true;
        }
        case Ev::Move:
            // The first position ever seen has nothing to be measured from, so it adds no
            // movement.
            if (mousePresent_) mouseDelta_ += e.pos - mousePosition_;
            mousePosition_ = e.pos;
            mousePresent_ = true;
            return false;
        case Ev::Motion:
            // Relative motion adds to the frame's movement but leaves the pointer position alone.
            mouseDelta_ += e.pos;
            return false;
        case Ev::ButtonDown:
        case Ev::ButtonUp: {
            // Must come before the array access, which has five entries. An event for another
            // button is dropped whole, position included.
            if (e.id < 0 || e.id >= 5) return false;
            if (mousePresent_) mouseDelta_ += e.pos - mousePosition_;
            mousePosition_ = e.pos;
            mousePresent_ = true;
            State& s = mouseButtons_[e.id];
            bool down = e.type == Ev::ButtonDown;
            // The position above is taken even when the button already has this state.
            if (s.held == down) return false;
            s.held = down;
            (down ? s.down : s.up) = true;
            return true;
        }
        case Ev::Wheel:
            scroll_ += e.pos;
            return false;
        case Ev::Text:
            text_ += e.name;
            return false;
        case Ev::TouchBegan: {
            // A finger that lifts and lands again under the same id within a frame does not end up
            // here as a known touch: its new begin waits a frame, and by then the ended touch has
            // been removed.
            auto it =
                std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
            if (it != touches_.end()) {  // a begin we already know: only a move
                it->deltaPosition += e.pos - it->position;
                it->position = e.pos;
                return false;
            }
            touches_.push_back({e.id, e.pos, Vec2{0}, e.pos, TouchPhase::Began});
            return true;
        }
        case Ev::TouchMoved:
        case Ev::TouchEnded:
        case Ev::TouchCancelled: {
            auto it =
                std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
            if (it == touches_.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled)
                return false;
            // A cancel event carries no position, so the touch keeps its last one. An end event
            // does move the touch to where it was lifted.
            if (e.type != Ev::TouchCancelled) {
                it->deltaPosition += e.pos - it->position;
                it->position = e.pos;
            }
            if (e.type == Ev::TouchMoved) {
                // A touch that began in this frame stays Began even if it also moves, so readers
                // do not miss the start; the movement is still in deltaPosition.
                if (it->phase != TouchPhase::Began && it->deltaPosition != Vec2{0})
                    it->phase = TouchPhase::Moved;
                return false;
            }
            it->phase = e.type == Ev::TouchEnded ? TouchPhase::Ended : TouchPhase::Canceled;
            return true;
        }
        default:
            return false;
    }
}

// Brings each axis up to date for the frame. Mouse axes take the movement as it is, without dt,
// because it is already the amount for this frame: 12 units at sensitivity 0.1 give 1.2. Key axes
// glide towards their target over time.
void Input::updateAxes(float dt) {
    for (Axis& a : axes_) {
        const AxisSettings& s = a.settings;
        if (s.type == AxisSettings::Type::Mouse) {
            float d = s.mouseAxis == AxisSettings::MouseAxis::X   ? mouseDelta_.x
                      : s.mouseAxis == AxisSettings::MouseAxis::Y ? mouseDelta_.y
                                                                  : scroll_.y;
            a.raw = a.value = d * s.sensitivity;
            continue;
        }
        auto held = [&](const std::string& k) { return !k.empty() && getKey(k); };
        // Gives 1, -1 or 0; opposite keys held together cancel out, and the axis then falls back
        // at the gravity rate.
        float target = static_cast<float>((held(s.positive) || held(s.altPositive)) ? 1 : 0) -
                       static_cast<float>((held(s.negative) || held(s.altNegative)) ? 1 : 0);
        a.raw = target;
        if (target != 0) {
            // With snap, a reversal starts from zero. At value 0.8, target -1, sensitivity 3 and
            // dt 0.02, the result is -0.06; without snap it is 0.74.
            if (s.snap && a.value * target < 0) a.value = 0;
            a.value = moveTowards(a.value, target, s.sensitivity * dt);
        } else {
            a.value = moveTowards(a.value, 0, s.gravity * dt);
        }
    }
}

// --- reading

const Input::State* Input::keyState(std::string_view name) const {
    auto it = keys_.find(keyName(name));
    return it == keys_.end() ? nullptr : &it->second;
}
bool Input::getKey(std::string_view name) const {
    auto* s = keyState(name);
    return s && s->held;
}
bool Input::getKeyDown(std::string_view name) const {
    auto* s = keyState(name);
    return s && s->down;
}
bool Input::getKeyUp(std::string_view name) const {
    auto* s = keyState(name);
    return s && s->up;
}
// True on the first press as well as on each repeat, so a caller need not ask getKeyDown too.
bool Input::getKeyRepeat(std::string_view name) const {
    auto* s = keyState(name);
    return s && (s->down || s->repeat);
}
bool Input::anyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](auto& k) { return k.second.held; });
}
bool Input::anyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](auto& k) { return k.second.down; });
}

bool Input::hasAxis(std::string_view name) const {
    return std::any_of(axes_.begin(), axes_.end(), [&](const Axis& a) { return a.settings.name == name; });
}

// Readers may ask for the same wrong name every frame; the set lets each name be logged only once.
void Input::reportUnknown(std::string_view name) {
    if (reported_.insert(std::string(name)).second)
        logError("input: no axis or button named \"{}\" in content/project.json or the virtual registry",
                 name);
}

float Input::getAxis(std::string_view name) {
    bool found = false;
    float best = 0;
    for (const Axis& a : axes_) {
        if (a.settings.name != name) continue;
        found = true;
        float v = std::fabs(a.value) < a.settings.dead ? 0.0f : a.value;
        if (a.settings.invert) v = -v;
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return strongerWithVirtual(name, found, best);
}

// Skips smoothing and the dead zone: a key axis jumps straight between -1, 0 and 1, while a mouse
// axis gives the same scaled movement as its smoothed value.
float Input::getAxisRaw(std::string_view name) {
    bool found = false;
    float best = 0;
    for (const Axis& a : axes_) {
        if (a.settings.name != name) continue;
        found = true;
        float v = a.settings.invert ? -a.raw : a.raw;
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return strongerWithVirtual(name, found, best);
}

// A virtual value wins only when it is strictly larger in size, so an idle stick at 0 does not
// mute the keyboard. A name is reported only if neither side knows it.
float Input::strongerWithVirtual(std::string_view name, bool inProject, float projectValue) {
    if (hasVirtualAxis(name)) {
        float v = virtualAxis(name);
        return std::fabs(v) > std::fabs(projectValue) ? v : projectValue;
    }
    if (!inProject) reportUnknown(name);
    return projectValue;
}

// Treats key axes as buttons: the test runs on the positive and altPositive keys of each key axis
// with this name, and one hit is enough. Negative keys do not count. found is set even when no key
// passes, so the caller can tell "not pressed" from "no such button".
bool Input::axisKeys(std::string_view name, bool (Input::*test)(std::string_view) const, bool* found) const {
    bool on = false;
    for (const Axis& a : axes_) {
        if (a.settings.name != name || a.settings.type != AxisSettings::Type::Keys) continue;
        *found = true;
        for (const std::string* k : {&a.settings.positive, &a.settings.altPositive})
            if (!k->empty() && (this->*test)(*k)) on = true;
    }
    return on;
}

bool Input::getButton(std::string_view name) {
    bool found = false;
    bool on = axisKeys(name, &Input::getKey, &found);
    // A key axis in the project hides a virtual button of the same name, whereas for axes the
    // stronger of the two counts.
    if (found) return on;
    if (hasVirtualButton(name)) return virtualButton(name);
    reportUnknown(name);
    return false;
}
bool Input::getButtonDown(std::string_view name) {
    bool found = false;
    bool on = axisKeys(name, &Input::getKeyDown, &found);
    if (found) return on;
    if (hasVirtualButton(name)) return virtualButtonDown(name);
    reportUnknown(name);
    return false;
}
bool Input::getButtonUp(std::string_view name) {
    bool found = false;
    bool on = axisKeys(name, &Input::getKeyUp, &found);
    if (found) return on;
    if (hasVirtualButton(name)) return virtualButtonUp(name);
    reportUnknown(name);
    return false;
}

// A button number outside 0 to 4 reads as not pressed instead of reaching past the array.
bool Input::getMouseButton(int b) const { return b >= 0 && b < 5 && mouseButtons_[b].held; }
bool Input::getMouseButtonDown(int b) const { return b >= 0 && b < 5 && mouseButtons_[b].down; }
bool Input::getMouseButtonUp(int b) const { return b >= 0 && b < 5 && mouseButtons_[b].up; }

const Touch* Input::touch(int id) const {
    for (const Touch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

// Rotation relative to the neutral pose: when the device is held exactly as in neutral_, the
// product is the identity. Normalising removes rounding error, and a disabled gyro reads as no
// rotation.
Quat Input::attitude() const {
    return gyroEnabled_ ? glm::normalize(glm::inverse(neutral_) * attitude_) : kIdentity;
}

// --- virtual registry

void Input::setVirtualAxis(std::string_view name, float value) { virtualAxes_[std::string(name)] = value; }
float Input::virtualAxis(std::string_view name) const {
    auto it = virtualAxes_.find(std::string(name));
    return it == virtualAxes_.end() ? 0.0f : it->second;
}
bool Input::hasVirtualAxis(std::string_view name) const { return virtualAxes_.count(std::string(name)) > 0; }

// Repeated presses without a release are ignored, so down fires once. The lookup creates the
// button, which is how its name becomes known, and readers see the press only after the next
// sampleInput.
void Input::pressVirtualButton(std::string_view name) {
    VirtualButton& b = virtualButtons_[std::string(name)];
    if (b.pressed) return;
    b.pressed = b.pendingDown = true;
}
void Input::releaseVirtualButton(std::string_view name) {
    // Releasing a name not used before also registers it, but leaves no pending "up" because it
    // was not pressed.
    VirtualButton& b = virtualButtons_[std::string(name)];
    if (!b.pressed) return;
    b.pressed = false;
    b.pendingUp = true;
}
bool Input::virtualButton(std::string_view name) const {
    auto it = virtualButtons_.find(std::string(name));
    return it != virtualButtons_.end() && it->second.state.held;
}
bool Input::virtualButtonDown(std::string_view name) const {
    auto it = virtualButtons_.find(std::string(name));
    return it != virtualButtons_.end() && it->second.state.down;
}
bool Input::virtualButtonUp(std::string_view name) const {
    auto it = virtualButtons_.find(std::string(name));
    return it != virtualButtons_.end() && it->second.state.up;
}
bool Input::hasVirtualButton(std::string_view name) const {
    return virtualButtons_.count(std::string(name)) > 0;
}

}  // namespace platform
