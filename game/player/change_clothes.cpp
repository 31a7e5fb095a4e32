/*
 * Drives the wardrobe scene from one number, i, which selects the spot the camera glides to in
 * update, with 0 leaving the camera alone. Open_wardrobe takes the camera from its follow rig and
 * sets i to 1; the category buttons go through pick, which opens one panel and moves i. Panels are
 * moved indirectly: slide sets an animator bool and PanelSlide, on the panel itself, reads it and
 * shifts the rect. End closes the panels and leaves it to End_func, after a delay, to give the
 * camera and the main canvases back. Player_rot works apart from this and turns the figure by
 * dragging.
 */
#include "game/player/change_clothes.h"

#include "game/player/player_camera.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/render_components.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_types.h"

namespace game {

namespace {

constexpr float kGlideSpeed = 2;  // units per second
constexpr float kCloseDelay = 0.5f;
const platform::Vec3 kStandSpot{8.03f, 0.78f, 6.65f};
constexpr float kStandHeading = 90;
constexpr float kPixelsToMouseAxis = 0.1f;  // the "Mouse X" axis's sensitivity

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// Sets the bool and nothing else; the movement is done by PanelSlide in its lateUpdate, which
// reads the same "open" name.
void slide(const platform::Ref<platform::SceneObject>& panel, bool open) {
    if (!panel) return;
    if (auto* a = panel->getComponent<platform::Animator>()) a->setBool("open", open);
}

}  // namespace

void Change_clothes::start() { timeline = getComponent<platform::TimelinePlayer>(); }

void Change_clothes::update() {
    // The range test keeps targets[i - 1] inside the array as well as stopping the glide at 0.
    if (i < 1 || i > 6 || !main_camera) return;
    // The order must match the view numbers: view 4 reads targets[3], the head close-up.
    const platform::Vec3* targets[] = {&cam_basic, &cam_top, &cam_bottom, &cam_head, &cam_shoes, &cam_acces};
    platform::Transform& cam = main_camera->transform();
    // At 2 units per second the 0.8 units from the basic spot to the top close-up take about 0.4 s
    // at any frame rate.
    const float step = kGlideSpeed * object().engine().time().deltaTime;
    // Only the position glides; the rotation stays as Open_wardrobe set it for all views.
    cam.setPosition(platform::moveTowards(cam.position(), *targets[i - 1], step));
}

void Change_clothes::onTriggerEnter(platform::Collider& other) {
    if (other.object().compareTag("Player")) show(button, true);
}

void Change_clothes::onTriggerExit(platform::Collider& other) {
    if (other.object().compareTag("Player")) show(button, false);
}

// Off while the wardrobe is open, so the rig and update do not both place the camera.
void Change_clothes::setFollowCamera(bool on) {
    if (!main_camera) return;
    if (auto* rig = main_camera->object().getComponent<PlayerCamera>()) rig->setEnabled(on);
}

void Change_clothes::playSequence(const platform::AssetRef<platform::Sequence>& s) {
    if (timeline) timeline->play(s);
}

void Change_clothes::Open_wardrobe() {
    if (Player) {
        Player->transform().setPosition(kStandSpot);
        Player->transform().setEulerAngles({0, kStandHeading, 0});
    }
    setFollowCamera(false);
    if (main_camera) {
        // The camera jumps to the basic spot, so the glide that i = 1 starts has no distance left
        // to cover.
        main_camera->transform().setPosition(cam_basic);
        main_camera->transform().setRotation(cam_basic_rot);
    }
    show(clothes_canvas, true);
    for (auto& c : main_canvas) show(c, false);
    playSequence(open);
    i = 1;
}

// The result holds references to this object's panel and flag, so writing c.flag changes shirt_b
// or its siblings directly. Any number outside 2 to 5 gives the accessories.
Change_clothes::Category Change_clothes::category(int view) {
    switch (view) {
        case 2:
            return {shirt_panel, shirt_b, 2};
        case 3:
            return {pant_panel, pant_b, 3};
        case 4:
            return {hair_panel, hair_b, 4};
        case 5:
            return {shoes_panel, shoes_b, 5};
        default:
            return {acces_panel, acces_b, 6};
    }
}

void Change_clothes::closePanels() {
    for (int v = 2; v <= 6; ++v) {
        Category c = category(v);
        slide(c.panel, false);
        c.flag = false;
    }
}

// The open category's button closes it and sends the camera back; another category switches in one step.
void Change_clothes::pick(int view) {
    Category c = category(view);
    // With the tops open (i = 2), pick(2) closes them and sets i to 1, while pick(4) closes them,
    // opens the hair panel and sets i to 4.
    if (c.flag) {
        slide(c.panel, false);
        c.flag = false;
        i = 1;
        return;
    }
    // Closing all five first keeps at most one panel flag set, whichever was open before.
    closePanels();
    slide(c.panel, true);
    c.flag = true;
    i = c.view;
}

// Moves the camera alone; an open panel and its flag stay as they are.
void Change_clothes::Cam_Basic() { i = 1; }
void Change_clothes::Cam_Top() { pick(2); }
void Change_clothes::Cam_Bottom() { pick(3); }
void Change_clothes::Cam_Head() { pick(4); }
void Change_clothes::Cam_Shoes() { pick(5); }
void Change_clothes::Cam_Acces() { pick(6); }

void Change_clothes::End() {
    closePanels();
    playSequence(close);
    // Until the delay runs out, i keeps its value and the follow rig stays off, so the closing
    // sequence plays with the wardrobe's camera still in charge.
    invoke("End_func", kCloseDelay);
}

void Change_clothes::End_func() {
    setFollowCamera(true);
    show(clothes_canvas, false);
    for (auto& c : main_canvas) show(c, true);
    // From here update leaves the camera to the follow rig enabled above.
    i = 0;
}

void Change_clothes::describe(platform::TypeBuilder<Change_clothes>& b) {
    using C = Change_clothes;
    b.field("main_canvas", &C::main_canvas)
        .field("clothes_canvas", &C::clothes_canvas)
        .field("shirt_panel", &C::shirt_panel)
        .field("pant_panel", &C::pant_panel)
        .field("hair_panel", &C::hair_panel)
        .field("shoes_panel", &C::shoes_panel)
        .field("acces_panel", &C::acces_panel)
        .field("button", &C::button)
        .field("Player", &C::Player)
        .field("main_camera", &C::main_camera)
        .field("open", &C::open)
        .field("close", &C::close)
        .field("shirt_b", &C::shirt_b)
        .field("pant_b", &C::pant_b)
        .field("hair_b", &C::hair_b)
        .field("shoes_b", &C::shoes_b)
        .field("acces_b", &C::acces_b)
        .field("i", &C::i)
        .field("cam_basic", &C::cam_basic)
        .field("cam_top", &C::cam_top)
        .field("cam_bottom", &C::cam_bottom)
        .field("cam_head", &C::cam_head)
        .field("cam_shoes", &C::cam_shoes)
        .field("cam_acces", &C::cam_acces)
        .field("cam_basic_rot", &C::cam_basic_rot);
    // End passes "End_func" to invoke by name, so the name registered here and the one used there
    // must stay the same.
    b.action("Open_wardrobe", &C::Open_wardrobe)
        .action("Cam_Basic", &C::Cam_Basic)
        .action("Cam_Top", &C::Cam_Top)
        .action("Cam_Bottom", &C::Cam_Bottom)
        .action("Cam_Head", &C::Cam_Head)
        .action("Cam_Shoes", &C::Cam_Shoes)
        .action("Cam_Acces", &C::Cam_Acces)
        .action("End", &C::End)
        .action("End_func", &C::End_func);
}

// Runs after the updates of the frame and moves by elapsed time: the default 400 units at 2400 per
// second take a sixth of a second. A panel reopened halfway turns back from where it is, since the
// step starts at the current x.
void PanelSlide::lateUpdate() {
    auto* a = getComponent<platform::Animator>();
    auto* rect = getComponent<platform::UiRect>();
    if (!a || !rect) return;
    const float to = a->getBool("open") ? shownX : hiddenX;
    rect->anchoredPosition.x =
        platform::moveTowards(rect->anchoredPosition.x, to, speed * object().engine().time().deltaTime);
}

void PanelSlide::describe(platform::TypeBuilder<PanelSlide>& b) {
    b.field("shownX", &PanelSlide::shownX)
        .field("hiddenX", &PanelSlide::hiddenX)
        .field("speed", &PanelSlide::speed);
}

// Uses the drag distance without frame time, since it is already the movement since the last
// event. A drag of 50 pixels reads as 5 on the axis and, at the default speed of 0.2, turns the
// figure by -1 degree.
void Player_rot::onDrag(const platform::PointerEvent& e) {
    if (!player) return;
    // Touches never move the mouse, so the drag itself reads as the "Mouse X" axis would for it.
    const float mouseX = e.delta.x * kPixelsToMouseAxis;
    // About its own downward axis: a drag to the right turns the figure to its left.
    player->rotate({0, -mouseX * rotationSpeed, 0});
}

void Player_rot::describe(platform::TypeBuilder<Player_rot>& b) {
    b.field("rotationSpeed", &Player_rot::rotationSpeed).field("player", &Player_rot::player);
}

}  // namespace game
