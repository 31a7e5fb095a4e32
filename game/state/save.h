// The economy and progress store: every balance, ownership, mission and wardrobe field, loaded from the
// preference store when a scene creates it and written back (money, gems, level) every frame.
#pragma once

#include "platform/core/reflection.h"
#include "platform/ui/graphics.h"

namespace game {

class Save : public platform::Component {
  public:
    static platform::Ref<Save> save;

    int money = 0;
    int gem = 0;
    int ind0 = 0, ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0, ind5 = 0;
    int lvl = 0;
    platform::Ref<platform::Text> money_text;
    platform::Ref<platform::Text> gem_text;
    bool ind_panel = false;
    platform::Ref<platform::SceneObject> no_reward_panel;
    bool reset_all = false;
    int mis1 = 0, mis2 = 0, mis3 = 0, mis7 = 0, mis8 = 0, mis10 = 0, mis11 = 0, mis13 = 0, mis14 = 0,
        mis15 = 0;
    int top_off = 1, shoes_off = 1;
    int hat_off = 0, eyes_off = 0, glov_off = 0, mask_off = 0;
    int top_col = 0, bottom_col = 0, shoes_col = 0, hair_col = 0;

    void awake() override;
    void update() override;

    void RewardSucces();
    void RewardSucces2();
    void RewardUnsucces();
    void pan_off();
    void plus_money_gem();
    void minus_money_gem();
    void plus_gem();
    void minus_money();

    // Buttons of any scene reach the advertising facade through these.
    void Ad_RewardVideo();
    void Ad_Interstitial();
    void Ad_Video();
    void Ad_Video_Reward();
    void Ad_Only_Video();
    void Ad_NoSkip_Video();

    static void describe(platform::TypeBuilder<Save>& b);

  private:
    void playSound();
    static void trigger(const platform::Ref<platform::Text>& label, const char* name);
    void resetProgress();
};

}  // namespace game
