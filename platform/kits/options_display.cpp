/*
 * Keeps a label and a single spawned preview in step with a choice from a list of names. Next and
 * Previous only work out an index; Select checks it, stores it and redraws through show, which
 * clears the old preview first. Listeners are told last, after the redraw.
 */
#include "platform/kits/options_display.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace platform {

void OptionsDisplay::describe(TypeBuilder<OptionsDisplay>& t) {
    t.field("options", &OptionsDisplay::options)
        .field("previews", &OptionsDisplay::previews)
        .field("label", &OptionsDisplay::label)
        .field("anchor", &OptionsDisplay::anchor)
        .field("selected", &OptionsDisplay::selected)
        .field("wrap", &OptionsDisplay::wrap)
        .field("onChanged", &OptionsDisplay::onChanged);
    t.action("Next", &OptionsDisplay::Next)
        .action("Previous", &OptionsDisplay::Previous)
        .action("Select", &OptionsDisplay::Select)
        .action("CleanUp", &OptionsDisplay::CleanUp);
}

void OptionsDisplay::Next() {
    int n = static_cast<int>(options.size());
    if (n == 0) return;
    // With three options and index 2, Next picks 0 when wrapping; otherwise it picks 2 again,
    // which redraws but notifies nobody.
    Select(selected + 1 < n ? selected + 1 : wrap ? 0 : n - 1);
}

void OptionsDisplay::Previous() {
    int n = static_cast<int>(options.size());
    if (n == 0) return;
    Select(selected > 0 ? selected - 1 : wrap ? n - 1 : 0);
}

void OptionsDisplay::Select(int index) {
    if (index < 0 || index >= static_cast<int>(options.size())) return;
    // Compared before selected is overwritten. Choosing the current index again still redraws,
    // which brings back what CleanUp removed.
    bool changed = index != selected;
    selected = index;
    show();
    if (changed) {
        Json arg(index);
        onChanged.invoke(&arg);
    }
}

void OptionsDisplay::CleanUp() {
    if (SceneObject* p = preview_.get()) engine().destroy(*p);
    preview_.reset();
    if (Text* t = label.get()) t->text.clear();
}

void OptionsDisplay::show() {
    CleanUp();
    if (selected < 0 || selected >= static_cast<int>(options.size())) return;
    if (Text* t = label.get()) t->text = options[static_cast<size_t>(selected)];
    const std::string path = static_cast<size_t>(selected) < previews.size() ? previews[selected] : "";
    if (path.empty()) return;
    Transform& parent = anchor ? anchor->transform() : transform();
    // A template that fails to spawn costs only a warning; the choice and label text stay.
    try {
        preview_ = &instantiate(path, Vec3(0), kIdentity, &parent);
    } catch (const std::exception& e) {
        engine().log().write(LogLevel::Warning, "OptionsDisplay on " + object().path() + ": " + e.what());
    }
}

}  // namespace platform
