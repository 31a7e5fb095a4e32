// The mission panels' small displays: a text typed out letter by letter, and the set-up of a clock display
// among the children.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/kits/clocks.h"

namespace game {

class TypeWriterEffect : public platform::Component {
  public:
    float delay = 0.1f;
    std::string fullText;
    std::string currentText;

    void start() override;
    static void describe(platform::TypeBuilder<TypeWriterEffect>& t);

  private:
    platform::Routine ShowText();
};

class ClockTimer : public platform::Component {
  public:
    int initialHoursValue = 0;
    int initialMinutesValue = 0;
    int initialSecondsValue = 0;
    float clockSpeed = 1;
    bool pointFlicker = true;
    bool reverse = false;
    platform::Ref<platform::DigitalClock> digitalClock;
    platform::Ref<platform::AnalogClock> analogicClock;

    void onEnable() override;
    void update() override;
    static void describe(platform::TypeBuilder<ClockTimer>& t);
};

}  // namespace game
