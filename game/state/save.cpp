#include "game/state/save.h"

#include "game/services/ad.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/storage/preferences.h"

namespace game {

using platform::prefs;

platform::Ref<Save> Save::save;

namespace {

struct Key {
    const char* name;
    int Save::*field;
};

// Wardrobe keys fall back to the field's current value, so the level designer's starting look holds.
constexpr Key kWardrobe[] = {{"top_off", &Save::top_off},     {"shoes_off", &Save::shoes_off},
                             {"hat_off", &Save::hat_off},     {"eyes_off", &Save::eyes_off},
                             {"glov_off", &Save::glov_off},   {"mask_off", &Save::mask_off},
                             {"top_col", &Save::top_col},     {"bottom_col", &Save::bottom_col},
                             {"shoes_col", &Save::shoes_col}, {"hair_col", &Save::hair_col}};
constexpr Key kVehicles[] = {{"ind0", &Save::ind0}, {"ind1", &Save::ind1}, {"ind2", &Save::ind2},
                             {"ind3", &Save::ind3}, {"ind4", &Save::ind4}, {"ind5", &Save::ind5}};
constexpr Key kMissions[] = {{"mis1", &Save::mis1},   {"mis2", &Save::mis2},   {"mis3", &Save::mis3},
                             {"mis7", &Save::mis7},   {"mis8", &Save::mis8},   {"mis10", &Save::mis10},
                             {"mis11", &Save::mis11}, {"mis13", &Save::mis13}, {"mis14", &Save::mis14},
                             {"mis15", &Save::mis15}};

}  // namespace

void Save::describe(platform::TypeBuilder<Save>& b) {
    b.field("money", &Save::money);
    b.field("gem", &Save::gem);
    for (const Key& k : kVehicles) b.field(k.name, k.field);
    b.field("lvl", &Save::lvl);
    b.field("money_text", &Save::money_text);
    b.field("gem_text", &Save::gem_text);
    b.field("ind_panel", &Save::ind_panel);
    b.field("no_reward_panel", &Save::no_reward_panel);
    b.field("reset_all", &Save::reset_all);
    for (const Key& k : kMissions) b.field(k.name, k.field);
    for (const Key& k : kWardrobe) b.field(k.name, k.field);
    b.action("RewardSucces", &Save::RewardSucces);
    b.action("RewardSucces2", &Save::RewardSucces2);
    b.action("RewardUnsucces", &Save::RewardUnsucces);
    b.action("pan_off", &Save::pan_off);
    b.action("plus_money_gem", &Save::plus_money_gem);
    b.action("minus_money_gem", &Save::minus_money_gem);
    b.action("plus_gem", &Save::plus_gem);
    b.action("minus_money", &Save::minus_money);
    b.action("Ad_RewardVideo", &Save::Ad_RewardVideo);
    b.action("Ad_Interstitial", &Save::Ad_Interstitial);
    b.action("Ad_Video", &Save::Ad_Video);
    b.action("Ad_Video_Reward", &Save::Ad_Video_Reward);
    b.action("Ad_Only_Video", &Save::Ad_Only_Video);
    b.action("Ad_NoSkip_Video", &Save::Ad_NoSkip_Video);
    b.staticField("save", &Save::save);
}

void Save::awake() {
    save = this;
    auto& p = prefs();
    for (const Key& k : kWardrobe) this->*k.field = p.getInt(k.name, this->*k.field);
    for (const Key& k : kVehicles) this->*k.field = p.getInt(k.name, 0);
    for (const Key& k : kMissions) this->*k.field = p.getInt(k.name, 0);
    lvl = p.getInt("lvl", 0);
    money = p.getInt("money", 0);
    gem = p.getInt("gem", 0);
    if (no_reward_panel) no_reward_panel->setActive(false);
}

void Save::resetProgress() {
    money = 0;
    gem = 0;
    for (const Key& k : kVehicles) this->*k.field = 0;
    for (const Key& k : kMissions) this->*k.field = 0;
    for (const Key& k : kWardrobe) this->*k.field = 0;
    top_off = 1;
    shoes_off = 1;
    auto& p = prefs();
    for (const Key& k : kVehicles) p.setInt(k.name, this->*k.field);
    for (const Key& k : kMissions) p.setInt(k.name, this->*k.field);
    for (const Key& k : kWardrobe) p.setInt(k.name, this->*k.field);
    reset_all = false;
}

void Save::update() {
    if (reset_all) resetProgress();
    auto& p = prefs();
    p.setInt("lvl", lvl);
    if (money_text) money_text->SetText(object().engine().device().groupDigits(money));
    if (gem_text) gem_text->SetText(std::to_string(gem));
    p.setInt("money", money);
    p.setInt("gem", gem);
    // Unchanged keys cost nothing here: the store writes only what changed since its last flush.
    p.flush();
}

void Save::playSound() {
    if (auto* a = getComponent<platform::AudioSource>()) a->play();
}

void Save::trigger(const platform::Ref<platform::Text>& label, const char* name) {
    if (!label) return;
    if (auto* anim = label->object().getComponent<platform::Animator>()) anim->setTrigger(name);
}

void Save::RewardSucces() {
    money += 1000;
    playSound();
    trigger(money_text, "plus");
}

void Save::RewardSucces2() {
    money += 500;
    playSound();
    trigger(money_text, "plus");
}

void Save::RewardUnsucces() {
    if (no_reward_panel) no_reward_panel->setActive(true);
    invoke("pan_off", 1.0f);
}

void Save::pan_off() {
    if (no_reward_panel) no_reward_panel->setActive(false);
}

void Save::plus_money_gem() {
    playSound();
    trigger(money_text, "plus");
    trigger(gem_text, "plus");
}

void Save::minus_money_gem() {
    trigger(money_text, "minus");
    trigger(gem_text, "minus");
}

void Save::plus_gem() {
    playSound();
    trigger(gem_text, "plus");
}

void Save::minus_money() { trigger(money_text, "minus"); }

void Save::Ad_RewardVideo() {
    if (Ad::ad) Ad::ad->AdReward();
}
void Save::Ad_Interstitial() {
    if (Ad::ad) Ad::ad->AdInterstitial();
}
void Save::Ad_Video() {
    if (Ad::ad) Ad::ad->AdVideo();
}
void Save::Ad_Video_Reward() {
    if (Ad::ad) Ad::ad->AdVideo_Reward();
}
void Save::Ad_Only_Video() {
    if (Ad::ad) Ad::ad->Ad_OnlyVideo();
}
void Save::Ad_NoSkip_Video() {
    if (Ad::ad) Ad::ad->Ad_NoSkip_Video();
}

}  // namespace game
