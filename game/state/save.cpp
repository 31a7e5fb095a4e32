/*
 * Presents the model's balances and flags as a component: it refreshes the money and gem labels,
 * plays gain and loss feedback, pays ad rewards and forwards ad requests to the Ad facade. Until
 * awake, property values collect in sceneValues_; awake loads the model, and from then on the same
 * properties go straight to it. The model points back to this object for feedback, a link made in
 * awake and given up in onDestroy.
 */
#include "game/state/save.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace game {

platform::Ref<Save> Save::save;

namespace {

// The facts the store shows, in its declaration order around the other fields.
constexpr Key kBalancesToLevel[] = {Key::money, Key::gem,  Key::ind0, Key::ind1, Key::ind2,
                                    Key::ind3,  Key::ind4, Key::ind5, Key::lvl};

}  // namespace

void Save::describe(platform::TypeBuilder<Save>& b) {
    auto factProperty = [](platform::TypeBuilder<Save>& b, Key k) {
        b.property<int>(
            keyInfo(k).name, [k](const Save& s) { return s.factValue(k); },
            [k](Save& s, int v) { s.setFact(k, v); });
    };
    for (Key k : kBalancesToLevel) factProperty(b, k);
    b.field("money_text", &Save::money_text);
    b.field("gem_text", &Save::gem_text);
    b.field("ind_panel", &Save::ind_panel);
    b.field("no_reward_panel", &Save::no_reward_panel);
    b.field("reset_all", &Save::reset_all);
    // Walks the enumerators from mis1 to hair_col by number, so a key added between them becomes a
    // property too, and the two ends must keep their order.
    for (int k = static_cast<int>(Key::mis1); k <= static_cast<int>(Key::hair_col); ++k)
        factProperty(b, static_cast<Key>(k));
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

// The const_cast is there because number is given a mutable Facts; this path only reads the value.
int Save::factValue(Key k) const {
    return loaded_ ? model().get(k) : keyInfo(k).number(const_cast<Facts&>(sceneValues_));
}

void Save::setFact(Key k, int v) {
    if (loaded_)
        model().set(k, v);
    else
        keyInfo(k).number(sceneValues_) = v;
}

void Save::awake() {
    save = this;
    // The wardrobe set in the scene is handed to the reload. loaded_ turns true only afterwards,
    // because from then on setFact writes to the model and sceneValues_ is no longer consulted.
    model().reload(&sceneValues_.wardrobe);
    model().setFeedback(this);
    loaded_ = true;
    if (no_reward_panel) no_reward_panel->setActive(false);
}

void Save::onDestroy() {
    // A newer store may have registered itself by now; clearing without this test would cut off
    // its feedback.
    if (model().feedback() == this) model().setFeedback(nullptr);
}

void Save::update() {
    // Works as a one-shot switch: it is cleared here so the reset does not repeat on the next
    // update, and it runs before the labels are written so they show the new values.
    if (reset_all) {
        model().resetProgress();
        reset_all = false;
    }
    if (money_text) money_text->SetText(object().engine().device().groupDigits(money));
    if (gem_text) gem_text->SetText(std::to_string(gem.value()));
    // The model flushes what changed at the end of the frame.
}

void Save::playSound() {
    if (auto* a = getComponent<platform::AudioSource>()) a->play();
}

// An unset label, or one without an Animator, is passed over.
void Save::trigger(const platform::Ref<platform::Text>& label, const char* name) {
    if (!label) return;
    if (auto* anim = label->object().getComponent<platform::Animator>()) anim->setTrigger(name);
}

// Feedback only; the balance has to be changed separately. The flags choose the money and gem
// labels, and the sound plays whichever are set, whereas lost is silent.
void Save::gained(bool m, bool g) {
    playSound();
    if (m) trigger(money_text, "plus");
    if (g) trigger(gem_text, "plus");
}

void Save::lost(bool m, bool g) {
    if (m) trigger(money_text, "minus");
    if (g) trigger(gem_text, "minus");
}

void Save::RewardSucces() {
    // earn changes the balance, and the gained call after it adds the sound and the money
    // animation.
    model().earn(1000, 0);
    gained(true, false);
}

void Save::RewardSucces2() {
    model().earn(500, 0);
    gained(true, false);
}

void Save::RewardUnsucces() {
    if (no_reward_panel) no_reward_panel->setActive(true);
    // The panel closes by itself through pan_off after a delay of 1.
    invoke("pan_off", 1.0f);
}

void Save::pan_off() {
    if (no_reward_panel) no_reward_panel->setActive(false);
}

// These four play feedback only; calling them moves no balance.
void Save::plus_money_gem() { gained(true, true); }
void Save::minus_money_gem() { lost(true, true); }
void Save::plus_gem() { gained(false, true); }
void Save::minus_money() { lost(true, false); }

// The facade lives in the services above this store; the buttons reach it by its registered name, as a
// binding would.
namespace {
// The strings are matched at run time, not by the compiler: "Ad" is the registered type name, "ad"
// its static field, and action has to be a name listed in Ad::describe.
void toFacade(const char* action) { platform::invokeOnStatic("Ad", "ad", action); }
}  // namespace

void Save::Ad_RewardVideo() { toFacade("AdReward"); }
void Save::Ad_Interstitial() { toFacade("AdInterstitial"); }
void Save::Ad_Video() { toFacade("AdVideo"); }
void Save::Ad_Video_Reward() { toFacade("AdVideo_Reward"); }
void Save::Ad_Only_Video() { toFacade("Ad_OnlyVideo"); }
void Save::Ad_NoSkip_Video() { toFacade("Ad_NoSkip_Video"); }

}  // namespace game
