/*
 * Moves the player along a chain of checkpoints, counts checkpoints entered, and opens panels for
 * rewards and goals. CheckpointController subscribes to its current checkpoint; when that fires
 * through goal, the controller switches it off, unsubscribes, and does the same setup for the next
 * one, turning the arrow to it. Point counts apart from the chain: its static counter is also
 * raised by the ball and zeroed by the missions.
 */
#include "game/missions/checkpoints.h"

#include <algorithm>
#include <string>

#include "game/police/ai_vehicle.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/render_components.h"

namespace game {

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

// ---------------------------------------------------------------- Checkpoint

void Checkpoint::goal() {
    platform::log("Activate");
    platform::log("{} callbacks", CheckpointActivated.size());
    // A handler moves the chain on, which changes this list: fire a copy.
    auto callbacks = CheckpointActivated;
    for (auto& c : callbacks) c.call();
}

void Checkpoint::onTriggerEnter(platform::Collider& other) {
    if (object().compareTag("checkpoint") && other.object().compareTag("Target")) goal();
}

// A checkpoint can also be reached by hitting it with an "Udar" object, which is used up by the
// hit.
void Checkpoint::onCollisionEnter(const platform::Collision& c) {
    if (!object().compareTag("checkpoint") || !c.object || !c.object->compareTag("Udar")) return;
    platform::destroy(*c.object);
    goal();
}

void Checkpoint::describe(platform::TypeBuilder<Checkpoint>& t) { t.action("goal", &Checkpoint::goal); }

// ---------------------------------------------------------------- LookAtTargetController

void LookAtTargetController::lateUpdate() {
    if (!Target) return;
    platform::Vec3 to = Target->position() - transform().position();
    // A target at the same spot gives no direction to look along, so the rotation is left as it
    // was.
    if (glm::length(to) < 1e-5f) return;
    platform::Quat look = platform::lookRotation(to);
    // Turns by a share of the remaining angle: damping 6 at 0.02 seconds a frame covers 0.12 of
    // it, so the turn slows as it closes in.
    if (smooth)
        transform().setRotation(
            platform::slerp(transform().rotation(), look, damping * platform::time().deltaTime));
    else
        transform().setRotation(look);
}

void LookAtTargetController::describe(platform::TypeBuilder<LookAtTargetController>& t) {
    t.field("Target", &LookAtTargetController::Target)
        .field("smooth", &LookAtTargetController::smooth)
        .field("damping", &LookAtTargetController::damping);
}

// ---------------------------------------------------------------- CheckpointController

void CheckpointController::onEnable() {
    // Enabling restarts the chain from its first entry, however far it had come; an empty list
    // leaves everything untouched.
    if (CheckpointsList.empty()) return;
    for (auto& c : CheckpointsList)
        if (c) c->object().setActive(false);
    CheckpointId = 0;
    if (CheckpointsList[0]) SetCurrentCheckpoint(*CheckpointsList[0]);
}

// Stored functions can't be compared with each other, so the owner pointer picks out this
// controller's callbacks and leaves other subscribers in place.
void CheckpointController::unsubscribe(Checkpoint& c) {
    std::erase_if(c.CheckpointActivated, [this](const Checkpoint::Callback& cb) { return cb.owner == this; });
}

// The old subscription goes before the new one is added, so restarting on the same checkpoint
// leaves one callback and not two. The new checkpoint is switched on last, when its callback and
// the arrow are ready.
void CheckpointController::SetCurrentCheckpoint(Checkpoint& checkpoint) {
    if (CurrentCheckpoint) {
        CurrentCheckpoint->object().setActive(false);
        unsubscribe(*CurrentCheckpoint);
    }
    CurrentCheckpoint = &checkpoint;
    checkpoint.CheckpointActivated.push_back({this, [this] { CheckpointActivated(); }});
    if (Arrow) Arrow->Target = &checkpoint.transform();
    checkpoint.object().setActive(true);
}

// With three checkpoints the first two activations set CheckpointId to 1 and 2 and move on; the
// third makes it 3, past the list, and ends the chain. An empty entry ends it too.
void CheckpointController::CheckpointActivated() {
    ++CheckpointId;
    if (CheckpointId < static_cast<int>(CheckpointsList.size()) && CheckpointsList[CheckpointId]) {
        SetCurrentCheckpoint(*CheckpointsList[CheckpointId]);
        return;
    }
    if (CurrentCheckpoint) {
        CurrentCheckpoint->object().setActive(false);
        unsubscribe(*CurrentCheckpoint);
    }
    if (Arrow) Arrow->object().setActive(false);
}

void CheckpointController::describe(platform::TypeBuilder<CheckpointController>& t) {
    t.field("CheckpointsList", &CheckpointController::CheckpointsList)
        .field("Arrow", &CheckpointController::Arrow)
        .field("CurrentCheckpoint", &CheckpointController::CurrentCheckpoint)
        .field("CheckpointId", &CheckpointController::CheckpointId);
    t.action("CheckpointActivated", &CheckpointController::CheckpointActivated);
}

// ---------------------------------------------------------------- Point

platform::Ref<Point> Point::inst;
int Point::point = 0;

// The Point started last is the one whose label showCount writes.
void Point::start() { inst = this; }

void Point::showCount() {
    if (inst && inst->text) inst->text->text = std::to_string(point);
}

void Point::update() {
    if (text) text->text = std::to_string(point);
}

void Point::onTriggerEnter(platform::Collider& other) {
    if (object().compareTag("Target") && other.object().compareTag("checkpoint")) ++point;
}

// Stretches the box forward: 10 long and centred at 5, it reaches from 0 to 10 along z, and is 2
// wide. The height is kept.
void Point::Trig() {
    if (auto* box = getComponent<platform::BoxCollider>()) {
        box->size = {2, box->size.y, 10};
        box->center = {box->center.x, box->center.y, 5};
    }
}

// Sets fixed sizes and not what Trig found: 0.7 centred at 0 reaches 0.35 to either side along z.
void Point::TrigOff() {
    if (auto* box = getComponent<platform::BoxCollider>()) {
        box->size = {0.7f, box->size.y, 0.7f};
        box->center = {box->center.x, box->center.y, 0};
    }
}

void Point::describe(platform::TypeBuilder<Point>& t) {
    t.field("text", &Point::text);
    t.staticField("inst", &inst).staticField("point", &point);
    t.action("Trig", &Point::Trig).action("TrigOff", &Point::TrigOff);
}

// ---------------------------------------------------------------- reward triggers

void GetReward::onTriggerEnter(platform::Collider& other) {
    if (other.object().compareTag("Target")) show(RewardPanel, true);
}

void GetReward::onCollisionEnter(const platform::Collision& c) {
    if (c.object && c.object->compareTag("Udar")) show(RewardPanel, true);
}

void GetReward::describe(platform::TypeBuilder<GetReward>& t) {
    t.field("RewardPanel", &GetReward::RewardPanel);
}

void GetReward_truck::onTriggerEnter(platform::Collider& other) {
    if (other.object().compareTag("Truck")) show(RewardPanel, true);
}

// Unlike GetReward's panel, this one closes again when the truck leaves.
void GetReward_truck::onTriggerExit(platform::Collider& other) {
    if (other.object().compareTag("Truck")) show(RewardPanel, false);
}

void GetReward_truck::describe(platform::TypeBuilder<GetReward_truck>& t) {
    t.field("RewardPanel", &GetReward_truck::RewardPanel);
}

// ---------------------------------------------------------------- Goal

void Goal::start() { show(panel, false); }

platform::Routine Goal::fun() {
    co_await platform::wait(1.0f);
    show(panel, false);
}

// The panel stays up for the second that fun waits, while obj stays on as the arrow's next target.
void Goal::onTriggerEnter(platform::Collider& other) {
    if (!other.object().compareTag("Udar")) return;
    show(panel, true);
    startRoutine(fun());
    show(obj, true);
    if (arrow && obj) arrow->Target = &obj->transform();
}

void Goal::describe(platform::TypeBuilder<Goal>& t) {
    t.field("obj", &Goal::obj).field("panel", &Goal::panel).field("arrow", &Goal::arrow);
}

// ---------------------------------------------------------------- LookAtCameraBehaviour

void LookAtCameraBehaviour::update() {
    // The camera is asked for every frame, because the player's view can change; without one the
    // billboard keeps its rotation.
    if (platform::Camera* cam = AIContoller::playerView()) transform().lookAt(cam->transform().position());
}

}  // namespace game
