// Controls that turn drags into values: the on-screen joystick and touch pad write named virtual axes, the
// drag area hands every drag to the components of its object.
#pragma once

#include <string>

#include "platform/ui/controls.h"

namespace platform {

enum class AxesToUse { Both, OnlyHorizontal, OnlyVertical };

// The knob: dragged within movementRange (canvas units) of where it rests, it writes its offset over the
// range
// (-1..1) to two virtual axes and springs back, axes 0, when let go or disabled.
class Joystick final : public PointerReceiver {
  public:
    float movementRange = 100;
    AxesToUse axesToUse = AxesToUse::Both;
    std::string horizontalAxis = "HorizontalJoystick";
    std::string verticalAxis = "VerticalJoystick";

    bool held() const { return held_; }
    bool pointerDown(const PointerEvent& e) override;
    void pointerMove(const PointerEvent& e) override;
    void pointerUp(const PointerEvent& e, bool over) override;
    void onEnable() override;
    void onDisable() override { reset(); }
    static void describe(TypeBuilder<Joystick>& t);

  private:
    void follow(Vec2 position);
    void write(Vec2 value);
    void reset();
    bool held_ = false;
    int pointer_ = 0;
    Vec2 rest_{0};        // anchored position at rest
    Vec2 restCenter_{0};  // screen centre at rest
};

// An area that turns finger motion into two virtual axes: each frame's motion in canvas units times
// sensitivity, 0 in frames without motion and after release.
class TouchPad final : public PointerReceiver {
  public:
    float sensitivity = 0.1f;
    AxesToUse axesToUse = AxesToUse::Both;
    std::string horizontalAxis = "Camera X";
    std::string verticalAxis = "Camera Y";

    bool held() const { return held_; }
    bool pointerDown(const PointerEvent& e) override;
    void pointerMove(const PointerEvent& e) override;
    void pointerUp(const PointerEvent& e, bool over) override;
    void beforePointers() override { write(Vec2{0}); }
    void onEnable() override { write(Vec2{0}); }
    void onDisable() override;
    static void describe(TypeBuilder<TouchPad>& t);

  private:
    void write(Vec2 value);
    bool held_ = false;
    int pointer_ = 0;
};

// Sends onDrag to every component of its object: once as the press begins, on every move, and as it ends
// (PointerEvent::phase tells which).
class DragArea final : public PointerReceiver {
  public:
    bool pointerDown(const PointerEvent& e) override;
    void pointerMove(const PointerEvent& e) override;
    void pointerUp(const PointerEvent& e, bool over) override;
    static void describe(TypeBuilder<DragArea>&) {}

  private:
    void send(const PointerEvent& e);
    bool held_ = false;
    int pointer_ = 0;
};

}  // namespace platform
