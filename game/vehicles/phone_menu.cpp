/*
 * Sells vehicle slots for wallet money and puts the vehicles beside the player. On start each slot
 * shows either its buy or its call button, according to the ownership value in the game model, and
 * a purchase charges the model and swaps the two. Both summoning calls cast rays for free room
 * before they place anything. A refusal switches on a message object and schedules a method,
 * passed by name, to hide it again.
 */
#include "game/vehicles/phone_menu.h"

#include "game/model/game_model.h"
#include "game/services/ad.h"
#include "game/services/play_service.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphics.h"

namespace game {

using platform::Vec3;

// Adds the slot to Key::ind0, so the keys of the six slots must stay consecutive: slot 2 reads the
// second key after ind0. Out of range reads as not owned.
int ownership(int slot) {
    if (slot < 0 || slot >= mask::kSlots) return 0;
    return model().get(static_cast<Key>(static_cast<int>(Key::ind0) + slot));
}

void playOn(const platform::Ref<platform::SceneObject>& holder) {
    if (!holder) return;
    if (auto* source = holder->getComponent<platform::AudioSource>()) source->play();
}

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

bool inRange(int i) { return i >= 0 && i < mask::kSlots; }

}  // namespace

// The index is not checked here; callers pass one already in range.
void mask::showButtons(int i, bool owned) {
    show(buy_but[static_cast<size_t>(i)], !owned);
    show(call_but[static_cast<size_t>(i)], owned);
}

void mask::start() {
    for (int i = 0; i < kSlots; ++i) {
        showButtons(i, ownership(i) != 0);
        // The price stands on the button, so a player knows before tapping whether the money is enough.
        const auto& buy = buy_but[static_cast<size_t>(i)];
        if (auto* label = buy ? buy->getComponentInChildren<platform::Text>(true) : nullptr)
            label->text = "Buy " + platform::engine().device().groupDigits(price[static_cast<size_t>(i)]);
    }
}

void mask::notice(const platform::Ref<platform::SceneObject>& which, const char* hide) {
    show(which, true);
    invoke(hide, kNoticeTime);
}

void mask::BuyCar(int i) {
    if (!inRange(i)) return;
    // A slot bought already (at a dealer, or a second tap) costs nothing again.
    if (ownership(i) != 0) {
        // The buttons were set in start(), so a slot bought elsewhere since then is brought up to
        // date here.
        showButtons(i, true);
        return;
    }
    const int cost = price[static_cast<size_t>(i)];
    // Money equal to the price is enough: 500 buys a slot that costs 500.
    if (model().facts().wallet.money < cost) {
        notice(no_money, "Turn_offpanel");
        return;
    }
    if (Ad::ad) Ad::ad->Ad_OnlyVideo();
    model().buyVehicle(i, cost);
    showButtons(i, true);
    playOn(buy_sound);
    // Slots 2 to 5 report to the play service; slots 0 and 1 do not.
    if (i >= 2 && PlayService::srv) PlayService::srv->Report_Achiev();
}

void mask::CallCar(int i) {
    if (!inRange(i) || !obj) return;
    const platform::Transform& player = obj->transform();
    const Vec3 p = player.position();
    // Halfway between ahead and right, at unit length, so the 3.0f below is a true distance.
    const Vec3 diagonal = glm::normalize(player.forward() + player.right());
    if (platform::raycast(p + Vec3{0, 0.5f, 0}, diagonal, kClearance, platform::kDefaultRaycastLayers,
                          platform::QueryTriggers::Ignore)) {
        notice(panel, "Panel_off");
        return;
    }
    auto& slot = ob[static_cast<size_t>(i)];
    const Vec3 at = p + Vec3{0, 1, 0} + transform().forward() + 3.0f * diagonal;
    // Each slot keeps one vehicle: it is created on the first call or after its destruction, and
    // otherwise moved.
    if (!slot || slot->destroyed()) {
        slot = &platform::instantiate(kTemplates[i], at, player.rotation());
    } else {
        slot->transform().setPosition(at);
        slot->transform().setRotation(player.rotation());
        if (auto* body = slot->getComponent<platform::Rigidbody>()) {
            // Without this a moved vehicle would carry on with the motion it had at its old place.
            body->setVelocity(Vec3{0});
            body->setAngularVelocity(Vec3{0});
        }
    }
    playOn(spawn_sound);
}

void mask::CallAir() {
    if (!obj || !Air) return;
    const platform::Transform& player = obj->transform();
    const Vec3 p = player.position(), f = player.forward(), r = player.right();
    const Vec3 up{0, 1, 0};
    const Vec3 fPage = transform().forward(), rPage = transform().right();
    const auto blocked = [](const Vec3& from, const Vec3& dir, float length) {
        return platform::raycast(from, glm::normalize(dir), length, platform::kDefaultRaycastLayers,
                                 platform::QueryTriggers::Ignore)
            .has_value();
    };
    // Two rays must be clear: one of length 13, about 13 degrees right of ahead, from a point back
    // and to the left, and one of length 8, about 27 degrees left of ahead.
    if (blocked(p + up - 3.0f * rPage - 2.0f * fPage, 3.0f * r + 13.0f * f, 13) ||
        blocked(p + up, 2.0f * f - r, 8)) {
        notice(panel, "Panel_off");
        return;
    }
    Air->setActive(true);
    Air->transform().setPosition(p - 3.0f * rPage + 2.0f * up + 5.0f * f);
    Air->transform().setRotation(player.rotation());
    playOn(spawn_sound);
}

void mask::Panel_off() { show(panel, false); }
void mask::Turn_offpanel() { show(no_money, false); }

void mask::describe(platform::TypeBuilder<mask>& b) {
    b.field("Air", &mask::Air)
        .field("obj", &mask::obj)
        .field("ob", &mask::ob)
        .field("panel", &mask::panel)
        .field("call_but", &mask::call_but)
        .field("buy_but", &mask::buy_but)
        .field("price", &mask::price)
        .field("no_money", &mask::no_money)
        .field("buy_sound", &mask::buy_sound)
        .field("spawn_sound", &mask::spawn_sound);
    // notice() gets "Panel_off" and "Turn_offpanel" as strings, so a rename has to change both
    // places.
    b.action("BuyCar", &mask::BuyCar)
        .action("CallCar", &mask::CallCar)
        .action("CallAir", &mask::CallAir)
        .action("Panel_off", &mask::Panel_off)
        .action("Turn_offpanel", &mask::Turn_offpanel);
}

}  // namespace game
