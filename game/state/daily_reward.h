// The daily reward: once per calendar day the player turns one of nine cards and wins the gems it shows.
#pragma once

#include <array>
#include <vector>

#include "game/model/fact_field.h"
#include "platform/animation/animator.h"
#include "platform/core/reflection.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace game {

class DailyReward : public platform::Component {
  public:
    platform::Ref<platform::Animator> rewbutton;
    platform::Ref<platform::SceneObject> PanelGame;
    platform::Ref<platform::Button> rewardbut;
    std::array<platform::Ref<platform::Text>, 9> text;
    std::vector<int> mas{5, 10, 20, 30, 50, 100};
    platform::Ref<platform::SceneObject> rotobject;
    bool ind = false;
    bool begin = false;
    // The date of the last claim, a view of the model.
    FactField day{Key::day}, month{Key::month}, year{Key::year};

    void awake() override;
    void onEnable() override;
    void update() override;

    void Panelactiv();
    void GetObject(platform::SceneObject* card);
    void gemadd();
    void Animstart();
    void Panelsetactiv();
    void fixdate();

    // The date test as the game has always made it: each of year, month and day compared on its own.
    static bool claimedOn(int day, int month, int year, const platform::LocalDateTime& today);
    static void describe(platform::TypeBuilder<DailyReward>& b);

  private:
    void useUp();
    platform::Transform* cardParent() const;
};

}  // namespace game
