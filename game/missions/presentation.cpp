/*
 * Two displays are driven here: a coroutine that reveals a string step by step, and a component
 * that pushes its configured start time, speed and direction into clocks found among its children.
 * Typing begins at start and ends with the full string. The clocks are set up again on enable, so
 * a panel hidden and shown again counts from the initial time.
 */
#include "game/missions/presentation.h"

#include "platform/ui/graphics.h"

namespace game {

void TypeWriterEffect::start() { startRoutine(ShowText()); }

platform::Routine TypeWriterEffect::ShowText() {
    // Up to and including the whole text: the last letter is shown too, and the routine ends there.
    for (size_t n = 0; n <= fullText.size(); ++n) {
        // For "abc" n runs from 0 to 3, giving "", "a", "ab" and "abc".
        currentText = fullText.substr(0, n);
        if (auto* label = getComponent<platform::Text>()) label->text = currentText;
        // No wait follows the full text: "abc" takes three waits, 0.3 seconds at the default
        // delay, and an empty text takes none.
        if (n < fullText.size()) co_await platform::wait(delay);
    }
}

void TypeWriterEffect::describe(platform::TypeBuilder<TypeWriterEffect>& t) {
    t.field("delay", &TypeWriterEffect::delay)
        .field("fullText", &TypeWriterEffect::fullText)
        .field("currentText", &TypeWriterEffect::currentText);
}

void ClockTimer::onEnable() {
    digitalClock = getComponentInChildren<platform::DigitalClock>(true);
    analogicClock = getComponentInChildren<platform::AnalogClock>(true);
    if (digitalClock) {
        digitalClock->speed = clockSpeed;
        digitalClock->direction =
            reverse ? platform::ClockDirection::Backward : platform::ClockDirection::Forward;
        if (!pointFlicker) digitalClock->blink = false;
        // A digital clock may lack some of its parts, so each is tested before it is set.
        if (digitalClock->hasHours()) digitalClock->setHours(initialHoursValue);
        if (digitalClock->hasMinutes()) digitalClock->setMinutes(initialMinutesValue);
        if (digitalClock->hasSeconds()) digitalClock->setSeconds(initialSecondsValue);
    }
    if (analogicClock) {
        // The analog clock gets its direction through the sign: clockSpeed 2 with reverse becomes
        // -2.
        analogicClock->speed = reverse ? -clockSpeed : clockSpeed;
        analogicClock->setTime(initialHoursValue, initialMinutesValue, initialSecondsValue);
    }
}

void ClockTimer::update() {
    // A clockSpeed changed while the component runs reaches the digital clock on the next update.
    if (digitalClock) digitalClock->speed = clockSpeed;
}

void ClockTimer::describe(platform::TypeBuilder<ClockTimer>& t) {
    t.field("initialHoursValue", &ClockTimer::initialHoursValue)
        .field("initialMinutesValue", &ClockTimer::initialMinutesValue)
        .field("initialSecondsValue", &ClockTimer::initialSecondsValue)
        .field("clockSpeed", &ClockTimer::clockSpeed)
        .field("pointFlicker", &ClockTimer::pointFlicker)
        .field("reverse", &ClockTimer::reverse)
        .field("digitalClock", &ClockTimer::digitalClock)
        .field("analogicClock", &ClockTimer::analogicClock);
}

}  // namespace game
