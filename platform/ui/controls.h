// The controls a pointer presses: buttons with press, release and click bindings, toggles and input fields.
// A press belongs to the control it began on; a click is a release over that same control, as with a finger.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_types.h"

namespace platform {

class Input;

// Anything that takes a pointer press. The UI system finds it on the hit object or above it, delivers the
// press, then the moves and the end of that pointer, even if the pointer leaves it.
class PointerReceiver : public Component {
  public:
    virtual bool isInteractable() const { return true; }
    // True takes the pointer: its moves and its end come here.
    virtual bool pointerDown(const PointerEvent& e) = 0;
    virtual void pointerMove(const PointerEvent&) {}
    // `over`: the pointer was let go over this same control (not cancelled, not moved off it).
    virtual void pointerUp(const PointerEvent&, bool /*over*/) {}
    // Once a frame, before this frame's pointer events, while it holds a pointer.
    virtual void beforePointers() {}
    // The look of its graphics in its current state.
    virtual Color tint() const { return Color::white(); }
};

// Shared by buttons, toggles and input fields: interactable, the state colours, the press count.
class Selectable : public PointerReceiver {
  public:
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};

    bool pressed() const { return presses_ > 0; }
    bool isInteractable() const override { return interactable; }
    bool pointerDown(const PointerEvent& e) override;
    void pointerUp(const PointerEvent& e, bool over) override;
    Color tint() const override;

  protected:
    template <class T>
    static void describeSelectable(TypeBuilder<T>& t) {
        t.field("interactable", static_cast<bool T::*>(&T::interactable));
        t.field("normalColor", static_cast<Color T::*>(&T::normalColor));
        t.field("pressedColor", static_cast<Color T::*>(&T::pressedColor));
        t.field("disabledColor", static_cast<Color T::*>(&T::disabledColor));
    }
    virtual void pressStarted() {}
    // Every press ends here, interactable or not by then, so a held pedal is always let go.
    virtual void pressEnded() {}
    virtual void clicked() {}

  private:
    int presses_ = 0;  // pointers holding it; press and release fire on the first and the last
};

class Button final : public Selectable {
  public:
    Binding onClick;
    Binding onPress;
    Binding onRelease;
    std::vector<std::function<void()>> clickListeners;  // for engine and game code that is not a binding

    // The click a finger would make, without the press and release.
    void Click();
    static void describe(TypeBuilder<Button>& t);

  protected:
    void pressStarted() override { onPress.invoke(); }
    void pressEnded() override { onRelease.invoke(); }
    void clicked() override { Click(); }
};

// A switch flipped by a click; shows `graphic` (the check mark) while on and passes its new state to
// onValueChanged.
class Toggle final : public Selectable {
  public:
    bool isOn = false;
    Binding onValueChanged;
    Ref<SceneObject> graphic;
    std::vector<std::function<void(bool)>> valueListeners;

    void SetIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void awake() override { showState(); }
    static void describe(TypeBuilder<Toggle>& t);

  protected:
    void clicked() override { SetIsOn(!isOn); }

  private:
    void showState();
};

// One line of text typed while focused (a click focuses it; return, escape or a press elsewhere ends the
// edit). It writes its text into `textComponent` and shows `placeholder` while empty.
class InputField final : public Selectable {
  public:
    std::string text;
    int characterLimit = 0;  // characters, not bytes; 0 is no limit
    Ref<Text> textComponent;
    Ref<SceneObject> placeholder;
    Binding onValueChanged;  // passes the new text
    Binding onEndEdit;       // passes the final text

    bool focused() const { return focused_; }
    int caretPosition() const { return caret_; }  // characters before the caret
    void setCaretPosition(int c);
    // Sets the text (cut to the limit) and tells onValueChanged when it changed.
    void SetText(std::string s);
    void ActivateInputField();
    void DeactivateInputField();
    // Applies the frame's typing; the UI system calls it while focused.
    void processTyping(const Input& input);

    void awake() override { showText(); }
    void onDisable() override { DeactivateInputField(); }
    static void describe(TypeBuilder<InputField>& t);

  protected:
    void clicked() override { ActivateInputField(); }

  private:
    friend class UiSystem;
    void showText();
    void changed();
    bool focused_ = false;
    int caret_ = 0;
};

// UTF-8 helpers for carets and limits.
int utf8Length(std::string_view s);
size_t utf8Offset(std::string_view s, int characters);

}  // namespace platform
