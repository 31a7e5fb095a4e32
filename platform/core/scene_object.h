// Scene objects, their transforms and the components that give them behaviour, with every hook the engine
// calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/math/math.h"

namespace platform {

class Engine;
class SceneObject;
class Transform;
class TypeInfo;
// Defined by the physics and UI layers; components see them only through the hooks below.
class Collider;
struct Collision;
struct PointerEvent;

class Component : public Object {
  public:
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    const std::string& name() const;
    const TypeInfo* type() const { return type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Engine hooks, by the game's words. The per-frame ones left empty by a type record that they are, so
    // the engine stops calling them on that component (most of a city's components have none of them).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() { emptyHooks_ |= kUpdateHook; }
    virtual void fixedUpdate() { emptyHooks_ |= kFixedUpdateHook; }
    virtual void lateUpdate() { emptyHooks_ |= kLateUpdateHook; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onGui() { emptyHooks_ |= kOnGuiHook; }
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onAnimatorMove() {}
    virtual void onDrag(const PointerEvent&) {}

    // Scheduled calls of this component's own registered actions, on game time.
    void invoke(const std::string& action, float delay);
    void invokeRepeating(const std::string& action, float delay, float period);
    void cancelInvoke(const std::string& action);
    void cancelInvoke();
    bool isInvoking(const std::string& action) const;

    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

  private:
    friend class SceneObject;
    friend class Engine;
    // Bit 1 << n stands for the engine's hook list n.
    enum : uint8_t { kUpdateHook = 1, kFixedUpdateHook = 2, kLateUpdateHook = 4, kOnGuiHook = 8 };
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint8_t emptyHooks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
    bool destroying_ = false;
};

class Transform final : public Component {
  public:
    Vec3 localPosition{0};
    Quat localRotation = kIdentity;
    Vec3 localScale{1};

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const { return children_.at(static_cast<size_t>(i)); }
    Transform* root();
    // Child by name, or a slash-separated path of names below this transform.
    Transform* find(const std::string& path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setParent(Transform* parent, bool keepWorldPose = true);
    void detachChildren();
    bool isChildOf(const Transform& ancestor) const;

    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return platform::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(euler(degrees)); }
    Vec3 localEulerAngles() const { return platform::eulerAngles(localRotation); }
    void setLocalEulerAngles(const Vec3& degrees) { localRotation = euler(degrees); }
    Vec3 lossyScale() const;
    // Position, rotation and scale in the world in one read, for code that needs all three.
    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    Pose worldPose() const;

    Vec3 forward() const { return rotation() * vec3::forward; }
    Vec3 right() const { return rotation() * vec3::right; }
    Vec3 up() const { return rotation() * vec3::up; }
    void setForward(const Vec3& f) { setRotation(lookRotation(f)); }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
    Vec3 transformVector(const Vec3& local) const;

    void translate(const Vec3& delta, bool worldSpace = false);
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& worldTarget, const Vec3& up = vec3::up);

  private:
    friend class SceneObject;
    friend class Engine;
    // The world pose from the last read. The local fields are written directly, so a read checks them and
    // the parent's stamp instead of recomputing the whole chain: an unchanged chain costs a compare per
    // level.
    struct WorldPose {
        Vec3 localPosition{0};
        Quat localRotation = kIdentity;
        Vec3 localScale{1};
        uint64_t parentStamp = 0;
        uint64_t stamp = 0;  // 0 until computed, and after a change of parent
        Mat4 matrix{1};
        Quat rotation = kIdentity;
        Vec3 scale{1};
    };
    const WorldPose& world() const;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable WorldPose world_;
};

class SceneObject final : public Object {
  public:
    std::string name;
    std::string tag = "Untagged";

    ~SceneObject() override;

    Engine& engine() const { return *engine_; }
    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    bool compareTag(const std::string& t) const { return tag == t; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    // The scene this object belongs to (a root's scene; children share it).
    int sceneHandle() const;
    // Keeps this object's root, with all below it, across single scene loads.
    void keepAcrossLoads();
    bool keptAcrossLoads() const;
    bool destroyed() const { return destroyPending_; }
    // Slash-separated path from the scene root, for messages and scripts.
    std::string path() const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), typeid(T));
        return ref;
    }
    // Adds a component that was made elsewhere (the registry's factory), taking ownership.
    Component& attach(std::unique_ptr<Component> component, std::type_index type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* ch : transform_->children())
            if (T* t = ch->object().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parentObject())
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    SceneObject* parentObject() const {
        return transform_->parent() ? &transform_->parent()->object() : nullptr;
    }

  private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    SceneObject(Engine& engine, std::string name);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : getComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_->children()) ch->object().collectInChildren<T>(out, includeInactive);
    }
    void refreshActive(bool parentActive);
    void activateComponent(Component& c);

    Engine* engine_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    int scene_ = 0;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool graveyardBound_ = false;  // freed at the end of this destruction pass
};

inline Transform& Component::transform() const { return object_->transform(); }
inline const std::string& Component::name() const { return object_->name; }
template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return object_->getComponentInParent<T>();
}

}  // namespace platform
