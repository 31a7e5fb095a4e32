// Keys, axes, pointer, touches, text and the gyroscope, sampled once per frame so every reader of a frame
// sees the same state; plus the registry of named virtual buttons and axes that on-screen controls and
// scripts feed.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/math.h"

namespace platform {

// A malformed input axis in the project settings.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Screen positions everywhere in input and UI are pixels with the origin at the bottom-left corner, y up.
struct Touch {
    int id = 0;
    Vec2 position{0};
    Vec2 deltaPosition{0};  // since the previous frame
    Vec2 startPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

// One axis of content/project.json "inputAxes". Several entries may share a name; the strongest wins.
//   {"name": "Horizontal", "type": "keys", "negative": "left", "positive": "right", "altNegative": "a",
//    "altPositive": "d", "gravity": 3, "sensitivity": 3, "dead": 0.001, "snap": true, "invert": false}
//   {"name": "Mouse X", "type": "mouse", "axis": "x" | "y" | "wheel", "sensitivity": 0.1, "invert": false}
struct AxisSettings {
    enum class Type { Keys, Mouse };
    enum class MouseAxis { X, Y, Wheel };
    std::string name;
    Type type = Type::Keys;
    std::string negative, positive, altNegative, altPositive;
    float gravity = 3, sensitivity = 3, dead = 0.001f;
    bool snap = false, invert = false;
    MouseAxis mouseAxis = MouseAxis::X;
    // Throws InputError naming `where` and the problem.
    static AxisSettings fromJson(const nlohmann::json& j, const std::string& where);
};

// A window runner feeds it before each runFrame: key events by keyName(SDL_GetKeyName(sym)) (keyRepeat for
// repeats), positions flipped to y up (y = screen height - window y), touch fingers as small ids from 0, text
// input as typed. Touch-synthesised mouse events must be dropped (they would press the UI twice), text input
// runs while ui().focused() is set, and focus loss calls releaseAll().
class Input final : public EngineSystem {
  public:
    // The pointer id of the mouse in UI events; touches use their own ids (0 and up).
    static constexpr int kMousePointer = -1;

    explicit Input(Engine& engine);

    // The game's name of a key from any spelling a backend gives: lower case, "Keypad 0" -> "[0]",
    // "Keypad Enter" -> "enter", "PageUp" -> "page up", "Return" -> "return", "Left Shift" -> "left shift".
    // Lower-casing SDL's key names and passing them through here gives the game's names.
    static std::string keyName(std::string_view anySpelling);

    // --- feeding: the window runner or the script runner; applied at the next sample, in order. A key,
    // button or touch changes state at most once per frame: a press and release that arrive together span two
    // frames, so a quick tap is always seen down for one frame.
    void keyDown(std::string_view name);
    void keyUp(std::string_view name);
    void keyTap(std::string_view name);  // down next frame, up the frame after
    // The backend's auto-repeat of a held key (typing a run of deletes); only getKeyRepeat sees it.
    void keyRepeat(std::string_view name);
    void pointerMoved(Vec2 position);  // absolute; the delta follows from successive positions
    void mouseMotion(Vec2 delta);      // relative motion that does not move the pointer (captured mouse)
    void mouseButtonDown(int button, Vec2 position);  // 0 left, 1 right, 2 middle
    void mouseButtonUp(int button, Vec2 position);
    void wheel(Vec2 notches);  // y > 0 away from the user
    void touchBegan(int id, Vec2 position);
    void touchMoved(int id, Vec2 position);
    void touchEnded(int id, Vec2 position);
    void touchCancelled(int id);
    void textInput(std::string_view utf8);
    void gyroAttitude(const Quat& attitude);
    void gyroRotationRate(const Vec3& radiansPerSecond);
    // The window lost focus: every held key, button and touch goes up at the next sample.
    void releaseAll();

    // --- keys, stable for the whole frame
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    // Down this frame, or held and repeated by the backend this frame.
    bool getKeyRepeat(std::string_view name) const;
    bool anyKey() const;
    bool anyKeyDown() const;

    // --- axes and buttons of the project, falling back to the virtual registry for names the project lacks.
    // An axis both the project and the registry know reads the stronger of the two, so keys the project
    // declares for an on-screen joystick's axis drive it as well as the finger does.
    // An unknown name reads 0 / false and logs one error per name.
    float getAxis(std::string_view name);
    float getAxisRaw(std::string_view name);
    bool getButton(std::string_view name);
    bool getButtonDown(std::string_view name);
    bool getButtonUp(std::string_view name);
    bool hasAxis(std::string_view name) const;
    // Reads the axes of project() again (after the content changed), keeping nothing of the old smoothing.
    void reloadAxes();

    // --- pointer
    Vec2 mousePosition() const { return mousePosition_; }
    Vec2 mouseDelta() const { return mouseDelta_; }  // pixels this frame, y up
    Vec2 mouseScrollDelta() const { return scroll_; }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    bool mousePresent() const { return mousePresent_; }

    // --- touches: those that ended or were cancelled stay for the frame they ended in
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch* touch(int id) const;

    // Text typed this frame (UTF-8), for the focused input field.
    const std::string& inputString() const { return text_; }

    // --- gyroscope: attitude relative to the neutral pose set by recenter(); identity while disabled
    bool gyroEnabled() const { return gyroEnabled_; }
    void setGyroEnabled(bool on) { gyroEnabled_ = on; }
    Quat attitude() const;
    Quat rawAttitude() const { return attitude_; }
    Vec3 rotationRate() const { return gyroEnabled_ ? rotationRate_ : Vec3{0}; }
    // Takes the current attitude as neutral.
    void recenter() { neutral_ = attitude_; }

    // --- virtual registry. Axes are live values. A button's press and release show at the next sample,
    // whatever the order of updates: down (and held) the frame after the press, up the frame after the
    // release, so a press and release within one frame still reads as one fresh press.
    void setVirtualAxis(std::string_view name, float value);
    float virtualAxis(std::string_view name) const;
    bool hasVirtualAxis(std::string_view name) const;
    void pressVirtualButton(std::string_view name);
    void releaseVirtualButton(std::string_view name);
    bool virtualButton(std::string_view name) const;
    bool virtualButtonDown(std::string_view name) const;
    bool virtualButtonUp(std::string_view name) const;
    bool hasVirtualButton(std::string_view name) const;

    void sampleInput() override;

  private:
    struct State {
        bool held = false, down = false, up = false, repeat = false;
    };
    struct VirtualButton {
        bool pressed = false, pendingDown = false, pendingUp = false;
        State state;
    };
    enum class Ev {
        KeyDown,
        KeyUp,
        KeyRepeat,
        Move,
        Motion,
        ButtonDown,
        ButtonUp,
        Wheel,
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        Text,
        ReleaseAll
    };
    struct Event {
        Ev type;
        std::string name;  // key name, or text
        int id = 0;        // touch id or mouse button
        Vec2 pos{0};
    };
    struct Axis {
        AxisSettings settings;
        float value = 0;
        float raw = 0;
    };

    void push(Event e) { queue_.push_back(std::move(e)); }
    bool apply(const Event& e);
    void updateAxes(float dt);
    const State* keyState(std::string_view name) const;
    void reportUnknown(std::string_view name);
    float strongerWithVirtual(std::string_view name, bool inProject, float projectValue);
    bool axisKeys(std::string_view name, bool (Input::*test)(std::string_view) const, bool* found) const;

    Engine& engine_;
    std::vector<Event> queue_;
    std::unordered_map<std::string, State> keys_;
    std::vector<Axis> axes_;
    State mouseButtons_[5];
    Vec2 mousePosition_{0}, mouseDelta_{0}, scroll_{0};
    bool mousePresent_ = false;
    std::vector<Touch> touches_;
    std::string text_;
    bool gyroEnabled_ = false;
    Quat attitude_ = kIdentity, neutral_ = kIdentity;
    Vec3 rotationRate_{0};
    std::optional<Quat> pendingAttitude_;
    std::optional<Vec3> pendingRate_;
    std::unordered_map<std::string, float> virtualAxes_;
    std::unordered_map<std::string, VirtualButton> virtualButtons_;
    std::unordered_set<std::string> reported_;
};

// The input of the current engine (created on first use).
Input& input();

}  // namespace platform
