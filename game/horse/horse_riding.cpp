#include "game/horse/horse_riding.h"

#include "game/player/player_camera.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/kits/horse.h"
#include "platform/physics/collider.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace game {

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

// ---------------------------------------------------------------- HorseControl

void HorseControl::setButtonTouchable(bool on) {
    if (Sit_button)
        if (auto* image = Sit_button->getComponent<platform::Image>()) image->raycastTarget = on;
}

void HorseControl::labelButton() {
    if (auto* label = Sit_button ? Sit_button->getComponentInChildren<platform::Text>(true) : nullptr)
        label->text = sit_bool ? "GET OFF" : "GET ON";
}

void HorseControl::setPlayerAnimator(const platform::AssetRef<platform::AnimatorController>& c) {
    if (Player)
        if (auto* a = Player->getComponent<platform::Animator>()) a->setController(c);
}

void HorseControl::frame(float height, float distance) {
    if (PlayerCamera* cam = Main_camera.get()) {
        cam->targetOffset.y = height;
        cam->cameraDistance = distance;
    }
}

bool HorseControl::kitLetsGo() const {
    auto* rider = Player ? Player->getComponent<platform::HorseRider>() : nullptr;
    platform::HorseController* horse = rider && rider->mounted ? rider->horse.get() : nullptr;
    return !horse || (horse->grounded && !horse->in_water);
}

void HorseControl::start() {
    show(Horse_panel, false);
    labelButton();
}

void HorseControl::update() {
    // The jump key makes the kit jump as the riding panel's jump button does, so it takes the same lock:
    // nobody dismounts in mid-air.
    platform::Input& in = platform::input();
    if (sit_bool && in.hasAxis("Jump") && in.getButtonDown("Jump")) jump_turn();
    if (check_bool) return;
    if (platform::HorseController::stop) {
        // Queued anew every frame while the horse stands: the earliest one opens the button, so it opens
        // two seconds after the horse came to rest or after the last press, whichever is later.
        invoke("Button_on", kButtonLock);
    } else if (sit_bool) {
        cancelInvoke("Button_on");
        setButtonTouchable(false);
    }
}

void HorseControl::Sit_up_down() {
    if (!sit_bool) {
        Button_off_on();
        setPlayerAnimator(Horse_animator);
        frame(kMountedHeight, kMountedDistance);
        invoke("Horse_panel_On", kPanelSwap);
        sit_bool = true;
        labelButton();
        return;
    }
    // Nobody gets off a moving or swimming horse, nor one in the air, which the kit would refuse: the
    // panels and camera would go on foot with the rider still in the saddle.
    if (!platform::HorseController::stop || !kitLetsGo()) return;
    Button_off_on();
    invoke("Animator_change", kButtonLock);
    invoke("Camera_change_down", kCameraDown);
    invoke("Horse_panel_Off", kPanelSwap);
    sit_bool = false;
    labelButton();
}

void HorseControl::Button_off_on() {
    cancelInvoke("Button_on");
    setButtonTouchable(false);
    invoke("Button_on", kButtonLock);
}

void HorseControl::Button_on() { setButtonTouchable(true); }

void HorseControl::jump_turn() {
    check_bool = true;
    cancelInvoke("Button_on");
    setButtonTouchable(false);
    invoke("Button_on_for_jumpturn", kButtonLock);
}

void HorseControl::Button_on_for_jumpturn() {
    setButtonTouchable(true);
    check_bool = false;
}

void HorseControl::Animator_change() { setPlayerAnimator(General_animator); }

void HorseControl::Camera_change_down() { frame(kOnFootHeight, kOnFootDistance); }

void HorseControl::Horse_panel_On() {
    show(Horse_panel, true);
    show(Main_panel, false);
}

void HorseControl::Horse_panel_Off() {
    show(Main_panel, true);
    show(Horse_panel, false);
}

void HorseControl::describe(platform::TypeBuilder<HorseControl>& b) {
    b.field("Sit_button", &HorseControl::Sit_button)
        .field("Main_camera", &HorseControl::Main_camera)
        .field("Main_panel", &HorseControl::Main_panel)
        .field("Horse_panel", &HorseControl::Horse_panel)
        .field("Player", &HorseControl::Player)
        .field("General_animator", &HorseControl::General_animator)
        .field("Horse_animator", &HorseControl::Horse_animator)
        .field("sit_bool", &HorseControl::sit_bool)
        .field("check_bool", &HorseControl::check_bool);
    b.action("Sit_up_down", &HorseControl::Sit_up_down)
        .action("jump_turn", &HorseControl::jump_turn)
        .action("Button_on", &HorseControl::Button_on)
        .action("Button_on_for_jumpturn", &HorseControl::Button_on_for_jumpturn)
        .action("Button_off_on", &HorseControl::Button_off_on)
        .action("Animator_change", &HorseControl::Animator_change)
        .action("Camera_change_down", &HorseControl::Camera_change_down)
        .action("Horse_panel_On", &HorseControl::Horse_panel_On)
        .action("Horse_panel_Off", &HorseControl::Horse_panel_Off);
}

// ---------------------------------------------------------------- Horse_sit

void Horse_sit::start() { show(sit, false); }

void Horse_sit::onTriggerEnter(platform::Collider& other) {
    if (other.object().compareTag("Player")) show(sit, true);
}

void Horse_sit::onTriggerExit(platform::Collider& other) {
    // The rider's collider is switched off in the saddle; that is not walking away, and the button must
    // stay for the dismount.
    if (other.object().compareTag("Player") && other.isActiveAndEnabled()) show(sit, false);
}

void Horse_sit::describe(platform::TypeBuilder<Horse_sit>& b) { b.field("sit", &Horse_sit::sit); }

// ---------------------------------------------------------------- Horse_button

void Horse_button::allow(bool on) {
    if (!Horse_sit_button) return;
    if (auto* button = Horse_sit_button->getComponent<platform::Button>()) button->interactable = on;
    if (auto* image = Horse_sit_button->getComponent<platform::Image>()) image->raycastTarget = on;
}

void Horse_button::onTriggerEnter(platform::Collider& other) {
    if (other.object().layer() == kBlockingLayer) allow(false);
}

void Horse_button::onTriggerExit(platform::Collider& other) {
    if (other.object().layer() == kBlockingLayer) allow(true);
}

void Horse_button::describe(platform::TypeBuilder<Horse_button>& b) {
    b.field("Horse_sit_button", &Horse_button::Horse_sit_button);
}

// ---------------------------------------------------------------- Horsefollow

void Horsefollow::Horsecall() {
    if (!horse) return;
    const platform::Vec3 at = horse->transform().position();
    platform::Transform& t = transform();
    t.setPosition({at.x, t.position().y, at.z});
}

void Horsefollow::describe(platform::TypeBuilder<Horsefollow>& b) {
    b.field("horse", &Horsefollow::horse);
    b.action("Horsecall", &Horsefollow::Horsecall);
}

// ---------------------------------------------------------------- Gallop

void Gallop::update() {
    // Down and up in one frame: the controller sees a fresh press every frame the stream runs.
    platform::Input& in = platform::input();
    in.pressVirtualButton(Name);
    in.releaseVirtualButton(Name);
}

void Gallop::describe(platform::TypeBuilder<Gallop>& b) { b.field("Name", &Gallop::Name); }

}  // namespace game
