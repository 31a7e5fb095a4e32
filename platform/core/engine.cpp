/*
 * Owns the running world and drives it frame by frame. runFrame fixes the order in which systems,
 * component hooks, timed calls and coroutines run. A component is registered, awoken and enabled,
 * then queued for its start, and from then on the hook lists call it. A delayed or normal destroy
 * just queues; runDestruction later runs the hooks and compact() frees the memory, after the lists
 * of raw pointers have been purged. One engine lives at a time, and the free functions reach it
 * through g_current.
 */
#include "platform/core/engine.h"

#include <algorithm>

#include "platform/core/asset.h"
#include "platform/core/reflection.h"

namespace platform {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine() {
    if (g_current) throw std::logic_error("only one engine may live at a time");
    g_current = this;
    scenes_.push_back({0, "", "", true});
    Assets::instance().clearCache();
}

Engine::~Engine() {
    // Hooks still run as the world goes, as on a scene unload.
    std::vector<SceneObject*> all;
    // Roots are enough, as freeObject takes the whole subtree. They are copied out because
    // destroyImmediate shrinks objects_.
    for (auto& o : objects_)
        if (!o->transform().parent()) all.push_back(o.get());
    destroyImmediate(all);
    // A coroutine handle does not free its frame, so those still left are destroyed by hand.
    for (auto& [id, r] : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    systems_.clear();
    // Cleared after the teardown above, since hooks that run there may still call time(), logger()
    // or Engine::current().
    g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

const Time& time() { return Engine::current().time(); }
Random& random() { return Engine::current().random(); }
Log& logger() { return Engine::current().log(); }
Device& device() { return Engine::current().device(); }

void Engine::addSystem(std::unique_ptr<EngineSystem> system) {
    EngineSystem& s = *system;
    // Keyed by the system's own class, not EngineSystem. A second system of the same class takes
    // over the entry, while both stay in systems_.
    systemsByType_[typeid(s)] = &s;
    systems_.push_back(std::move(system));
}

// ---------------------------------------------------------------- the frame

void Engine::runFrame(float realDelta) {
    realDelta = std::max(0.0f, realDelta);
    time_.unscaledDeltaTime = realDelta;
    // The cap applies before the scale: with a maximum of 0.25 and a scale of 2, a frame of 1
    // second advances time by 0.5 and unscaledTime by 1.
    time_.deltaTime = std::min(realDelta, time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDelta;
    ++time_.frameCount;

    forEachSystem([&](EngineSystem& s) { s.sampleInput(); });
    // Before runStarts, so that components enabled by a scene load start in this frame, ahead of
    // its first update.
    forEachSystem([&](EngineSystem& s) { s.applySceneLoads(); });
    runStarts();
    runFixedSteps();
    forEachRunning<&Component::update, 0>("update");
    runTimeline();
    forEachSystem([&](EngineSystem& s) { s.animate(time_.deltaTime); });
    forEachRunning<&Component::lateUpdate, 2>("lateUpdate");
    forEachSystem([&](EngineSystem& s) { s.render(); });
    forEachRunning<&Component::onGui, 3>("onGui");
    forEachSystem([&](EngineSystem& s) { s.present(); });
    // Last but for endFrame, so an object destroyed in update still gets lateUpdate and is there
    // for render and present.
    runDestruction();
    forEachSystem([&](EngineSystem& s) { s.endFrame(); });
}

void Engine::runStarts() {
    // Starts may enable more components; those start in this pass too.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // A component disabled and enabled again before its start is queued twice; the started_
        // test drops the second entry.
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        // Set before the call, so that start runs once even if it throws. forEachRunning skips
        // components until this is set.
        c->started_ = true;
        guarded(*c, "start", [c] { c->start(); });
    }
    // Those not started (disabled meanwhile) come back when enabled again.
    pendingStart_.clear();
}

void Engine::runFixedSteps() {
    // While paused the accumulator keeps its remainder for when time moves again.
    if (time_.timeScale <= 0) return;
    fixedAccumulator_ += time_.deltaTime;
    const float step = time_.fixedDeltaTime;
    const float frameDelta = time_.deltaTime;
    // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. The small
    // tolerance still runs a step when rounding leaves the sum just short of it.
    while (fixedAccumulator_ >= step - 1e-6) {
        fixedAccumulator_ -= step;
        time_.inFixedStep = true;
        // Code that reads deltaTime during fixedUpdate or the physics step must see the step
        // length. The frame's own value is put back after each step.
        time_.deltaTime = step;
        time_.fixedTime += step;
        forEachRunning<&Component::fixedUpdate, 1>("fixedUpdate");
        forEachSystem([&](EngineSystem& s) { s.physicsStep(step); });
        forEachSystem([&](EngineSystem& s) { s.dispatchContacts(); });
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
}

// Slot is both the index into hookRunners_ and the bit in emptyHooks_, so each hook must be used
// with its own slot number.
template <void (Component::*Hook)(), int Slot>
void Engine::forEachRunning(const char* name) {
    // Components added during the pass have not started and are skipped by the flag anyway.
    std::vector<Component*>& runners = hookRunners_[Slot];
    constexpr uint8_t empty = 1u << Slot;
    bool foundEmpty = false;
    const size_t n = runners.size();
    // Indexed and not iterated, because a hook may register components and so make the vector
    // reallocate.
    for (size_t i = 0; i < n; ++i) {
        Component* c = runners[i];
        if (!c->started_ || !c->enabled_ || c->destroying_ || !c->object_->activeInHierarchy_) continue;
        // Caught per component, so that one failing hook does not keep the rest from running.
        try {
            (c->*Hook)();
        } catch (const std::exception& e) {
            reportFault(*c, name, e.what());
        } catch (...) {
            reportFault(*c, name, "unknown exception");
        }
        foundEmpty |= (c->emptyHooks_ & empty) != 0;
    }
    // A component whose emptyHooks_ bit is set leaves this hook's list and stays in the others.
    // Erasing waits until the loop is over, so that no index shifts under it.
    if (foundEmpty) std::erase_if(runners, [](const Component* c) { return (c->emptyHooks_ & empty) != 0; });
}

void Engine::reportFault(const Component& c, const char* hook, const char* what) {
    logError("exception in {} ({}.{}): {}", c.object().path(), c.type() ? c.type()->name : "component", hook,
             what);
}

// ---------------------------------------------------------------- lifecycle

void Engine::registerComponent(Component& c) {
    components_.push_back(&c);
    // Enters every hook list at first; forEachRunning later drops it from those where it has
    // nothing to do.
    for (auto& runners : hookRunners_) runners.push_back(&c);
}

void Engine::callAwake(Component& c) {
    if (c.awoken_) return;
    // Set before the hook, so an awake that activates its own object does not run a second time.
    c.awoken_ = true;
    guarded(c, "awake", [&c] { c.awake(); });
}

void Engine::callEnable(Component& c) {
    // enabledCalled_ pairs the two hooks: onEnable does not repeat without an onDisable between,
    // and callDisable does nothing unless onEnable came first.
    if (c.enabledCalled_ || !c.isActiveAndEnabled()) return;
    c.enabledCalled_ = true;
    // Queued on each enable until started; runStarts sorts out repeats and those disabled again
    // meanwhile.
    if (!c.started_) pendingStart_.push_back(&c);
    guarded(c, "onEnable", [&c] { c.onEnable(); });
}

void Engine::callDisable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    guarded(c, "onDisable", [&c] { c.onDisable(); });
}

SceneObject& Engine::createObject(const std::string& name, Transform* parent) {
    return createObject(name, parent, true);
}

SceneObject& Engine::createObject(const std::string& name, Transform* parent, bool active) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, name));
    SceneObject& ref = *o;
    ref.scene_ = creationScene();
    ref.active_ = active;
    ref.activeInHierarchy_ = active;
    // Attached first, because the parent link below and freeObject use transform_ without testing
    // it.
    ref.attach(std::make_unique<Transform>(), typeid(Transform));
    objects_.push_back(std::move(o));
    if (parent) {
        ref.transform_->parent_ = parent;
        parent->children_.push_back(ref.transform_);
        // An active child of an inactive parent is inactive in the hierarchy until the parent is
        // activated.
        ref.activeInHierarchy_ = active && parent->object().activeInHierarchy();
    }
    return ref;
}

void Engine::activateTree(SceneObject& root) {
    if (!root.activeInHierarchy_ || root.destroyPending_) return;
    std::vector<Component*> comps;
    // Copied, as are the children below, because awake and onEnable may add components or children
    // and change the lists being walked.
    for (auto& c : root.components_) comps.push_back(c.get());
    for (Component* c : comps) root.activateComponent(*c);
    for (Transform* ch : std::vector<Transform*>(root.transform_->children())) activateTree(ch->object());
}

void Engine::destroy(SceneObject& o, float delay) {
    if (o.destroyPending_) return;
    if (delay > 0) {
        // Measured in scaled time, so a pause holds it up. The object is not marked yet and can
        // still be found until the delay is over; if it goes earlier, the Ref no longer leads to
        // it.
        delayedDestroy_.emplace_back(time_.time + delay, Ref<Object>(static_cast<Object*>(&o)));
        return;
    }
    // Hides the object from find() and the tag searches at once, although its hooks run on until
    // the end of the frame. It also makes a second destroy do nothing.
    o.destroyPending_ = true;
    pendingDestroy_.emplace_back(static_cast<Object*>(&o));
}

void Engine::destroy(Component& c, float delay) {
    if (c.destroying_) return;
    // An object cannot be without its Transform, so destroying that destroys the whole object.
    if (dynamic_cast<Transform*>(&c)) {
        destroy(c.object(), delay);
        return;
    }
    if (delay > 0) {
        delayedDestroy_.emplace_back(time_.time + delay, Ref<Object>(static_cast<Object*>(&c)));
        return;
    }
    // The component is not marked here, so it can be queued twice; freeComponent ignores the
    // second time.
    pendingDestroy_.emplace_back(static_cast<Object*>(&c));
}

void Engine::runDestruction() {
    if (!delayedDestroy_.empty()) {
        // Moves the due entries to the back in the order they were requested. Destroying them
        // without a delay puts them in pendingDestroy_, which is worked off below in the same
        // call.
        auto due = std::stable_partition(delayedDestroy_.begin(), delayedDestroy_.end(),
                                         [&](auto& d) { return d.first > time_.time; });
        for (auto it = due; it != delayedDestroy_.end(); ++it) {
            Object* o = it->second.get();
            if (auto* so = dynamic_cast<SceneObject*>(o))
                destroy(*so);
            else if (auto* c = dynamic_cast<Component*>(o))
                destroy(*c);
        }
        delayedDestroy_.erase(due, delayedDestroy_.end());
    }
    if (pendingDestroy_.empty()) return;
    // onDestroy may destroy more; those go in this pass too.
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        Object* o = pendingDestroy_[i].get();
        if (!o) continue;
        if (auto* so = dynamic_cast<SceneObject*>(o))
            freeObject(*so);
        else if (auto* c = dynamic_cast<Component*>(o))
            freeComponent(*c);
    }
    pendingDestroy_.clear();
    compact();
}

void Engine::destroyImmediate(SceneObject& o) { destroyImmediate(std::vector<SceneObject*>{&o}); }

void Engine::destroyImmediate(const std::vector<SceneObject*>& objects) {
    // Held as Refs because the hooks of one object may destroy another on the list.
    std::vector<Ref<SceneObject>> refs(objects.begin(), objects.end());
    for (auto& r : refs)
        if (r) freeObject(*r);
    compact();
}

// Ends a whole subtree but frees no memory: objects are marked with graveyardBound_ and stay valid
// until compact(), which the callers must run afterwards.
void Engine::freeObject(SceneObject& root) {
    if (root.graveyardBound_) return;
    std::vector<SceneObject*> tree;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        // The whole tree is marked before a hook runs, so a hook that destroys part of it again
        // returns early.
        o->destroyPending_ = true;
        o->graveyardBound_ = true;
        for (Transform* c : o->transform_->children()) stack.push_back(&c->object());
    }
    // Everything in the tree is disabled, and its routines and timed calls stopped, before the
    // first onDestroy. No onDestroy then meets a neighbour in the tree that is still enabled.
    for (SceneObject* o : tree)
        for (auto& c : o->components_) {
            callDisable(*c);
            c->destroying_ = true;
            stopRoutines(*c);
            cancelScheduled(*c, nullptr);
        }
    // A component that was never awoken gets no onDestroy.
    for (SceneObject* o : tree)
        for (auto& c : o->components_)
            if (c->awoken_) guarded(*c, "onDestroy", [&c] { c->onDestroy(); });
    // Systems hear of the objects while these still exist and can be read.
    for (SceneObject* o : tree) forEachSystem([&](EngineSystem& s) { s.objectDestroyed(*o); });
    // Just the top is unlinked from outside; the links within the tree go with it.
    if (Transform* p = root.transform_->parent_) {
        auto& s = p->children_;
        s.erase(std::find(s.begin(), s.end(), root.transform_));
        root.transform_->parent_ = nullptr;
    }
}

void Engine::freeComponent(Component& c) {
    if (c.destroying_) return;
    callDisable(c);
    c.destroying_ = true;
    stopRoutines(c);
    cancelScheduled(c, nullptr);
    if (c.awoken_) guarded(c, "onDestroy", [&c] { c.onDestroy(); });
    auto& list = c.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        // Kept in the graveyard and not freed here, because components_, hookRunners_ and
        // pendingStart_ still point to it until compact() runs.
        graveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Engine::compact() {
    // The raw pointers must go first: the tests read destroying_ from the components, whose memory
    // is freed by the clear at the end.
    std::erase_if(components_, [](Component* c) { return c->destroying_; });
    for (auto& runners : hookRunners_) std::erase_if(runners, [](Component* c) { return c->destroying_; });
    std::erase_if(pendingStart_, [](Component* c) { return c->destroying_; });
    for (auto& o : objects_)
        if (o->graveyardBound_) graveyard_.push_back(std::move(o));
    // Moving an object into the graveyard left a null pointer in its place.
    std::erase_if(objects_, [](auto& o) { return !o; });
    // Children before parents is not needed: objects do not own each other, the engine owns them all.
    graveyard_.clear();
}

// ---------------------------------------------------------------- finding

std::vector<SceneObject*> Engine::roots(int scene) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->transform_->parent_ && o->scene_ == scene && !o->graveyardBound_) out.push_back(o.get());
    return out;
}

std::vector<SceneObject*> Engine::allRoots() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->transform_->parent_ && !o->graveyardBound_) out.push_back(o.get());
    return out;
}

SceneObject* Engine::find(const std::string& path, bool includeInactive) const {
    auto usable = [&](const SceneObject* o) {
        return !o->destroyPending_ && (includeInactive || o->activeInHierarchy_);
    };
    // Searched from position 1, so a leading slash does not count as a separator. "Door" matches
    // an object at any depth, while "/Door" matches roots alone.
    size_t slash = path.find('/', 1);
    if (slash == std::string::npos && path[0] != '/') {
        for (auto& o : objects_)
            if (o->name == path && usable(o.get())) return o.get();
        return nullptr;
    }
    // "/World/Door" becomes "World/Door": the root is "World" and "Door" is looked up below it.
    std::string p = path[0] == '/' ? path.substr(1) : path;
    slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    for (auto& o : objects_) {
        if (o->transform_->parent_ || o->name != rootName || o->destroyPending_) continue;
        SceneObject* hit = o.get();
        if (slash != std::string::npos) {
            Transform* t = o->transform_->find(p.substr(slash + 1));
            hit = t ? &t->object() : nullptr;
        }
        // Roots may share a name, so when the path fails under one, the next is tried.
        if (hit && usable(hit)) return hit;
    }
    return nullptr;
}

SceneObject* Engine::findWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy_ && !o->destroyPending_) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy_ && !o->destroyPending_) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------- scenes

SceneInfo& Engine::addScene(const std::string& name, const std::string& path) {
    // Handles count up and are not given out again, so the handle of a removed scene finds
    // nothing.
    scenes_.push_back({nextScene_++, name, path, true});
    return scenes_.back();
}

void Engine::removeScene(int handle) {
    std::erase_if(scenes_, [&](auto& s) { return s.handle == handle; });
}

SceneInfo* Engine::scene(int handle) {
    for (auto& s : scenes_)
        if (s.handle == handle) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- scheduling

void Engine::schedule(Component& c, const std::string& action, float delay, float period) {
    Timed t{time_.time + std::max(0.0f, delay), nextSeq_++, Ref<Component>(&c), action, period, 0, false};
    timeline_.push_back(std::move(t));
    // std::greater turns the standard max-heap round, so that the entry due first is at the front
    // for runDue.
    std::push_heap(timeline_.begin(), timeline_.end(), std::greater<>());
}

void Engine::cancelScheduled(Component& c, const std::string* action) {
    auto drop = [&](const Timed& t) {
        // Entries with a routine id are waits of coroutines and are left to stopRoutines. A null
        // action drops all of the component's timed calls.
        return t.routine == 0 && t.owner.get() == &c && (!action || t.action == *action);
    };
    // Erasing from the middle breaks the heap order, so it is built anew.
    if (std::erase_if(timeline_, drop) > 0)
        std::make_heap(timeline_.begin(), timeline_.end(), std::greater<>());
}

bool Engine::isScheduled(const Component& c, const std::string& action) const {
    return std::any_of(timeline_.begin(), timeline_.end(), [&](const Timed& t) {
        return t.routine == 0 && t.owner.get() == &c && t.action == action;
    });
}

RoutineId Engine::startRoutine(Component& c, Routine routine) {
    // Takes the coroutine frame out of the Routine; from here on the engine has to destroy it, as
    // the refusal below does.
    Routine::Handle h = routine.release();
    if (!h) return 0;
    if (!c.object().activeInHierarchy() || c.destroying_) {
        logWarning("routine not started: {} is inactive", c.object().path());
        h.destroy();
        return 0;
    }
    RoutineId id = nextRoutine_++;
    routines_[id] = RoutineState{h, Ref<Component>(&c)};
    // Runs up to the first suspension right away, so the routine may already be over when its id
    // is returned.
    resumeRoutine(id);
    return id;
}

void Engine::resumeRoutine(RoutineId id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    Component* owner = it->second.owner.get();
    // An inactive object ends the routine for good, it does not pause it. Disabling just the
    // component has no such effect.
    if (!owner || owner->destroying_ || !owner->object().activeInHierarchy()) {
        finishRoutine(id);
        return;
    }
    // While this is set, stopRoutine merely marks the entry, so a routine that stops itself is not
    // destroyed while it runs.
    it->second.running = true;
    it->second.handle.resume();
    // Looked up again, because the routine may have started or finished others and changed the
    // map. Its own entry is still there, as running kept it from being erased.
    it = routines_.find(id);
    it->second.running = false;
    auto& promise = it->second.handle.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            reportFault(*owner, "routine", e.what());
        } catch (...) {
            reportFault(*owner, "routine", "unknown exception");
        }
        finishRoutine(id);
        return;
    }
    if (it->second.stopped || it->second.handle.done()) {
        finishRoutine(id);
        return;
    }
    Timed t{0, nextSeq_++, it->second.owner, {}, -1, id, promise.waitRealtime};
    auto& heap = t.realtime ? realtimeTimeline_ : timeline_;
    // Counted from now, with negative waits taken as 0. Realtime waits use unscaled time and so go
    // on while the game is paused.
    t.due = (t.realtime ? time_.unscaledTime : time_.time) + std::max(0.0f, promise.wait);
    heap.push_back(std::move(t));
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

void Engine::finishRoutine(RoutineId id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    if (it->second.handle) it->second.handle.destroy();
    routines_.erase(it);
}

void Engine::stopRoutine(RoutineId id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    if (it->second.running)
        it->second.stopped = true;  // freed when it suspends, never under its own feet
    else
        finishRoutine(id);
}

void Engine::stopRoutines(const Component& c) {
    if (routines_.empty()) return;
    // The ids are gathered first, because stopRoutine erases from the map being walked.
    std::vector<RoutineId> ids;
    for (auto& [id, r] : routines_)
        if (r.owner.get() == &c) ids.push_back(id);
    for (RoutineId id : ids) stopRoutine(id);
}

void Engine::runTimeline() {
    runDue(timeline_, time_.time);
    runDue(realtimeTimeline_, time_.unscaledTime);
}

void Engine::runDue(std::vector<Timed>& heap, double now) {
    // What comes due while we run waits for the next frame.
    const uint64_t limit = nextSeq_;
    while (!heap.empty() && heap.front().due <= now && heap.front().seq < limit) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        // Taken off the heap before the call, since the action may schedule or cancel and
        // rearrange the heap.
        Timed t = std::move(heap.back());
        heap.pop_back();
        if (t.routine) {
            resumeRoutine(t.routine);
            continue;
        }
        Component* c = t.owner.get();
        if (!c || c->destroying_) continue;
        if (t.period >= 0) {
            Timed again = t;
            // Counted from the due time and not from now, so calls do not drift: due at 1.0 with
            // period 0.5 and run at 1.2, the next is at 1.5. The minimum keeps a period of 0
            // moving forward.
            again.due = t.due + std::max(t.period, 1e-4f);
            again.seq = nextSeq_++;
            heap.push_back(std::move(again));
            // Queued again before the action runs, so that the action can cancel its own
            // repetition.
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        }
        ResolveContext ctx;
        guarded(*c, t.action.c_str(), [&] {
            if (!invokeAction(*c, t.action, Json(), ctx))
                logError("scheduled call to unknown action {} on {}", t.action, c->object().path());
        });
    }
}

}  // namespace platform
