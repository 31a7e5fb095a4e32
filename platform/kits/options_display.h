// The options display: steps through a list of named options, showing the chosen one's name and a preview
// spawned from its resource template; clean-up removes what it spawned and hides it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/ui/graphics.h"

namespace platform {

class OptionsDisplay final : public Component {
  public:
    std::vector<std::string> options;   // names, shown in `label`
    std::vector<std::string> previews;  // resource template per option ("" or missing: none)
    Ref<Text> label;
    Ref<SceneObject> anchor;  // previews are spawned under it (this object when empty)
    int selected = 0;
    bool wrap = true;   // Next past the last goes back to the first
    Binding onChanged;  // passes the new index

    static void describe(TypeBuilder<OptionsDisplay>& t);
    void start() override { show(); }
    void onDestroy() override { CleanUp(); }

    void Next();
    void Previous();
    void Select(int index);
    // Destroys the spawned preview and clears the label; the choice stays, and the next Select shows it.
    void CleanUp();
    SceneObject* preview() const { return preview_.get(); }

  private:
    void show();
    Ref<SceneObject> preview_;
};

}  // namespace platform
