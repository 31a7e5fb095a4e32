/*
 * Implements the behaviour of the pressable and editable UI controls. Selectable counts the
 * pointers holding it and turns the last release over it into a click. Button and Toggle call
 * their bound events first, then the listeners added in code. InputField counts its caret and
 * limit in characters and uses the two UTF-8 helpers to find the matching bytes. Toggle and
 * InputField update their state before telling anyone, so a listener reads the new value.
 */
#include "platform/ui/controls.h"

#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace platform {

// Counts the bytes that start a character and passes over continuation bytes (10xxxxxx), so the
// two bytes C3 A9 count as one.
int utf8Length(std::string_view s) {
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Gives the byte index at which character number `characters` starts, never inside a character. In
// the bytes 61 C3 A9 62, character 2 starts at byte 3. Past the end it gives the size; zero or
// less gives 0.
size_t utf8Offset(std::string_view s, int characters) {
    size_t i = 0;
    for (int n = 0; i < s.size() && n < characters; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// --- Selectable

bool Selectable::pointerDown(const PointerEvent&) {
    if (!interactable) return false;
    // Only the first pointer starts the press. With two fingers the count goes 1, 2, 1, 0, with
    // pressStarted at the first step and pressEnded at the last.
    if (presses_++ == 0) pressStarted();
    return true;
}

void Selectable::pointerUp(const PointerEvent&, bool over) {
    // A release whose press was not counted, for instance because the control was not interactable
    // then, is ignored and cannot take the count below zero.
    if (presses_ == 0 || --presses_ > 0) return;
    pressEnded();
    // Tested again at release, since the control may have been disabled during the press or by
    // pressEnded.
    if (over && interactable && isActiveAndEnabled()) clicked();
}

Color Selectable::tint() const {
    // Being disabled takes precedence, even while a pointer still holds the control.
    if (!interactable) return disabledColor;
    return pressed() ? pressedColor : normalColor;
}

// --- Button

void Button::Click() {
    // Does not look at interactable; that check belongs to the pointer path, so a direct call goes
    // through.
    onClick.invoke();
    auto listeners = clickListeners;  // a listener may add or remove listeners
    for (auto& l : listeners) l();
}

void Button::describe(TypeBuilder<Button>& t) {
    describeSelectable(t);
    t.field("onClick", &Button::onClick)
        .field("onPress", &Button::onPress)
        .field("onRelease", &Button::onRelease);
    t.action("Click", &Button::Click);
}

// --- Toggle

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn = on;
    showState();
}

void Toggle::SetIsOn(bool on) {
    // Setting the current value again tells no one, which also ends the loop when a listener sets
    // the same value back.
    if (on == isOn) return;
    setIsOnWithoutNotify(on);
    const Json state = on;
    onValueChanged.invoke(&state);
    // Runs over a copy, so listeners added or removed by a listener take effect from the next
    // change.
    auto listeners = valueListeners;
    for (auto& l : listeners) l(on);
}

void Toggle::showState() {
    if (SceneObject* g = graphic.get()) g->setActive(isOn);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
    describeSelectable(t);
    t.field("isOn", &Toggle::isOn)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("graphic", &Toggle::graphic);
    t.action("SetIsOn", &Toggle::SetIsOn);
}

// --- InputField

void InputField::setCaretPosition(int c) { caret_ = std::clamp(c, 0, utf8Length(text)); }

void InputField::SetText(std::string s) {
    // Cut at a character boundary and before the comparison: with a limit of 3 and "abc" in the
    // field, setting "abcd" is no change. A limit of 0 or less means none.
    if (characterLimit > 0 && utf8Length(s) > characterLimit) s.resize(utf8Offset(s, characterLimit));
    if (s == text) return;
    text = std::move(s);
    // The new text may be shorter than the old caret position.
    setCaretPosition(caret_);
    changed();
}

void InputField::ActivateInputField() {
    if (focused_ || !interactable || !isActiveAndEnabled()) return;
    object().engine().requireSystem<UiSystem>().focus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before UiSystem is called, so a call that leads back here returns at the check above
    // and onEndEdit is not sent twice.
    focused_ = false;
    // Gives up the focus only if this field still holds it, so another field that has taken it
    // keeps it.
    if (UiSystem* ui = object().engine().system<UiSystem>(); ui && ui->focused() == this) ui->focus(nullptr);
    const Json final = text;
    onEndEdit.invoke(&final);
}

// Applies one round of input in a fixed order: typed characters, deletions, caret keys, then the
// notifications.
void InputField::processTyping(const Input& in) {
    bool dirty = false;
    int length = utf8Length(text);
    caret_ = std::clamp(caret_, 0, length);
    const std::string& typed = in.inputString();
    for (size_t i = 0; i < typed.size();) {
        size_t next = utf8Offset(std::string_view(typed).substr(i), 1) + i;
        const unsigned char lead = static_cast<unsigned char>(typed[i]);
        // Control characters are dropped, as the editing keys are handled separately below. The
        // first byte decides for the whole character. At the limit, further characters are skipped
        // but still stepped over.
        if (lead >= 0x20 && lead != 0x7F && (characterLimit <= 0 || length < characterLimit)) {
            text.insert(utf8Offset(text, caret_), typed, i, next - i);
            ++caret_;
            ++length;
            dirty = true;
        }
        i = next;
    }
    if (in.getKeyDown("backspace") && caret_ > 0) {
        // Removes a whole character: in "aé" with the caret at 2, bytes 1 to 3 go.
        size_t from = utf8Offset(text, caret_ - 1);
        text.erase(from, utf8Offset(text, caret_) - from);
        --caret_;
        dirty = true;
    }
    if (in.getKeyDown("delete") && caret_ < length) {
        size_t from = utf8Offset(text, caret_);
        text.erase(from, utf8Offset(text, caret_ + 1) - from);
        dirty = true;
    }
    if (in.getKeyDown("left")) caret_ = std::max(0, caret_ - 1);
    if (in.getKeyDown("right")) caret_ = std::min(utf8Length(text), caret_ + 1);
    if (in.getKeyDown("home")) caret_ = 0;
    if (in.getKeyDown("end")) caret_ = utf8Length(text);
    // One notification covers all edits of this call, and it comes before DeactivateInputField so
    // that onEndEdit follows the last onValueChanged.
    if (dirty) changed();
    if (in.getKeyDown("return") || in.getKeyDown("enter") || in.getKeyDown("escape")) DeactivateInputField();
}

void InputField::showText() {
    if (Text* t = textComponent.get()) t->text = text;
    if (SceneObject* p = placeholder.get()) p->setActive(text.empty());
}

void InputField::changed() {
    showText();
    const Json now = text;
    onValueChanged.invoke(&now);
}

void InputField::describe(TypeBuilder<InputField>& t) {
    describeSelectable(t);
    // Written by files and scripts without telling onValueChanged: the bindings may not be resolved yet.
    t.property<std::string>(
        "text", [](const InputField& f) { return f.text; },
        [](InputField& f, std::string s) {
            if (f.characterLimit > 0 && utf8Length(s) > f.characterLimit)
                s.resize(utf8Offset(s, f.characterLimit));
            f.text = std::move(s);
            f.setCaretPosition(f.caret_);
            if (Text* label = f.textComponent.get()) label->text = f.text;
        });
    t.field("characterLimit", &InputField::characterLimit).field("textComponent", &InputField::textComponent);
    t.field("placeholder", &InputField::placeholder);
    t.field("onValueChanged", &InputField::onValueChanged).field("onEndEdit", &InputField::onEndEdit);
    // Unlike the text property above, this goes through changed() and so tells onValueChanged.
    t.action("SetText", &InputField::SetText);
    t.action("ActivateInputField", &InputField::ActivateInputField);
    t.action("DeactivateInputField", &InputField::DeactivateInputField);
}

}  // namespace platform
