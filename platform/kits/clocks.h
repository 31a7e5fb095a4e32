// Clock widgets: a digital display of hour, minute and second digit groups with a blinking separator, and
// an analog display with hands; both run at a speed, forward or backward.
#pragma once

#include <cmath>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/ui/graphics.h"

namespace platform {

enum class ClockDirection { Forward, Backward };

class DigitalClock final : public Component {
  public:
    static constexpr int kDay = 24 * 3600;

    Ref<Text> hoursGroup;  // any group may be absent; the highest one present shows the whole count
    Ref<Text> minutesGroup;
    Ref<Text> secondsGroup;
    std::vector<Ref<SceneObject>> separators;
    float speed = 1;  // clock seconds per second of game time
    ClockDirection direction = ClockDirection::Forward;
    bool blink = true;  // separators shown in the first half of each clock second

    static void describe(TypeBuilder<DigitalClock>& t);
    void awake() override { show(); }
    void update() override;

    bool hasHours() const { return static_cast<bool>(hoursGroup); }
    bool hasMinutes() const { return static_cast<bool>(minutesGroup); }
    bool hasSeconds() const { return static_cast<bool>(secondsGroup); }
    int hours() const { return static_cast<int>(whole() / 3600); }
    int minutes() const { return static_cast<int>(whole() / 60 % 60); }
    int seconds() const { return static_cast<int>(whole() % 60); }
    void setHours(int h);
    void setMinutes(int m);
    void setSeconds(int s);
    void setTime(int h, int m, int s);
    // Seconds on the clock, in [0, one day).
    double totalSeconds() const { return time_; }
    // A countdown stops at 00:00:00 rather than wrapping to the day before.
    bool finished() const { return direction == ClockDirection::Backward && time_ <= 0; }
    // Moves the clock by `gameSeconds` at its speed and direction and shows it.
    void advance(float gameSeconds);

  private:
    // A countdown shows the second it is in from its top, so 4.2 s left reads 00:00:05 and 0 only at the end.
    long long whole() const {
        return static_cast<long long>(direction == ClockDirection::Backward ? std::ceil(time_ - 1e-6)
                                                                            : time_);
    }
    void set(long long h, long long m, long long s);
    void show();
    double time_ = 0;
};

class AnalogClock final : public Component {
  public:
    // Hands turn about their local z axis, clockwise as seen on screen, pointing up at 12.
    Ref<SceneObject> hourHand;
    Ref<SceneObject> minuteHand;
    Ref<SceneObject> secondHand;
    float speed = 1;  // negative runs backward

    static void describe(TypeBuilder<AnalogClock>& t);
    void awake() override { show(); }
    void update() override;

    void setTime(int h, int m, int s);
    double totalSeconds() const { return time_; }  // in [0, 12 hours)
    void advance(float gameSeconds);

  private:
    void show();
    double time_ = 0;
};

}  // namespace platform
