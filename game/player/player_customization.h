// The character's garments: on start the stored wardrobe is put on the garment parts, and the wardrobe's
// buttons put garments on or off and choose colours, each choice stored at once.
#pragma once

#include <vector>

#include "game/model/facts.h"
#include "platform/core/reflection.h"

namespace game {

class Player_customization : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> top, bottom, shoes, hair, hat, gloves, eyes, mask;
    std::vector<platform::Color> top_colors, bottom_colors, shoes_colors, hair_colors;

    void start() override;

    void Off_Top();
    void Off_Shoes();
    void Off_Hat();
    void Off_Eyes();
    void Off_Gloves();
    void Off_Mask();
    void Color_Top(int i);
    void Color_Bottom(int i);
    void Color_Shoes(int i);
    void Color_Hair(int i);

    static void describe(platform::TypeBuilder<Player_customization>& b);

  private:
    // Puts the stored look on the parts; reads the store and never writes it.
    void applyStored();
    void toggle(Key key);
    void chooseColor(Key key, const platform::Ref<platform::SceneObject>& part,
                     const std::vector<platform::Color>& colors, int i);
    void wear(Key key, bool worn);
};

}  // namespace game
