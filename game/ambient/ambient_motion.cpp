/*
 * Per-frame movers and one-shot starters for scene objects. The movers rewrite a transform or a
 * texture offset in update(), while the starters look up a component on their own object when
 * started or enabled and test the result before using it. The components run independently of one
 * another; the two clock helpers are all the logic they share. The describe functions give the
 * type builder string names for fields and actions.
 */
#include "game/ambient/ambient_motion.h"

#include <functional>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/kits/motion_blur.h"

namespace game {

namespace {

float gameTime(const platform::Component& c) { return static_cast<float>(c.object().engine().time().time); }
float frameTime(const platform::Component& c) { return c.object().engine().time().deltaTime; }

}  // namespace

void RandomHeading::turn() {
    // Seeding happens once, at the first turn, so later enablings go on along the same stream even
    // if the object has moved since.
    if (!seeded_) {
        const platform::Vec3 p = transform().position();
        uint64_t seed = object().engine().random().seed();
        // The coordinates are folded in one after another, multiplying before the xor, so swapping
        // x and z gives another seed. Two objects at exactly the same position draw the same
        // headings.
        for (float f : {p.x, p.y, p.z}) seed = seed * 1099511628211ull ^ std::hash<float>{}(f);
        headings_.setSeed(seed);
        seeded_ = true;
    }
    transform().rotate({0, headings_.range(0.0f, 360.0f), 0});
    setEnabled(false);
}

void Scroll::update() {
    auto* r = getComponent<platform::MeshRenderer>();
    if (!r) return;
    const float t = gameTime(*this);
    // The offset is computed from total game time, not accumulated: at t = 10 a speed of 0.5 gives
    // 5. A changed speed therefore applies to all the time already passed and makes the texture
    // jump.
    r->setTextureOffset({t * scrollSpeed_X, t * scrollSpeed_Y});
}

void Scroll::describe(platform::TypeBuilder<Scroll>& b) {
    b.field("scrollSpeed_X", &Scroll::scrollSpeed_X).field("scrollSpeed_Y", &Scroll::scrollSpeed_Y);
}

void Rotation::update() { transform().rotate({0, 0, speed * frameTime(*this)}); }

void Rotation::describe(platform::TypeBuilder<Rotation>& b) { b.field("speed", &Rotation::speed); }

void Runner::update() {
    // The test comes before the addition, so the last step may pass 1: with acceleration 1 and a
    // 0.02 s frame, 0.99 becomes 1.01 and then stays there.
    if (speed < 1) speed += acceleration * frameTime(*this);
    transform().setPosition(transform().position() + platform::Vec3{0, 0, speed});
}

void Runner::describe(platform::TypeBuilder<Runner>& b) {
    b.field("speed", &Runner::speed).field("acceleration", &Runner::acceleration);
}

void Follow::update() {
    // Copies the position alone; rotation and scale stay the follower's own.
    if (follow_to) transform().setPosition(follow_to->transform().position());
}

void Follow::describe(platform::TypeBuilder<Follow>& b) { b.field("follow_to", &Follow::follow_to); }

void AnimatorON::start() {
    anim = getComponent<platform::Animator>();
    if (anim) anim->setEnabled(false);
}

void AnimatorON::onTriggerEnter(platform::Collider&) {
    if (anim) anim->setEnabled(true);
}

void AnimatorON::describe(platform::TypeBuilder<AnimatorON>& b) { b.field("anim", &AnimatorON::anim); }

void Particle_play::start() {
    ps = getComponent<platform::ParticleEffect>();
    if (ps) ps->Play();
}

void Particle_play::describe(platform::TypeBuilder<Particle_play>& b) { b.field("ps", &Particle_play::ps); }

void ForMaterial::start() {
    rend = getComponent<platform::MeshRenderer>();
    // Index 1 is read, hence the size test.
    if (rend && material_m.size() >= 2) rend->setSharedMaterial(material_m[1]);
}

void ForMaterial::describe(platform::TypeBuilder<ForMaterial>& b) {
    b.field("material_m", &ForMaterial::material_m).field("rend", &ForMaterial::rend);
}

void BlurOnOff::setBlur(bool on) {
    // Looked up on each call, so no reference is kept, and an object without the effect ignores
    // the switch.
    if (auto* blur = getComponent<platform::MotionBlur>()) blur->setEnabled(on);
}

void BlurOnOff::Blur_on() { setBlur(true); }
void BlurOnOff::Blur_off() { setBlur(false); }

void BlurOnOff::describe(platform::TypeBuilder<BlurOnOff>& b) {
    b.action("Blur_on", &BlurOnOff::Blur_on).action("Blur_off", &BlurOnOff::Blur_off);
}

void DisplayFrame::onEnable() { displaySelectdObjects = getComponent<platform::OptionsDisplay>(); }

void DisplayFrame::describe(platform::TypeBuilder<DisplayFrame>& b) {
    b.field("displaySelectdObjects", &DisplayFrame::displaySelectdObjects)
        .field("tarAnimation", &DisplayFrame::tarAnimation)
        .field("curAnimationFrame", &DisplayFrame::curAnimationFrame)
        .field("lastFrameInt", &DisplayFrame::lastFrameInt)
        .field("curFrameInt", &DisplayFrame::curFrameInt);
}

}  // namespace game
