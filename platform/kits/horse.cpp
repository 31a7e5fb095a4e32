/*
 * Moves a ridden horse with a rigid body and seats or unseats its rider. Once a frame, update()
 * turns axes and buttons into a target speed, a gait and pending jump or attack requests, then
 * feeds the animators; fixedUpdate() carries the speed and jump out on the body. Trigger events
 * keep the lists of water the horse is in and of mount zones the rider is in. The rider's mount()
 * and release() change both ends of the link, calling setRider() on the horse, which also decides
 * whose movement drives the shared stop flag.
 */
#include "platform/kits/horse.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"

namespace platform {

bool HorseController::stop = true;
// When set, it is asked each frame for the ridden horse's turn (x) and drive (y); an empty result
// falls back to the axes.
std::function<std::optional<Vec2>()> HorseController::moveInput;

namespace {
Ref<HorseController> g_ridden;  // the horse that owns the stop flag while someone rides

// The larger magnitude wins, sign kept: 0.5 from the project axis and -0.8 from the virtual one
// read -0.8. Names are checked first because reading an unknown axis logs an error.
float readAxis(Input& in, const std::string& project, const std::string& virt) {
    float a = !project.empty() && in.hasAxis(project) ? in.getAxis(project) : 0.0f;
    float b = !virt.empty() && in.hasVirtualAxis(virt) ? in.virtualAxis(virt) : 0.0f;
    return std::abs(b) > std::abs(a) ? b : a;
}
// A virtual press also counts on its fresh frame, so a quick tap is enough to pick a gait for that
// frame.
bool buttonHeld(Input& in, const std::string& name) {
    if (name.empty()) return false;
    bool on = in.hasVirtualButton(name) && (in.virtualButton(name) || in.virtualButtonDown(name));
    return on || (in.hasAxis(name) && in.getButton(name));
}
bool buttonDown(Input& in, const std::string& name) {
    if (name.empty()) return false;
    bool on = in.hasVirtualButton(name) && in.virtualButtonDown(name);
    return on || (in.hasAxis(name) && in.getButtonDown(name));
}
// Animator controllers may leave out parameters they have no use for; those are skipped.
void setIfPresent(Animator* a, const char* name, float v) {
    if (a && a->hasParameter(name)) a->setFloat(name, v);
}
void setIfPresent(Animator* a, const char* name, bool v) {
    if (a && a->hasParameter(name)) a->setBool(name, v);
}
}  // namespace

void HorseController::describe(TypeBuilder<HorseController>& t) {
    defineEnum<HorseGait>({{"Idle", 0}, {"Walk", 1}, {"Trot", 2}, {"Gallop", 3}, {"Swim", 4}});
    t.field("horizontalAxis", &HorseController::horizontalAxis)
        .field("verticalAxis", &HorseController::verticalAxis)
        .field("horizontalJoystick", &HorseController::horizontalJoystick)
        .field("verticalJoystick", &HorseController::verticalJoystick)
        .field("walkButton", &HorseController::walkButton)
        .field("trotButton", &HorseController::trotButton)
        .field("gallopButton", &HorseController::gallopButton)
        .field("jumpButton", &HorseController::jumpButton)
        .field("shiftButton", &HorseController::shiftButton)
        .field("attackButton", &HorseController::attackButton)
        .field("defaultGait", &HorseController::defaultGait)
        .field("walkSpeed", &HorseController::walkSpeed)
        .field("trotSpeed", &HorseController::trotSpeed)
        .field("gallopSpeed", &HorseController::gallopSpeed)
        .field("backwardSpeed", &HorseController::backwardSpeed)
        .field("swimSpeed", &HorseController::swimSpeed)
        .field("turnSpeed", &HorseController::turnSpeed)
        .field("acceleration", &HorseController::acceleration)
        .field("jumpSpeed", &HorseController::jumpSpeed)
        .field("swimDepth", &HorseController::swimDepth)
        .field("waterLayer", &HorseController::waterLayer)
        .field("saddle", &HorseController::saddle)
        .field("mountZone", &HorseController::mountZone)
        .field("dismountOffset", &HorseController::dismountOffset)
        .field("animator", &HorseController::animator)
        .field("gait", &HorseController::gait)
        .field("in_water", &HorseController::in_water)
        .field("grounded", &HorseController::grounded)
        .field("falling", &HorseController::falling)
        .field("riderAnimator", &HorseController::riderAnimator)
        .staticField("stop", &HorseController::stop);
    t.action("PressButton", &HorseController::PressButton)
        .action("ReleaseButton", &HorseController::ReleaseButton)
        .action("TapButton", &HorseController::TapButton);
}

// Statics outlive the horses, so the flag returns to "standing" and no horse of the earlier run
// keeps ownership of it.
void HorseController::resetStatics() {
    stop = true;
    g_ridden.reset();
}

void HorseController::awake() {
    body_ = getComponent<Rigidbody>();
    if (!animator) animator = getComponentInChildren<Animator>(true);
    if (Rigidbody* rb = body_.get()) {
        // A horse turns by its controller only; contacts must never tip it over.
        if (std::find(rb->constraints.begin(), rb->constraints.end(), RigidbodyConstraint::FreezeRotation) ==
            rb->constraints.end())
            rb->constraints.push_back(RigidbodyConstraint::FreezeRotation);
        // Remembered because swimming switches gravity off; fixedUpdate() puts this value back on
        // leaving the water.
        bodyGravity_ = rb->useGravity;
    }
}

void HorseController::PressButton(std::string name) { input().pressVirtualButton(name); }
void HorseController::ReleaseButton(std::string name) { input().releaseVirtualButton(name); }
void HorseController::TapButton(std::string name) {
    input().pressVirtualButton(name);
    input().releaseVirtualButton(name);
}

// Signed speed along the horse's facing: negative while backing up, 0 without a body.
float HorseController::forwardSpeed() const {
    Rigidbody* rb = body_.get();
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.0f;
}

// Height of the highest water touched. With no water it is minus infinity, which makes the depth
// in update() fail every threshold.
float HorseController::waterSurface() const {
    float top = -INFINITY;
    for (auto& w : waters_)
        if (Collider* c = w.get()) top = std::max(top, c->bounds().max().y);
    return top;
}

bool HorseController::isWater(const Collider& c) const {
    return c.isTrigger && (c.object().layer() == waterLayer || c.object().compareTag("Water"));
}

// The horse, its children and its rider count as itself, so their colliders are taken neither for
// ground nor for water.
bool HorseController::isOwn(const SceneObject& o) const {
    if (&o == &object() || o.transform().isChildOf(transform())) return true;
    HorseRider* r = rider_.get();
    return r && (&o == &r->object() || o.transform().isChildOf(r->transform()));
}

void HorseController::onTriggerEnter(Collider& other) {
    if (!isWater(other) || isOwn(other.object())) return;
    if (std::find(waters_.begin(), waters_.end(), Ref<Collider>(other)) == waters_.end())
        waters_.emplace_back(other);
}

void HorseController::onTriggerExit(Collider& other) {
    std::erase_if(waters_, [&](const Ref<Collider>& w) { return !w || w.get() == &other; });
}

void HorseController::update() {
    Input& in = input();
    // A horse without a rider takes no input.
    bool ridden = rider_ && rider_->mounted;
    std::optional<Vec2> m = ridden && moveInput ? moveInput() : std::nullopt;
    if (!ridden) {
        h_ = v_ = 0;
    } else if (m) {
        h_ = m->x, v_ = m->y;
    } else {
        h_ = readAxis(in, horizontalAxis, horizontalJoystick);
        v_ = readAxis(in, verticalAxis, verticalJoystick);
    }
    // Water that was destroyed or switched off stops counting here, without waiting for an exit
    // event.
    std::erase_if(waters_, [](const Ref<Collider>& w) { return !w || !w->isActiveAndEnabled(); });

    // Swimming starts once the water is deep enough and ends a little shallower, so the shore does not
    // flicker between the two.
    float depth = waterSurface() - transform().position().y;
    // With a swimDepth of 1, swimming starts at depth 1 and lasts until the depth drops below 0.8.
    in_water = !waters_.empty() && depth >= (in_water ? swimDepth * 0.8f : swimDepth);

    // The fastest held button wins, and shift works as a second gallop button. With none held, or
    // without a rider, the default gait applies.
    HorseGait g = defaultGait;
    if (ridden && (buttonHeld(in, gallopButton) || buttonHeld(in, shiftButton)))
        g = HorseGait::Gallop;
    else if (ridden && buttonHeld(in, trotButton))
        g = HorseGait::Trot;
    else if (ridden && buttonHeld(in, walkButton))
        g = HorseGait::Walk;
    // Any gait other than gallop or trot, a default of Idle included, moves at walking speed.
    float speed = g == HorseGait::Gallop ? gallopSpeed : g == HorseGait::Trot ? trotSpeed : walkSpeed;
    if (in_water) {
        g = HorseGait::Swim;
        // There is no swimming backward: a negative drive counts as zero.
        targetSpeed_ = std::max(v_, 0.0f) * swimSpeed;
    } else {
        targetSpeed_ = v_ >= 0 ? v_ * speed : v_ * backwardSpeed;
    }
    // A horse still coasting after the input ends keeps its gait until its real speed drops under
    // 0.3.
    if (v_ == 0 && h_ == 0 && !in_water && std::abs(forwardSpeed()) < 0.3f) g = HorseGait::Idle;
    gait = g;
    // A button reads down for a single frame, in which no physics step may run, so the request is
    // kept until fixedUpdate() consumes it.
    if (ridden && !in_water && buttonDown(in, jumpButton)) jumpWanted_ = true;
    if (ridden && buttonDown(in, attackButton)) attackWanted_ = true;

    // While someone rides, only that horse writes the flag; otherwise the other horses, standing
    // without input, would overwrite it.
    if (!g_ridden || g_ridden.get() == this) stop = h_ == 0 && v_ == 0 && !in_water;
    animate();
}

void HorseController::checkGround() {
    // The ray starts 0.4 above the horse's origin and is 0.65 long, so it finds ground down to
    // 0.25 below it. All hits are examined, because the first may be the horse's own collider;
    // triggers are ignored, so water is no ground.
    Vec3 from = transform().position() + Vec3(0, 0.4f, 0);
    grounded = false;
    for (const RaycastHit& hit : PhysicsWorld::require().raycastAll(
             from, -vec3::up, 0.65f, kDefaultRaycastLayers, QueryTriggers::Ignore))
        if (hit.object && !isOwn(*hit.object)) {
            grounded = true;
            break;
        }
}

// Runs in the physics step. The ground check comes first, since both steering and jumping depend
// on its result; a kinematic body is left alone.
void HorseController::fixedUpdate() {
    Rigidbody* rb = body_.get();
    if (!rb || rb->isKinematic) return;
    const float dt = platform::time().deltaTime;
    checkGround();

    if (h_ != 0) rb->moveRotation(angleAxis(turnSpeed * h_ * dt, vec3::up) * rb->rotation());
    Vec3 v = rb->velocity();
    Vec3 planar{v.x, 0, v.z};
    // Feet on the ground or in water steer the body; in the air it keeps its momentum.
    if (grounded || in_water) {
        Vec3 fwd = rb->rotation() * vec3::forward;
        fwd.y = 0;
        // The heading is flattened so a pitched horse does not drive itself up or down; if it
        // points almost straight up, world forward stands in.
        fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : vec3::forward;
        // Ground friction takes a little of the speed set last step; that loss is the hooves' business, so
        // carry on from what was set. A bigger change is a collision, and the body's velocity counts.
        Vec3 base = glm::length(planar - lastPlanar_) < 0.5f ? lastPlanar_ : planar;
        // Speed changes by at most acceleration * dt per step. If 5 was set and the body now reads
        // 4.8, it carries on from 5; if it reads 1 after hitting a wall, it starts again from 1.
        planar = moveTowards(base, fwd * targetSpeed_, acceleration * dt);
    }
    // Stores what is about to be set, not what the body reads later, for the comparison in the
    // next step. In the air it simply follows the body.
    lastPlanar_ = planar;
    float vy = v.y;
    if (in_water) {
        rb->useGravity = false;
        // The origin is held swimDepth below the surface, at three times the gap per second but no
        // faster than 2: a gap of 0.5 gives 1.5, a gap of 1 gives 2.
        float target = waterSurface() - swimDepth;
        vy = std::clamp((target - transform().position().y) * 3.0f, -2.0f, 2.0f);
        jumpWanted_ = false;
    } else {
        rb->useGravity = bodyGravity_;
        if (jumpWanted_ && grounded) {
            vy = jumpSpeed;
            jumped_ = true;
        }
        // Cleared whether or not the horse jumped, so a press in mid-air is not saved up for the
        // landing.
        jumpWanted_ = false;
    }
    rb->setVelocity(planar + Vec3(0, vy, 0));
    // The threshold keeps small drops and bumps, where the ground is lost only briefly, from
    // counting as a fall.
    falling = !grounded && !in_water && vy < -3.0f;
}

void HorseController::animate() {
    Animator* a = animator.get();
    if (!a) return;
    setIfPresent(a, "Speed", forwardSpeed());
    setIfPresent(a, "Turn", h_);
    setIfPresent(a, "Grounded", grounded);
    setIfPresent(a, "Swimming", in_water);
    setIfPresent(a, "Falling", falling);
    if (a->hasParameter("Gait")) a->setInteger("Gait", static_cast<int>(gait));
    // Jump fires only after fixedUpdate() has really launched the body, not on the button press;
    // both requests are cleared below so each fires once.
    if (jumped_ && a->hasParameter("Jump")) a->setTrigger("Jump");
    if (attackWanted_ && a->hasParameter("Attack")) a->setTrigger("Attack");
    jumped_ = attackWanted_ = false;
    if (HorseRider* r = rider_.get()) setIfPresent(r->animator.get(), "HorseSpeed", forwardSpeed());
}

// Updates the horse's side of the link only; mount() and release() handle the rider's. Clearing
// the rider gives up the stop flag only if this horse owns it, so another ridden horse keeps it.
void HorseController::setRider(HorseRider* r) {
    rider_ = r;
    riderAnimator = r ? r->animator : Ref<Animator>();
    if (r)
        g_ridden = this;
    else if (g_ridden.get() == this)
        g_ridden.reset();
}

// Drops the last input and target speed, so nothing stale is left to drive the horse when it is
// enabled again.
void HorseController::onDisable() {
    h_ = v_ = 0;
    targetSpeed_ = 0;
}

void HorseController::onDestroy() {
    // The rider is taken off the saddle and gets its parked components back before the horse goes.
    if (HorseRider* r = rider_.get()) r->release(true);
    if (g_ridden.get() == this) g_ridden.reset();
}

// ---------------------------------------------------------------- rider

void HorseRider::describe(TypeBuilder<HorseRider>& t) {
    t.field("mountButton", &HorseRider::mountButton)
        .field("animator", &HorseRider::animator)
        .field("mountTime", &HorseRider::mountTime)
        .field("disableWhileMounted", &HorseRider::disableWhileMounted)
        .field("mounted", &HorseRider::mounted)
        .field("horse", &HorseRider::horse);
}

void HorseRider::awake() {
    if (!animator) animator = getComponentInChildren<Animator>(true);
}

void HorseRider::onTriggerEnter(Collider& other) {
    HorseController* h = other.getComponentInParent<HorseController>();
    // Only the collider the horse names as its mountZone counts; its other colliders do not put it
    // in reach.
    if (!h || h->mountZone.get() != &other) return;
    if (std::find(zones_.begin(), zones_.end(), Ref<Collider>(other)) == zones_.end())
        zones_.emplace_back(other);
}

void HorseRider::onTriggerExit(Collider& other) {
    std::erase_if(zones_, [&](const Ref<Collider>& z) { return !z || z.get() == &other; });
}

// Zones are kept in the order they were entered, so where two overlap the first one entered wins,
// not the nearest horse.
HorseController* HorseRider::horseInReach() const {
    for (auto& z : zones_)
        if (Collider* c = z.get(); c && c->isActiveAndEnabled())
            if (HorseController* h = c->getComponentInParent<HorseController>(); h && h->isActiveAndEnabled())
                return h;
    return nullptr;
}

void HorseRider::update() {
    if (settle_ > 0) {
        settle_ = std::max(settle_ - platform::time().deltaTime, 0.0f);
        // k runs from 0 to 1 as the rider slides onto the seat: with a mountTime of 0.4 and 0.1
        // left it is 0.75. The final step reaches exactly 1, leaving the rider at the seat's
        // origin.
        float k = mountTime > 0 ? 1 - settle_ / mountTime : 1;
        transform().localPosition = lerp(settleFrom_, Vec3(0), smoothStep(0, 1, k));
        transform().localRotation = slerp(settleFromRot_, kIdentity, k);
    }
    Input& in = input();
    if (mountButton.empty() || !in.hasVirtualButton(mountButton) || !in.virtualButtonDown(mountButton))
        return;
    if (mounted)
        dismount();
    else if (HorseController* h = horseInReach())
        mount(*h);
}

// Fails without changing anything if the rider is already mounted or the horse carries someone
// else.
bool HorseRider::mount(HorseController& h) {
    if (mounted || (h.rider_ && h.rider_.get() != this)) return false;
    // The rider's own body would fight the horse's: park it, with every collider below the rider.
    parked_.clear();
    // The enabled state is noted before switching off, so release() can put it back as it was.
    // This component is skipped, since it must keep updating to settle and to hear the dismount
    // button.
    auto park = [&](Component* c) {
        if (!c || c == this) return;
        parked_.push_back({Ref<Component>(c), c->enabled()});
        c->setEnabled(false);
    };
    for (Rigidbody* rb : object().getComponents<Rigidbody>()) park(rb);
    for (Collider* c : object().getComponentsInChildren<Collider>(true)) park(c);
    for (auto& c : disableWhileMounted) park(c.get());
    zones_.clear();

    Transform& seat = h.saddle ? h.saddle->transform() : h.transform();
    transform().setParent(&seat, true);
    // Read after parenting, these are the rider's offset and turn relative to the seat, from which
    // update() blends to zero.
    settleFrom_ = transform().localPosition;
    settleFromRot_ = transform().localRotation;
    settle_ = mountTime;
    // update() places the rider only while settle_ is above zero, so without a mountTime it is
    // seated at once.
    if (settle_ <= 0) {
        transform().localPosition = Vec3(0);
        transform().localRotation = kIdentity;
    }
    mounted = true;
    horse = &h;
    h.setRider(this);
    return true;
}

// Refused while the horse swims or is off the ground. A horse that no longer exists does not hold
// the rider back.
bool HorseRider::dismount() {
    HorseController* h = horse.get();
    if (!mounted) return false;
    if (h && (h->in_water || !h->grounded)) return false;
    release(true);
    return true;
}

// Unseats without the checks of dismount(). Detaching comes first, so the new position and
// rotation are not tied to the saddle; if the horse is gone, the rider stays where it is.
void HorseRider::release(bool restore) {
    HorseController* h = horse.get();
    transform().setParent(nullptr, true);
    if (h) {
        Vec3 fwd = h->transform().forward();
        fwd.y = 0;
        transform().setPosition(h->transform().transformPoint(h->dismountOffset));
        // Only the horse's heading is taken over, so the rider stands upright even when the horse
        // is on a slope.
        transform().setRotation(glm::length(fwd) > 1e-4f ? lookRotation(glm::normalize(fwd)) : kIdentity);
        h->setRider(nullptr);
    }
    settle_ = 0;
    if (restore)
        for (auto& p : parked_)
            if (Component* c = p.component.get()) {
                c->setEnabled(p.enabled);
                // The body starts again at rest instead of resuming the speed it had before
                // mounting.
                if (auto* rb = dynamic_cast<Rigidbody*>(c)) rb->setVelocity(Vec3(0));
            }
    parked_.clear();
    mounted = false;
    horse.reset();
}

// Frees the horse for another rider, but only if it still counts this one as its own.
void HorseRider::onDestroy() {
    if (HorseController* h = horse.get(); h && h->rider_.get() == this) h->setRider(nullptr);
}

}  // namespace platform
