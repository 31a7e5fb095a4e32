/*
 * Runs two clock displays from a count of seconds that game time pushes along. Each update()
 * scales the frame's time by speed, folds the sum back into one day or twelve hours, and repaints
 * the digits or hands through show(). The setters and reflected properties fold and repaint the
 * same way, so the display follows when the time is set from outside. A backward digital clock is
 * the exception to the folding: it stops at zero.
 */
#include "platform/kits/clocks.h"

#include <fmt/format.h>
#include <cmath>

#include "platform/core/engine.h"

namespace platform {

namespace {
constexpr double kHalfDay = 12 * 3600;

// fmod keeps the sign of t, so a negative remainder is lifted by one period: -10 with a period of
// 60 gives 50.
double wrap(double t, double period) {
    t = std::fmod(t, period);
    return t < 0 ? t + period : t;
}
}  // namespace

void DigitalClock::describe(TypeBuilder<DigitalClock>& t) {
    defineEnum<ClockDirection>({{"Forward", 0}, {"Backward", 1}});
    t.field("hoursGroup", &DigitalClock::hoursGroup)
        .field("minutesGroup", &DigitalClock::minutesGroup)
        .field("secondsGroup", &DigitalClock::secondsGroup)
        .field("separators", &DigitalClock::separators)
        .field("speed", &DigitalClock::speed)
        .field("direction", &DigitalClock::direction)
        .field("blink", &DigitalClock::blink);
    t.property<int>(
        "hours", [](const DigitalClock& c) { return c.hours(); },
        [](DigitalClock& c, int v) { c.setHours(v); });
    t.property<int>(
        "minutes", [](const DigitalClock& c) { return c.minutes(); },
        [](DigitalClock& c, int v) { c.setMinutes(v); });
    t.property<int>(
        "seconds", [](const DigitalClock& c) { return c.seconds(); },
        [](DigitalClock& c, int v) { c.setSeconds(v); });
}

// Groups may exceed their usual range and carry over: setMinutes(75) at 01:00:00 makes 3600 + 4500
// = 8100 seconds, which is 02:15:00.
void DigitalClock::set(long long h, long long m, long long s) {
    // Keep the part of a second already run, so setting one group does not disturb the ticking.
    double t = static_cast<double>(h * 3600 + m * 60 + s) + (time_ - static_cast<double>(whole()));
    time_ = direction == ClockDirection::Backward && t <= 0 ? 0 : wrap(t, kDay);
    show();
}

void DigitalClock::setHours(int h) { set(h, minutes(), seconds()); }
void DigitalClock::setMinutes(int m) { set(hours(), m, seconds()); }
void DigitalClock::setSeconds(int s) { set(hours(), minutes(), s); }
void DigitalClock::setTime(int h, int m, int s) {
    // With time_ at zero, set() finds no part of a second to carry over, so the clock starts
    // exactly on the given second.
    time_ = 0;
    set(h, m, s);
}

void DigitalClock::advance(float gameSeconds) {
    double step = static_cast<double>(gameSeconds) * speed;
    if (direction == ClockDirection::Backward) step = -step;
    double next = time_ + step;
    time_ = direction == ClockDirection::Backward && next <= 0 ? 0 : wrap(next, kDay);
    show();
}

void DigitalClock::update() { advance(time().deltaTime); }

void DigitalClock::show() {
    long long w = whole();
    // The highest group present carries everything above it, so a minutes-and-seconds clock shows 75:00.
    long long h = w / 3600, m = w / 60 % 60, s = w % 60;
    if (!hoursGroup) m = w / 60;
    // A clock with only seconds shows the whole count, 90 rather than 30; the format pads to two
    // digits but does not cut longer numbers.
    if (!hoursGroup && !minutesGroup) s = w;
    if (Text* t = hoursGroup.get()) t->text = fmt::format("{:02}", h);
    if (Text* t = minutesGroup.get()) t->text = fmt::format("{:02}", m);
    if (Text* t = secondsGroup.get()) t->text = fmt::format("{:02}", s);
    bool lit = !blink || time_ - std::floor(time_) < 0.5;
    for (auto& sep : separators)
        if (SceneObject* o = sep.get(); o && o->activeSelf() != lit) o->setActive(lit);
}

void AnalogClock::describe(TypeBuilder<AnalogClock>& t) {
    t.field("hourHand", &AnalogClock::hourHand)
        .field("minuteHand", &AnalogClock::minuteHand)
        .field("secondHand", &AnalogClock::secondHand)
        .field("speed", &AnalogClock::speed);
    t.property<float>(
        "time", [](const AnalogClock& c) { return static_cast<float>(c.time_); },
        [](AnalogClock& c, float v) {
            c.time_ = wrap(v, kHalfDay);
            c.show();
        });
}

void AnalogClock::setTime(int h, int m, int s) {
    time_ = wrap(static_cast<double>(h) * 3600 + m * 60 + s, kHalfDay);
    show();
}

void AnalogClock::advance(float gameSeconds) {
    time_ = wrap(time_ + static_cast<double>(gameSeconds) * speed, kHalfDay);
    show();
}

void AnalogClock::update() { advance(time().deltaTime); }

// Hands turn by negative angles to go clockwise: at 3:00 the hour hand has done 10800 / 43200 of a
// turn, so its z angle is -90.
void AnalogClock::show() {
    auto turn = [](const Ref<SceneObject>& hand, double fraction) {
        if (SceneObject* o = hand.get())
            o->transform().setLocalEulerAngles({0, 0, static_cast<float>(-360 * fraction)});
    };
    turn(hourHand, time_ / kHalfDay);
    turn(minuteHand, wrap(time_, 3600) / 3600);
    // The second hand ticks; the others sweep.
    turn(secondHand, std::floor(wrap(time_, 60)) / 60);
}

}  // namespace platform
