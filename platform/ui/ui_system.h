// The UI event system: hit testing across canvases, pointer routing from the mouse, touches and scripts
// alike, the focused input field, and the draw list a renderer turns into pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

namespace platform {

class Input;

class UiSystem final : public EngineSystem {
  public:
    // Touch ids the script fingers use, far above any device's.
    static constexpr int kFirstScriptFinger = 1'000'000;

    explicit UiSystem(Engine& engine);

    // Canvases register while enabled, so finding them costs nothing per frame.
    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    // Root canvases in drawing order (sortOrder, then creation), bottom first.
    std::vector<Canvas*> rootCanvases() const;
    // The topmost object under a screen point whose graphic takes raycasts (or a control with no graphic),
    // null over empty screen. Hidden, disabled and clipped-away elements are skipped.
    SceneObject* hitTest(Vec2 screen) const;
    // True where a touch would land on the UI rather than pass through to the world (camera drags ask this).
    bool overUi(Vec2 screen) const;
    // The control a press at this point would reach.
    PointerReceiver* receiverAt(Vec2 screen) const;
    // The control on `o` or above it (within its canvas) that takes its presses.
    static PointerReceiver* receiverOf(const SceneObject& o, bool includeDisabled = false);

    // --- scripts: exactly what a finger does, pressing at the centre of the object's rectangle. Each throws
    // UiError naming the object and the reason when a finger could not press it now (inactive, disabled,
    // non-interactable, off screen, covered by another element: which one).
    void tap(SceneObject& o);      // touch down now, up the frame after
    void press(SceneObject& o);    // touch down and hold ...
    void release(SceneObject& o);  // ... and let go over it; fails only when no script press holds it
    void drag(SceneObject& o, Vec2 delta);  // touch down at its centre, then move by `delta` pixels, then up
    // Empty when a finger could press `o` now, else why not.
    std::string whyNotPressable(const SceneObject& o) const;

    // --- the focused input field (typing goes there)
    InputField* focused() const { return focused_.get(); }
    void focus(InputField* field);

    // Everything to draw this frame, back to front: the canvases, then the immediate overlay of onGui.
    std::vector<UiDrawItem> buildDrawList() const;
    // The overlay that platform::gui fills during onGui; cleared just before the next onGui pass.
    std::vector<UiDrawItem>& overlay() { return overlay_; }
    const std::vector<UiDrawItem>& overlay() const { return overlay_; }

    void sampleInput() override;
    void render() override { overlay_.clear(); }

  private:
    struct Held {
        int pointer;
        Ref<PointerReceiver> receiver;
        Vec2 pressPosition, lastPosition;
    };
    void begin(int pointer, Vec2 position);
    void move(int pointer, Vec2 position);
    void end(int pointer, Vec2 position, bool cancelled);
    PointerEvent event(const Held& h, PointerPhase phase, Vec2 position) const;

    Engine& engine_;
    Input& input_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Held> held_;
    Ref<InputField> focused_;
    std::vector<std::pair<Ref<SceneObject>, int>> scriptPresses_;
    struct ScriptDrag {
        int finger;
        Vec2 to;
        bool moved;
    };
    std::vector<ScriptDrag> scriptDrags_;
    int nextScriptFinger_ = kFirstScriptFinger;
    std::vector<UiDrawItem> overlay_;
    mutable size_t lastDrawCount_ = 0;
};

// The UI system of the current engine (created on first use).
UiSystem& ui();

}  // namespace platform
