/*
 * Runs the scene tree: transforms hold the parent links and poses, scene objects own components,
 * and components pass scheduling, routines and lifecycle hooks to the engine. World poses are
 * derived on demand by walking up the parents, with each transform caching its last result.
 * Activity flows the other way: setActive, setParent and attach lead to refreshActive or
 * activateComponent, which call awake, enable and disable hooks. Those hooks may change the tree
 * while it is being walked, so loops run over copies and flags are read again after each call.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace platform {

// ---------------------------------------------------------------- Component

Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && object_->activeInHierarchy();
}

// The flag is stored even while the object is inactive; no hook runs then, and activateComponent
// reads the flag when the object comes on.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_ || !object_->activeInHierarchy() || destroying_) return;
    Engine& e = object_->engine();
    if (on) {
        if (!awoken_) e.callAwake(*this);
        e.callEnable(*this);
    } else {
        e.callDisable(*this);
    }
}

void Component::invoke(const std::string& action, float delay) {
    object_->engine().schedule(*this, action, delay, -1);
}
void Component::invokeRepeating(const std::string& action, float delay, float period) {
    // Clamping keeps a negative period from reaching the engine as the -1 that invoke passes for a
    // single call.
    object_->engine().schedule(*this, action, delay, std::max(0.0f, period));
}
void Component::cancelInvoke(const std::string& action) { object_->engine().cancelScheduled(*this, &action); }
void Component::cancelInvoke() { object_->engine().cancelScheduled(*this, nullptr); }
bool Component::isInvoking(const std::string& action) const {
    return object_->engine().isScheduled(*this, action);
}
RoutineId Component::startRoutine(Routine routine) {
    return object_->engine().startRoutine(*this, std::move(routine));
}
void Component::stopRoutine(RoutineId id) { object_->engine().stopRoutine(id); }
void Component::stopAllRoutines() { object_->engine().stopRoutines(*this); }

// ---------------------------------------------------------------- Transform

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Walks one name per level through direct children: "a/b" takes child "a", then its child "b". The
// first match wins with no backtracking, so if two children are called "a" and only the second has
// a "b", the result is null.
Transform* Transform::find(const std::string& path) const {
    const Transform* at = this;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->object().name == part) {
                next = c;
                break;
            }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(at == this ? nullptr : at);
}

int Transform::siblingIndex() const {
    if (!parent_) {
        // A root has no parent list to search, so its index is its place among the engine's roots
        // of the same scene.
        auto roots = object().engine().roots(object().sceneHandle());
        auto it = std::find(roots.begin(), roots.end(), &object());
        return static_cast<int>(it - roots.begin());
    }
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // Clamped after the removal, so the upper bound means last place: with three children, index 5
    // becomes 2, behind the two that remain.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// A transform counts as a child of itself, which lets setParent refuse both itself and its
// descendants with one test.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(*this)) return;  // would make a loop
    // Pose and scene are read before the link changes, because all of them are worked out through
    // the old parent.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    SceneObject& self = object();
    int scene = self.sceneHandle();
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::find(s.begin(), s.end(), this));
    }
    parent_ = parent;
    // Stamp 0 marks the cached pose as not computed, so the next world() call rebuilds it under
    // the new parent.
    world_.stamp = 0;
    if (parent_)
        parent_->children_.push_back(this);
    else
        self.scene_ = scene;
    if (keepWorldPose) {
        setPosition(pos);
        setRotation(rot);
        // Scale is divided out per axis: a world scale of 6 under a parent scale of 2 becomes 3
        // locally. Where the parent's scale is 0, the world value is kept to avoid dividing by
        // zero.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        localScale = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                      ps.z != 0 ? scale.z / ps.z : scale.z};
    }
    // Comes last, so hooks that run from here see the new parent and the final pose.
    self.refreshActive(parent_ ? parent_->object().activeInHierarchy() : true);
}

void Transform::detachChildren() {
    // Each setParent call erases from children_, so the loop needs its own copy.
    auto copy = children_;
    for (Transform* c : copy) c->setParent(nullptr, true);
}

// Returns the cached pose, rebuilding it if the local values or the parent's stamp differ from
// those it was built with. Local fields can be assigned directly, hence the comparison instead of
// a changed flag. The parent is brought up to date first: if its stamp goes from 5 to 9, a child
// that remembers 5 rebuilds and takes a new stamp, and so on down the chain.
const Transform::WorldPose& Transform::world() const {
    // Stamps only need to differ between computations on one engine's thread.
    thread_local uint64_t lastStamp = 0;
    const WorldPose* up = parent_ ? &parent_->world() : nullptr;
    const uint64_t parentStamp = up ? up->stamp : 0;
    WorldPose& w = world_;
    if (w.stamp != 0 && w.parentStamp == parentStamp && w.localPosition == localPosition &&
        w.localRotation == localRotation && w.localScale == localScale)
        return w;
    const Mat4 local = glm::translate(Mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                       glm::scale(Mat4(1), localScale);
    w.matrix = up ? up->matrix * local : local;
    // Rotation and scale are composed separately because a matrix with uneven scale under a
    // rotation may hold shear and cannot be split back cleanly.
    w.rotation = up ? up->rotation * localRotation : localRotation;
    w.scale = up ? up->scale * localScale : localScale;
    w.localPosition = localPosition;
    w.localRotation = localRotation;
    w.localScale = localScale;
    w.parentStamp = parentStamp;
    w.stamp = ++lastStamp;
    return w;
}

Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPosition) : localPosition; }

void Transform::setPosition(const Vec3& world) {
    localPosition = parent_ ? parent_->inverseTransformPoint(world) : world;
}

Quat Transform::rotation() const { return parent_ ? world().rotation : localRotation; }

void Transform::setRotation(const Quat& world) {
    // Normalizing keeps rounding errors from building up over repeated turns.
    localRotation = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

Vec3 Transform::lossyScale() const { return parent_ ? world().scale : localScale; }

Transform::Pose Transform::worldPose() const {
    if (!parent_) return {localPosition, localRotation, localScale};
    const WorldPose& w = world();
    return {Vec3(w.matrix[3]), w.rotation, w.scale};
}

Mat4 Transform::localToWorld() const { return world().matrix; }

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(world().matrix * Vec4(p, 1)); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    // Undoes the ancestors' transforms first, then this one's translation, rotation and scale.
    // With no rotation, position 1 and scale 2, x = 5 gives 4, then 2. An axis with zero scale
    // yields 0.
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vec3 q = glm::inverse(localRotation) * (p - localPosition);
    return {localScale.x != 0 ? q.x / localScale.x : 0, localScale.y != 0 ? q.y / localScale.y : 0,
            localScale.z != 0 ? q.z / localScale.z : 0};
}

// The fourth component of 0 leaves out translation; rotation and scale still apply.
Vec3 Transform::transformVector(const Vec3& v) const { return Vec3(world().matrix * Vec4(v, 0)); }

void Transform::translate(const Vec3& delta, bool worldSpace) {
    // A local delta is turned by the rotation but not scaled, so its length stays in world units.
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::rotate(const Vec3& eulerDegrees, bool worldSpace) {
    Quat r = euler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (worldSpace)
        setRotation(r * rotation());
    else
        localRotation = glm::normalize(localRotation * r);
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat r = angleAxis(degrees, axis);
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // A target at almost the same position gives no direction, so the rotation is left alone.
    if (glm::length(d) > 1e-6f) setRotation(lookRotation(d, up));
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {}

SceneObject::~SceneObject() = default;

// Layers stay within 0 to 31, the bits a LayerMask can hold.
void SceneObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

// Only the root's scene_ counts; a child's own value may be stale, which is why setParent writes
// it when an object becomes a root.
int SceneObject::sceneHandle() const {
    const SceneObject* o = this;
    while (o->transform_->parent()) o = &o->transform_->parent()->object();
    return o->scene_;
}

void SceneObject::keepAcrossLoads() {
    SceneObject& root = transform_->root()->object();
    root.scene_ = Engine::kKeptScene;
}

bool SceneObject::keptAcrossLoads() const { return sceneHandle() == Engine::kKeptScene; }

std::string SceneObject::path() const {
    std::string p = name;
    for (const SceneObject* o = parentObject(); o; o = o->parentObject()) p = o->name + "/" + p;
    return p;
}

void SceneObject::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    refreshActive(transform_->parent() ? transform_->parent()->object().activeInHierarchy() : true);
}

void SceneObject::refreshActive(bool parentActive) {
    bool now = active_ && parentActive;
    // Children depend on this object only through this value, so an unchanged result ends the walk
    // for the whole subtree.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // While the engine is building or this object awaits destruction, only the flags are passed
    // down and no hooks run.
    if (engine_->building_ > 0 || destroyPending_) {
        for (Transform* c : std::vector<Transform*>(transform_->children())) c->object().refreshActive(now);
        return;
    }
    // Copies: hooks may add components or re-parent children while we walk.
    std::vector<Component*> comps;
    for (auto& c : components_) comps.push_back(c.get());
    for (Component* c : comps) {
        // The nested refreshActive call has already dealt with the components, so going on would
        // enable them on an inactive object.
        if (!activeInHierarchy_ && now) break;  // a hook switched us off again
        if (now)
            activateComponent(*c);
        else {
            engine_->callDisable(*c);
            engine_->stopRoutines(*c);
        }
    }
    // Passes the current member rather than `now`, since a hook may have changed it during the
    // loop.
    for (Transform* c : std::vector<Transform*>(transform_->children()))
        c->object().refreshActive(activeInHierarchy_);
}

// Awake runs even for a disabled component, enable only for an enabled one. Both flags are read
// after awake because that hook may switch off the component or the object.
void SceneObject::activateComponent(Component& c) {
    if (c.destroying_ || !activeInHierarchy_) return;
    if (!c.awoken_) engine_->callAwake(c);
    if (c.enabled_ && activeInHierarchy_) engine_->callEnable(c);
}

Component& SceneObject::attach(std::unique_ptr<Component> component, std::type_index type) {
    Component& c = *component;
    c.object_ = this;
    if (!c.type_) c.type_ = Registry::instance().find(type);
    // The Transform goes to the front of the list, and returns before engine registration and
    // activation.
    if (auto* t = dynamic_cast<Transform*>(&c)) {
        if (transform_) throw std::logic_error("an object has exactly one Transform");
        transform_ = t;
        components_.insert(components_.begin(), std::move(component));
        return c;
    }
    components_.push_back(std::move(component));
    engine_->registerComponent(c);
    if (engine_->building_ == 0 && activeInHierarchy_) activateComponent(c);
    return c;
}

}  // namespace platform
