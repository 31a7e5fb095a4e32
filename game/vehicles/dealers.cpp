/*
 * Runs a purchase spot: the buy button shows while the player is inside the trigger, and a
 * successful purchase records the vehicle in the model and removes the spot. Ownership is checked
 * at start and again on buying, because the slot can be filled while the spot stands. The
 * advertisement is requested before the purchase is recorded, and its outcome is not waited for.
 */
#include "game/vehicles/dealers.h"

#include "game/model/game_model.h"
#include "game/services/ad.h"
#include "game/vehicles/phone_menu.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/services/services.h"
#include "platform/ui/controls.h"

namespace game {

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// The player's collider may sit on a child of its body.
bool isPlayer(const platform::Collider& c) {
    if (c.object().compareTag("Player")) return true;
    const platform::Rigidbody* body = c.attachedRigidbody();
    return body && body->object().compareTag("Player");
}

}  // namespace

// The dealer that asks for its video directly has no button to unlock, so the flag rules it out.
void Dealer::unlock() {
    if (!directVideo_ && but) but->interactable = true;
}

void Dealer::start() {
    show(BuyButton, false);
    show(panel, false);
    // Ownership lives in the model, so the button is unlocked again here on each start before the
    // spot goes.
    if (model().owns(slot_)) {
        unlock();
        object().engine().destroy(object());
    }
}

void Dealer::onTriggerEnter(platform::Collider& other) {
    if (isPlayer(other)) show(BuyButton, true);
}

void Dealer::onTriggerExit(platform::Collider& other) {
    if (isPlayer(other)) show(BuyButton, false);
}

platform::Routine Dealer::pan() {
    co_await platform::wait(kNoticeTime);
    show(panel, false);
}

void Dealer::Buy() {
    // Owned already (the phone, or the other dealer of the slot): nothing to charge, the spot just goes.
    if (model().owns(slot_)) {
        show(BuyButton, false);
        unlock();
        object().engine().destroy(object());
        return;
    }
    // Having exactly the price is enough: with a price of 40000, 40000 buys and 39999 brings up
    // the notice.
    if (model().facts().wallet.money < price_) {
        show(panel, true);
        startRoutine(pan());
        return;
    }
    if (directVideo_) {
        platform::VideoAds& video = platform::services().video();
        if (video.isReady()) video.show();
    } else if (Ad::ad) {
        Ad::ad->Ad_OnlyVideo();
    }
    // From here the slot counts as owned, so the other dealer that shares it takes the early way
    // out above.
    model().buyVehicle(slot_, price_);
    show(BuyButton, false);
    playOn(Audio);
    unlock();
    object().engine().destroy(object());
}

template <class T>
void Dealer::describeDealer(platform::TypeBuilder<T>& b, bool withButton) {
    // The members belong to Dealer, so their pointers are cast to the concrete dealer T that the
    // builder describes.
    b.field("BuyButton", static_cast<platform::Ref<platform::SceneObject> T::*>(&Dealer::BuyButton))
        .field("panel", static_cast<platform::Ref<platform::SceneObject> T::*>(&Dealer::panel))
        .field("Audio", static_cast<platform::Ref<platform::SceneObject> T::*>(&Dealer::Audio));
    if (withButton) b.field("but", static_cast<platform::Ref<platform::Button> T::*>(&Dealer::but));
    b.action("Buy", static_cast<void (T::*)()>(&Dealer::Buy));
}

void buyMoto::describe(platform::TypeBuilder<buyMoto>& b) { describeDealer(b, true); }
void buyVehicle1::describe(platform::TypeBuilder<buyVehicle1>& b) { describeDealer(b, true); }
void buyVehicle2::describe(platform::TypeBuilder<buyVehicle2>& b) { describeDealer(b, true); }
void buyHeli::describe(platform::TypeBuilder<buyHeli>& b) { describeDealer(b, true); }
void buyship::describe(platform::TypeBuilder<buyship>& b) { describeDealer(b, false); }

}  // namespace game
