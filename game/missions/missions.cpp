/*
 * Runs a mission from offer to reward or failure, following its row in kMissionTraits. Entering
 * the trigger opens the offer unless a mission is already running; StartMission raises the store's
 * flag and zeroes Point::point, and update drives the clock of a countdown or relay until the
 * counter reaches the target or time runs out. A run ends in collectReward, TimeOut or
 * MissionBreak, which all go through endRun. BoxScript reports a fallen load to MissionBreak, and
 * Animsetbool starts a new relay leg.
 */
#include "game/missions/missions.h"

#include <string>

#include "game/ambient/audio_control.h"
#include "game/missions/checkpoints.h"
#include "game/model/game_model.h"
#include "game/state/save.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace game {

namespace {

using MK = MissionKind;

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

void enable(const platform::Ref<platform::AudioSource>& s, bool on) {
    if (s) s->setEnabled(on);
}

// The store's "a mission runs" flag: it hides every other offer.
bool anyMissionRunning() { return Save::save && Save::save->ind_panel; }
void setAnyMissionRunning(bool on) {
    if (Save::save) Save::save->ind_panel = on;
}

void endMissionTrack() {
    if (AudioControl::sound) AudioControl::sound->End_mission();
}

// Null for a missing holder or one without children, so callers test the result before switching
// the cargo.
platform::SceneObject* firstChild(const platform::Ref<platform::SceneObject>& o) {
    return o && o->transform().childCount() > 0 ? &o->transform().child(0)->object() : nullptr;
}

}  // namespace

// The kind in a row picks the branches Mission takes: Cargo needs a truck and fails when the load
// falls, Countdown has one clock for the run, Relay has a clock that Animsetbool restarts, and
// Plain has none.
const MissionTraits kMissionTraits[15] = {
    {1, MK::Cargo, "Mission1", nullptr, "Truck", false, "Box1", true},
    {2, MK::Countdown, "Mission2", nullptr, "Target", true, nullptr, true},
    {3, MK::Relay, "Mission3", nullptr, "Target", true, nullptr, true},
    {4, MK::Plain, "Mission4", "Sign4", "Target", false, nullptr, false},
    {5, MK::Plain, "Mission5", "Sign5", "Target", true, nullptr, false},
    {6, MK::Plain, "Mission6", "Sign6", "Target", true, nullptr, false},
    {7, MK::Cargo, "Mission7", nullptr, "Truck", false, "Box2", true},
    {8, MK::Cargo, "Mission8", nullptr, "Truck", false, "Box3", true},
    {9, MK::Plain, "Mission9", "Sign9", "Horse", true, nullptr, false},
    {10, MK::Plain, "Mission010", nullptr, "Target", true, nullptr, true},
    {11, MK::Countdown, "Mission011", nullptr, "Target", true, nullptr, true},
    {12, MK::Countdown, "Mission012", "Sign12", "Target", true, nullptr, false},
    {13, MK::Relay, "Mission013", nullptr, "Target", true, nullptr, true},
    {14, MK::Plain, "Mission014", nullptr, "Target", true, nullptr, true},
    {15, MK::Plain, "Mission015", nullptr, "Target", true, nullptr, true},
};

// ---------------------------------------------------------------- Mission

void Mission::start() {
    if (traits_.keepsResult && model().finished(traits_.number)) {
        show(marker, false);
        if (traits_.kind == MK::Cargo) {
            show(BoxFinish, true);
            show(BoxStart, false);
        }
    }
    if (!traits_.keepsResult) {
        // These missions are never offered: nothing in the game shows their markers again.
        show(marker, false);
        show(sign, false);
    }
    // Countdown spends i itself, so the configured length is kept in j and copied back after a
    // success or a timeout.
    if (traits_.kind == MK::Countdown) j = i;
    if (traits_.kind == MK::Countdown || traits_.kind == MK::Relay)
        source = getComponent<platform::AudioSource>();
}

void Mission::onTriggerEnter(platform::Collider& other) {
    const platform::SceneObject& o = other.object();
    if (traits_.kind != MK::Cargo) {
        if (o.compareTag(traits_.offerTag) && !anyMissionRunning()) show(InfoPanel, true);
        return;
    }
    if (o.compareTag("Truck")) {
        if (!anyMissionRunning()) show(InfoPanel, true);
        // Set even while another mission blocks the offer: it records that the truck is inside,
        // which keeps TruckPanel from opening.
        Begin = true;
        // The driver comes in with the truck, sometimes a step before it: the truck is here now.
        show(TruckPanel, false);
    } else if (o.compareTag("Target") && !Begin) {
        show(TruckPanel, true);
    }
}

void Mission::onTriggerExit(platform::Collider& other) {
    const platform::SceneObject& o = other.object();
    if (traits_.kind != MK::Cargo) {
        if (o.compareTag(traits_.offerTag)) show(InfoPanel, false);
        return;
    }
    if (o.compareTag("Truck")) {
        show(InfoPanel, false);
        Begin = false;
    } else if (o.compareTag("Target")) {
        show(TruckPanel, false);
    }
}

void Mission::StartMission() {
    if (traits_.kind == MK::Relay) {
        show(slider, true);
        if (anim) anim->setBool("slid", true);
    }
    // The store's flag blocks the offers of other missions too, while running_ lets this one pay a
    // reward or be broken off.
    setAnyMissionRunning(true);
    running_ = true;
    // The counter counts every checkpoint entered, in a run or not: a run counts from its own start.
    Point::point = 0;
    show(InfoPanel, false);
    show(Arrow, true);
    if (traits_.counterOnScreen) {
        show(CheckpointPanel, true);
        show(CheckpointText, true);
    }
    show(CheckpointController, true);
    switch (traits_.kind) {
        case MK::Countdown:
            if (text) text->setEnabled(true);
            ind = true;
            break;
        case MK::Relay:
            ind = true;
            break;
        case MK::Cargo:
            // The holder is kept in Box, because collectReward and MissionBreak later switch off
            // its first child again.
            Box = platform::findWithTag(traits_.holderTag);
            if (platform::SceneObject* cargo = firstChild(Box)) cargo->setActive(true);
            show(BoxStart, false);
            break;
        case MK::Plain:
            break;
    }
}

void Mission::collectReward() {
    // A reward panel reached without a run, or shown again after one, pays nothing.
    if (!running_) {
        show(RewardPanel, false);
        return;
    }
    // Clearing running_ before paying sends a second call into the branch above, so one run pays
    // once.
    endRun();
    show(marker, false);
    if (AudioEffect)
        if (auto* s = AudioEffect->getComponent<platform::AudioSource>()) s->play();
    show(Arrow, false);
    if (traits_.counterOnScreen) {
        show(CheckpointPanel, false);
        show(CheckpointText, false);
    }
    show(RewardPanel, false);
    show(CheckpointController, false);
    show(sign, false);
    model().reward(money, gem);
    model().finishMission(traits_.number);
    Point::point = 0;
    endMissionTrack();
    if (traits_.kind == MK::Cargo) {
        show(BoxFinish, true);
        if (platform::SceneObject* cargo = firstChild(Box)) cargo->setActive(false);
    }
}

void Mission::endRun() {
    setAnyMissionRunning(false);
    running_ = false;
}

void Mission::update() {
    if (traits_.kind == MK::Countdown) countdown();
    if (traits_.kind == MK::Relay) relay();
}

// Counts i down in seconds. The label is written before the ind test, so it holds the full time
// even before a run; the cast drops the fraction, so 9.7 seconds left reads 9.
void Mission::countdown() {
    k = static_cast<int>(i);
    if (text) text->text = std::to_string(k);
    if (!ind) return;
    i -= platform::time().deltaTime;
    if (text) text->setEnabled(true);
    // Reaching the target count stops and rewinds the clock, but running_ stays set: the run
    // remains open until collectReward pays it.
    if (point == Point::point) {
        ind = false;
        i = j;
        if (text) {
            text->setEnabled(false);
            text->color = platform::Color(1, 1, 1, 1);
        }
        enable(source, false);
    }
    if (i <= 0) {
        // Rewound before TimeOut, so the next run has its full time and the warning test below no
        // longer sees a spent clock.
        i = j;
        TimeOut();
    }
    if (i <= kCountdownWarning) {
        if (text) text->color = platform::Color(1, 0, 0, 1);
        enable(source, true);
    }
}

// Counts i up, unlike countdown. Animsetbool sets it back to zero when a "Target" enters its
// trigger, so kRelayLeg limits one leg and not the whole run.
void Mission::relay() {
    if (ind) {
        i += platform::time().deltaTime;
        if (point == Point::point) {
            i = 0;
            ind = false;
            show(slider, false);
            enable(source, false);
        }
    }
    if (i >= kRelayLeg) {
        // Without this reset the leg would time out again on the next frame, since the test runs
        // even when ind is false.
        i = 0;
        TimeOut();
    }
    if (i >= kRelayWarning) enable(source, true);
}

// Fails a countdown or relay run. The marker and the model are left alone, so the mission can be
// offered again once endRun has cleared the store's flag.
void Mission::TimeOut() {
    show(Timepanel, true);
    startRoutine(pan());
    enable(source, false);
    ind = false;
    if (traits_.kind == MK::Countdown && text) {
        text->color = platform::Color(1, 1, 1, 1);
        text->setEnabled(false);
    }
    if (traits_.kind == MK::Relay) show(slider, false);
    endRun();
    show(Arrow, false);
    show(CheckpointPanel, false);
    show(CheckpointText, false);
    show(CheckpointController, false);
    Point::point = 0;
    endMissionTrack();
}

// Called by BoxScript when the load spills. The cargo is hidden and the box at the start comes
// back, so the mission can be taken again.
void Mission::MissionBreak() {
    // Several boxes can touch the ground in one step; the first ends the run.
    if (!running_) return;
    endRun();
    show(Arrow, false);
    show(RewardPanel, false);
    show(CheckpointController, false);
    Point::point = 0;
    endMissionTrack();
    if (platform::SceneObject* cargo = firstChild(Box)) cargo->setActive(false);
    show(BoxStart, true);
    show(FallPanel, true);
    startRoutine(pan());
}

platform::Routine Mission::pan() {
    co_await platform::wait(2.0f);
    // Cargo runs fail through MissionBreak and timed ones through TimeOut, so the kind tells which
    // panel is open.
    show(traits_.kind == MK::Cargo ? FallPanel : Timepanel, false);
}

// ---------------------------------------------------------------- BoxScript

namespace {

// Visits the box and its siblings, so one box acts for the whole load; a box without a parent is
// visited alone.
template <class F>
void forEachBox(platform::Transform& box, F f) {
    platform::Transform* group = box.parent();
    if (!group) {
        f(box);
        return;
    }
    for (platform::Transform* b : group->children()) f(*b);
}

}  // namespace

// A local pose, so the load can be restacked wherever its parent has been moved since.
void BoxScript::awake() {
    pos = transform().localPosition;
    rot = transform().localRotation;
}

// Undoes the freeze that a spill left on the boxes, so a load switched on for a new run can move
// again.
void BoxScript::onEnable() {
    forEachBox(transform(), [](platform::Transform& b) {
        if (auto* rb = b.object().getComponent<platform::Rigidbody>()) rb->constraints.clear();
    });
    Mis = platform::findWithTag(missionTag_);
}

// Touching a vehicle, the truck or another box is normal for a load; contact with other objects
// spills it. The whole group is restacked and frozen before the mission is told, because
// MissionBreak switches the cargo off.
void BoxScript::onCollisionEnter(const platform::Collision& c) {
    if (!c.object || c.object->compareTag("Vehicle") || c.object->compareTag("Box") ||
        c.object->compareTag("Truck"))
        return;
    forEachBox(transform(), [](platform::Transform& b) {
        if (auto* s = b.object().getComponent<BoxScript>()) b.localPosition = s->pos;
    });
    forEachBox(transform(), [](platform::Transform& b) {
        if (auto* s = b.object().getComponent<BoxScript>()) b.localRotation = s->rot;
    });
    forEachBox(transform(), [](platform::Transform& b) {
        if (auto* rb = b.object().getComponent<platform::Rigidbody>())
            rb->constraints = {platform::RigidbodyConstraint::FreezeAll};
    });
    if (Mis)
        if (auto* m = Mis->getComponent<Mission>()) m->MissionBreak();
}

// ---------------------------------------------------------------- relay triggers

void Animsetbool::onTriggerEnter(platform::Collider& other) {
    if (!other.object().compareTag("Target")) return;
    if (mission)
        if (auto* m = mission->getComponent<Mission>()) m->i = 0;
    if (obj) {
        obj->setActive(false);
        obj->setActive(true);
        if (auto* a = obj->getComponent<platform::Animator>()) a->setBool("slid", true);
    }
    // relay switches the warning sound on but doesn't silence it when i is set back from here, so
    // the previous leg's warning is stopped by hand.
    if (mission)
        if (auto* s = mission->getComponent<platform::AudioSource>()) s->setEnabled(false);
}

void Animsetbool::describe(platform::TypeBuilder<Animsetbool>& t) {
    t.field("mission", &Animsetbool::mission).field("obj", &Animsetbool::obj);
}

}  // namespace game
