/*
 * Contact with a collider of the right tag, or a button press, becomes money or gems credited
 * through the shared game model. A flag guards each of these payments, so overlapping volumes and
 * repeated clicks don't pay twice. The flags differ in how they end: two pickups destroy
 * themselves, the gate clears its flag after a delay, and the button's is cleared on enable.
 */
#include "game/missions/pickups.h"

#include "game/model/game_model.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace game {

void money::onTriggerEnter(platform::Collider& other) {
    if (collected_ || !other.object().compareTag("Target")) return;
    collected_ = true;
    model().earn(kValue, 0);
    // For this last tenth of a second the object still exists and onTriggerStay can lift it, while
    // collected_ refuses a second payment.
    platform::destroy(object(), 0.1f);
}

void money::onTriggerStay(platform::Collider& other) {
    if (other.object().compareTag("Target"))
        transform().translate(platform::vec3::up * speed * platform::time().deltaTime);
}

void money::describe(platform::TypeBuilder<money>& t) {
    t.field("speed", &money::speed).field("Text", &money::Text);
}

void Gempos::start() {
    platform::Vec3 p = transform().position();
    // Height is left as placed in the scene; the draw covers x and z alone.
    p.x = platform::random().range(x1, x2);
    p.z = platform::random().range(z1, z2);
    transform().setPosition(p);
}

void Gempos::onTriggerEnter(platform::Collider& other) {
    if (collected_ || !other.object().compareTag("Target")) return;
    collected_ = true;
    model().reward(0, 1);
    platform::destroy(object());
}

void Gempos::describe(platform::TypeBuilder<Gempos>& t) {
    t.field("x1", &Gempos::x1).field("x2", &Gempos::x2).field("z1", &Gempos::z1).field("z2", &Gempos::z2);
}

void Gem_plus::onTriggerEnter(platform::Collider& other) {
    if (ind || !other.object().compareTag("Vehicle")) return;
    model().reward(0, gem_plus);
    ind = true;
    // The call goes by name, so this string must match the action in describe, or ind would stay
    // set.
    invoke("ind_off", kLockout);
}

void Gem_plus::describe(platform::TypeBuilder<Gem_plus>& t) {
    t.field("gem_plus", &Gem_plus::gem_plus).field("ind", &Gem_plus::ind);
    t.action("ind_off", &Gem_plus::ind_off);
}

void Money_gem_plus::onEnable() {
    paid_ = false;
    if (button) button->setActive(true);
}

void Money_gem_plus::Plus_gem() {
    if (paid_) return;
    paid_ = true;
    model().reward(0, 1);
    if (button) button->setActive(false);
}

void Money_gem_plus::describe(platform::TypeBuilder<Money_gem_plus>& t) {
    t.field("button", &Money_gem_plus::button);
    t.action("Plus_gem", &Money_gem_plus::Plus_gem);
}

}  // namespace game
