// The seven-page menu slider: the arrow buttons glide a strip of pages 600 units apart to the next page in a
// third of a second, and the arrows at either end stop being pressable.
#pragma once

#include "platform/core/reflection.h"
#include "platform/ui/controls.h"

namespace game {

class ForSlide : public platform::Component {
  public:
    // The strip: a UI rect moves by its anchored position, any other object by its local position.
    platform::Ref<platform::SceneObject> obj;
    platform::Ref<platform::Button> but_R, but_L;
    float i = 0;  // page position 0..6; the scene's value is the starting page
    float max = 0, min = 0;
    float Pos_Min = 0, Pos_Max = 0;
    bool bo = false, ob = false;

    void start() override;
    void onEnable() override;
    void update() override;

    // A press while a move runs, or one that would leave the pages, is ignored.
    void Go_right();
    void Go_left();

    static void describe(platform::TypeBuilder<ForSlide>& b);

  private:
    float stripX() const;
    void placeStrip(float x);
};

}  // namespace game
