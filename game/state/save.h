// The economy and progress store: the scene's view of the model's balances, ownership, missions, wardrobe and
// level, the balance labels and their feedback, and the rewarded-video payouts.
#pragma once

#include "game/model/fact_field.h"
#include "game/model/game_model.h"
#include "platform/core/reflection.h"
#include "platform/ui/graphics.h"

namespace game {

class Save : public platform::Component, public BalanceFeedback {
  public:
    static platform::Ref<Save> save;

    // Views of the model; a write here is a write of the model, persisted like any other.
    FactField money{Key::money};
    FactField gem{Key::gem};
    FactField ind0{Key::ind0}, ind1{Key::ind1}, ind2{Key::ind2}, ind3{Key::ind3}, ind4{Key::ind4},
        ind5{Key::ind5};
    FactField lvl{Key::lvl};
    platform::Ref<platform::Text> money_text;
    platform::Ref<platform::Text> gem_text;
    bool ind_panel = false;
    platform::Ref<platform::SceneObject> no_reward_panel;
    bool reset_all = false;
    FactField mis1{Key::mis1}, mis2{Key::mis2}, mis3{Key::mis3}, mis7{Key::mis7}, mis8{Key::mis8},
        mis10{Key::mis10}, mis11{Key::mis11}, mis13{Key::mis13}, mis14{Key::mis14}, mis15{Key::mis15};
    FactField top_off{Key::top_off}, shoes_off{Key::shoes_off};
    FactField hat_off{Key::hat_off}, eyes_off{Key::eyes_off}, glov_off{Key::glov_off},
        mask_off{Key::mask_off};
    FactField top_col{Key::top_col}, bottom_col{Key::bottom_col}, shoes_col{Key::shoes_col},
        hair_col{Key::hair_col};

    void awake() override;
    void onDestroy() override;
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

    void gained(bool money, bool gems) override;
    void lost(bool money, bool gems) override;

    static void describe(platform::TypeBuilder<Save>& b);

  private:
    void playSound();
    static void trigger(const platform::Ref<platform::Text>& label, const char* name);
    // Until the store loads, its fields hold what the scene file gives them; the wardrobe's part is the
    // starting look that absent keys keep, the rest is read over as the store always has.
    int factValue(Key k) const;
    void setFact(Key k, int v);
    Facts sceneValues_;
    bool loaded_ = false;
};

}  // namespace game
