/*
 * Turns vehicle contacts into effects and takes street props out of the scene or puts them back.
 * On a contact the vehicle's component checks speed and layer and spawns a copy of its template
 * into a shared trail, which later updates trim to the newest copy. Resettable props note their
 * pose at start, are marked when a vehicle touches them, and go back only while out of view. The
 * props ruled by distance measure from the player held by the traffic manager and do nothing while
 * there is none.
 */
#include "game/vehicles/collision_effects.h"

#include "game/police/ai_vehicle.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_components.h"
#include "platform/scene/scene_manager.h"

namespace game {

using platform::Vec3;

namespace {

bool vehicleTagged(const platform::SceneObject* o) { return o && o->compareTag("Vehicle"); }

platform::Transform* playerOfTraffic() {
    AIContoller* traffic = AIContoller::manager.get();
    return traffic ? traffic->player.get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the vehicle's trail of effects

void EffectTrail::start() { rig = getComponent<platform::Rigidbody>(); }

// Contacts are reported after the step that resolved them, when a car that ran into something fixed has
// already stopped: against a fixed thing its speed is the speed it hit with, which the contact keeps.
bool EffectTrail::fastEnough(const platform::Collision& c) const {
    if (!rig) return false;
    float speed = glm::length(rig->velocity());
    // A car stopped dead by a wall reads speed 0, but a relative velocity of 8 makes the result 8,
    // which passes the minimum of 2. Against a body that physics can push, only the car's own
    // speed counts.
    if (!c.rigidbody || c.rigidbody->isKinematic) speed = std::max(speed, glm::length(c.relativeVelocity));
    return speed >= kMinSpeed;
}

bool EffectTrail::playerDriving() const {
    auto* ai = getComponent<AIVehicle>();
    return ai && ai->vehicleStatus == VehicleStatus::Player;
}

platform::SceneObject* EffectTrail::spawn(const platform::Ref<platform::SceneObject>& effect,
                                          const Vec3& at) {
    if (!effect) return nullptr;
    platform::SceneObject& copy = platform::clone(*effect, at, platform::kIdentity);
    copy.setActive(true);
    // Being on this list is what lets keepNewest and onDestroy find the copy later.
    destroyparticle.push_back(&copy);
    return &copy;
}

// With copies A, B and C in the list, A and B are destroyed and C stays until a newer one comes or
// the vehicle goes. Entries whose object is already gone are just dropped.
void EffectTrail::keepNewest() {
    if (destroyparticle.size() < 2) return;
    for (size_t i = 0; i + 1 < destroyparticle.size(); ++i)
        if (auto* o = destroyparticle[i].get()) object().engine().destroy(*o);
    destroyparticle.erase(destroyparticle.begin(), destroyparticle.end() - 1);
}

void EffectTrail::onDestroy() {
    // The effects go with the vehicle that made them.
    for (auto& o : destroyparticle)
        if (o) object().engine().destroy(*o);
    destroyparticle.clear();
}

void ColCalculate::onCollisionEnter(const platform::Collision& c) {
    if (!playerDriving() || !fastEnough(c) || !c.object || c.contacts.empty()) return;
    // The collider that was hit may sit on a child with a layer of its own, so its layer comes
    // first; the object's layer serves when no collider is reported.
    const int layer = c.collider ? c.collider->object().layer() : c.object->layer();
    if (layer != 0 && layer != 10 && layer != 13) return;
    pos = c.contacts.front().point;
    sparkclone = spawn(spark, pos);
}

void ColCalculate::update() {
    if (playerDriving()) keepNewest();
}

// The last three fields belong to the base class, so their member pointers are cast to the type
// this builder describes.
void ColCalculate::describe(platform::TypeBuilder<ColCalculate>& b) {
    b.field("spark", &ColCalculate::spark)
        .field("sparkclone", &ColCalculate::sparkclone)
        .field("rig", static_cast<platform::Ref<platform::Rigidbody> ColCalculate::*>(&EffectTrail::rig))
        .field("pos", static_cast<Vec3 ColCalculate::*>(&EffectTrail::pos))
        .field("destroyparticle",
               static_cast<std::vector<platform::Ref<platform::SceneObject>> ColCalculate::*>(
                   &EffectTrail::destroyparticle));
}

void ColCalculate_hydrant::onCollisionEnter(const platform::Collision& c) {
    if (!fastEnough(c) || !c.collider) return;
    platform::SceneObject& hydrant = c.collider->object();
    if (hydrant.layer() != kHydrantLayer) return;
    // The fountain rises from the hydrant's own position, not from the contact point as the sparks
    // do.
    pos = hydrant.transform().position();
    // It leans sideways across the vehicle's heading by a whole number of degrees.
    const int tilt = object().engine().random().range(-kMaxTilt, kMaxTilt);
    hydrant.transform().setEulerAngles({0, transform().localEulerAngles().y, static_cast<float>(tilt)});
    fountain_clone = spawn(fountain, pos);
}

// Unlike the sparks, fountains are tidied whoever drives, so an AI-driven car does not pile them up.
void ColCalculate_hydrant::update() { keepNewest(); }

void ColCalculate_hydrant::describe(platform::TypeBuilder<ColCalculate_hydrant>& b) {
    using Self = ColCalculate_hydrant;
    b.field("fountain", &Self::fountain)
        .field("fountain_clone", &Self::fountain_clone)
        .field("rig", static_cast<platform::Ref<platform::Rigidbody> Self::*>(&EffectTrail::rig))
        .field("pos", static_cast<Vec3 Self::*>(&EffectTrail::pos))
        .field("destroyparticle", static_cast<std::vector<platform::Ref<platform::SceneObject>> Self::*>(
                                      &EffectTrail::destroyparticle));
}

// ---------------------------------------------------------------- props

void PropReset::start() {
    // This is the pose a reset restores, so the prop must already stand in its place when start
    // runs.
    pos = transform().position();
    rot = transform().rotation();
    rend = object().getComponentInChildren<platform::MeshRenderer>(true);
}

// A prop without a renderer counts as unseen, so its reset does not wait.
bool PropReset::unseen() const { return !rend || !rend->isVisible(); }

void AddRig::onTriggerEnter(platform::Collider& other) {
    const platform::Rigidbody* body = other.attachedRigidbody();
    // The tag may be on the collider's own object or on the body that the collider belongs to;
    // either one counts.
    if (!vehicleTagged(&other.object()) && !(body && vehicleTagged(&body->object()))) return;
    if (getComponent<platform::Rigidbody>()) return;  // already loose
    auto& loose = object().addComponent<platform::Rigidbody>();
    loose.mass = kMass;
    // The body is temporary: after this delay the prop stays where it came to rest, and update may
    // remove the body sooner.
    object().engine().destroy(loose, kLoose);
    trig = true;
}

void AddRig::update() {
    // While the prop is in view, trig stays set and keeps the reset pending.
    if (!trig || !unseen()) return;
    // The body has to go too, because onTriggerEnter ignores a prop that still has one.
    if (auto* loose = getComponent<platform::Rigidbody>()) object().engine().destroy(*loose);
    transform().setPosition(pos);
    transform().setRotation(rot);
    trig = false;
}

template <class T>
void describeProp(platform::TypeBuilder<T>& b) {
    b.field("pos", static_cast<Vec3 T::*>(&PropReset::pos))
        .field("rot", static_cast<platform::Quat T::*>(&PropReset::rot))
        .field("rend", static_cast<platform::Ref<platform::MeshRenderer> T::*>(&PropReset::rend))
        .field("trig", static_cast<bool T::*>(&PropReset::trig));
}

void AddRig::describe(platform::TypeBuilder<AddRig>& b) { describeProp(b); }

void AddRig_hydrant::onCollisionEnter(const platform::Collision& c) {
    if (vehicleTagged(c.object)) trig = true;
}

// The tilt given by ColCalculate_hydrant changes only the rotation, so the position needs no
// reset.
void AddRig_hydrant::update() {
    if (!trig || !unseen()) return;
    transform().setRotation(rot);
    trig = false;
}

void AddRig_hydrant::describe(platform::TypeBuilder<AddRig_hydrant>& b) { describeProp(b); }

// ---------------------------------------------------------------- props by distance

void DestroyObject::update() {
    platform::Transform* player = playerOfTraffic();
    if (!player || !myRoot) return;
    // The distance is measured from this object, but what is destroyed is myRoot, which may be a
    // different one.
    if (platform::distance(transform().position(), player->position()) > clearDistance)
        object().engine().destroy(*myRoot);
}

void DestroyObject::describe(platform::TypeBuilder<DestroyObject>& b) {
    b.field("clearDistance", &DestroyObject::clearDistance).field("myRoot", &DestroyObject::myRoot);
}

// The prop's template is kept inactive in the scene, as the effect templates are; its copies are switched on.
platform::SceneObject& Destry2::spawn(const Vec3& at) {
    platform::SceneObject& copy = platform::clone(*myRoot, at, platform::kIdentity);
    copy.setActive(true);
    return copy;
}

void Destry2::start() {
    if (myRoot) ob = &spawn(transform().position());
}

// Removal measures from myRoot and return measures from this object, both only while the body is
// out of view. If the two stand at one spot and clearDistance is 30, the copy goes at 31 and a new
// one comes at 29; at exactly 30 neither test holds.
void Destry2::update() {
    platform::Transform* player = playerOfTraffic();
    if (!player || !myRoot) return;
    const bool unseen = !myBody || !myBody->isVisible();
    if (platform::distance(myRoot->transform().position(), player->position()) > clearDistance && unseen) {
        if (ob) object().engine().destroy(*ob);
        ind = 1;
    }
    if (platform::distance(transform().position(), player->position()) < clearDistance && unseen &&
        ind == 1) {
        ob = &spawn(myRoot->transform().position());
        // Without this the next frame would add a second copy.
        ind = 0;
    }
}

void Destry2::describe(platform::TypeBuilder<Destry2>& b) {
    b.field("clearDistance", &Destry2::clearDistance)
        .field("myRoot", &Destry2::myRoot)
        .field("myBody", &Destry2::myBody)
        .field("ob", &Destry2::ob)
        .field("ind", &Destry2::ind);
}

}  // namespace game
