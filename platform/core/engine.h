// The engine instance: every live scene object, the frame in its fixed order, time, the scheduler and
// routines, deferred destruction, and the seams that physics, animation, rendering and audio fill.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace platform {

// A subsystem that takes part in the frame. Hooks run in the order systems were added.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void sampleInput() {}                  // 1
    virtual void applySceneLoads() {}              // 2
    virtual void physicsStep(float /*dt*/) {}      // 4, after every fixedUpdate of the step
    virtual void dispatchContacts() {}             // 4, after the physics step
    virtual void animate(float /*dt*/) {}          // 7
    virtual void render() {}                       // 9, before onGui
    virtual void present() {}                      // 9, after onGui
    virtual void endFrame() {}                     // after deferred destruction
    virtual void objectDestroyed(SceneObject&) {}  // just before an object is freed
};

struct SceneInfo {
    int handle = 0;
    std::string name;
    std::string path;  // the file it came from
    bool loaded = true;
};

class Engine {
  public:
    static constexpr int kKeptScene = -1;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // The engine of this process; game code reaches it through the free functions below.
    static Engine& current();
    static bool exists();

    // One frame of `realDelta` seconds of real time.
    void runFrame(float realDelta);
    // The game asked to quit; the runner ends the loop after this frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // --- objects
    SceneObject& createObject(const std::string& name, Transform* parent = nullptr);
    // Objects made inactive stay asleep (no awake) until first activated.
    SceneObject& createObject(const std::string& name, Transform* parent, bool active);
    void destroy(SceneObject& o, float delay = 0);
    void destroy(Component& c, float delay = 0);
    // Frees the object now, with its hooks; for scene unloads and tests, never from inside its own hooks.
    void destroyImmediate(SceneObject& o);
    void destroyImmediate(const std::vector<SceneObject*>& objects);
    // While one lives, new components wait to be woken by activateTree: a scene or template is built whole
    // before any awake runs, so awake sees every object of it.
    class BuildScope {
      public:
        explicit BuildScope(Engine& e) : e_(e) { ++e_.building_; }
        ~BuildScope() { --e_.building_; }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        Engine& e_;
    };
    // Wakes the components of a newly built tree (awake, onEnable), parents before children.
    void activateTree(SceneObject& root);

    // "Name" anywhere, or "Root/Child/Grandchild" from a scene root; inactive objects only when asked.
    SceneObject* find(const std::string& pathOrName, bool includeInactive = false) const;
    SceneObject* findWithTag(const std::string& tag) const;
    std::vector<SceneObject*> findAllWithTag(const std::string& tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (c && !c->destroying_ && (includeInactive || c->object().activeInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->destroying_ && (includeInactive || c->object().activeInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    const std::vector<Component*>& components() const { return components_; }
    std::vector<SceneObject*> roots(int scene) const;
    std::vector<SceneObject*> allRoots() const;
    size_t objectCount() const { return objects_.size(); }

    // --- scenes (loading itself belongs to the scene manager)
    SceneInfo& addScene(const std::string& name, const std::string& path);
    void removeScene(int handle);
    SceneInfo* scene(int handle);
    const std::vector<SceneInfo>& scenes() const { return scenes_; }
    int activeScene() const { return activeScene_; }
    void setActiveScene(int handle) { activeScene_ = handle; }
    // New objects are created in this scene: the active one unless a build names its own.
    int creationScene() const { return creationScene_ >= 0 ? creationScene_ : activeScene_; }
    // Returns the setting it replaces, so a build hands the choice back as it found it (following the
    // active scene, not pinned to whichever scene was active then).
    int setCreationScene(int handle) { return std::exchange(creationScene_, handle); }

    // --- frame parts
    Time& time() { return time_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    Device& device() { return device_; }

    void addSystem(std::unique_ptr<EngineSystem> system);
    template <class T>
    T* system() const {
        auto it = systemsByType_.find(typeid(T));
        return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    T& requireSystem();

    // --- scheduling (Component forwards here)
    void schedule(Component& c, const std::string& action, float delay, float period);
    void cancelScheduled(Component& c, const std::string* action);
    bool isScheduled(const Component& c, const std::string& action) const;
    RoutineId startRoutine(Component& c, Routine routine);
    void stopRoutine(RoutineId id);
    void stopRoutines(const Component& c);

    // Calls a hook of one component; an exception is logged with the object and component, and play goes on.
    template <class F>
    void guarded(Component& c, const char* hook, F&& f);
    void reportFault(const Component& c, const char* hook, const char* what);

  private:
    friend class SceneObject;
    friend class Component;
    struct Timed {
        double due;
        uint64_t seq;
        Ref<Component> owner;
        std::string action;  // a scheduled call when set
        float period = -1;   // repeating when >= 0
        RoutineId routine = 0;
        bool realtime = false;
        bool operator>(const Timed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct RoutineState {
        Routine::Handle handle;
        Ref<Component> owner;
        bool running = false;
        bool stopped = false;
    };

    void registerComponent(Component& c);
    void runStarts();
    void runFixedSteps();
    void runTimeline();
    void resumeRoutine(RoutineId id);
    void finishRoutine(RoutineId id);
    void runDestruction();
    void freeObject(SceneObject& o);
    void freeComponent(Component& c);
    void runDue(std::vector<Timed>& heap, double now);
    void callAwake(Component& c);
    void callEnable(Component& c);
    void callDisable(Component& c);
    template <void (Component::*Hook)(), int Slot>
    void forEachRunning(const char* name);
    void compact();
    // By index: a hook may create a system (a scene load wakes a component that asks for its server).
    template <class F>
    void forEachSystem(F&& f) {
        for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
    }

    Time time_;
    Random random_;
    Log log_;
    Device device_;
    double fixedAccumulator_ = 0;
    bool quitRequested_ = false;

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> components_;  // creation order; null where destroyed, squeezed at frame end
    // For each per-frame hook (update, fixedUpdate, lateUpdate, onGui), in creation order, the components not
    // yet found to leave it empty.
    std::vector<Component*> hookRunners_[4];
    std::vector<Component*> pendingStart_;
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<std::pair<double, Ref<Object>>> delayedDestroy_;
    std::vector<std::unique_ptr<Object>>
        graveyard_;  // freed after the destruction pass, so refs stay sane in it
    int building_ = 0;

    std::vector<SceneInfo> scenes_;
    int nextScene_ = 1;
    int activeScene_ = 0;
    int creationScene_ = -2;

    std::vector<Timed> timeline_;          // a heap on (due, seq), game time
    std::vector<Timed> realtimeTimeline_;  // the same, unscaled time
    uint64_t nextSeq_ = 1;
    std::unordered_map<RoutineId, RoutineState> routines_;
    RoutineId nextRoutine_ = 1;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
};

template <class F>
void Engine::guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        reportFault(c, hook, e.what());
    } catch (...) {
        reportFault(c, hook, "unknown exception");
    }
}

template <class T>
T& Engine::requireSystem() {
    if (T* s = system<T>()) return *s;
    auto s = std::make_unique<T>(*this);
    T& ref = *s;
    addSystem(std::move(s));
    return ref;
}

inline Engine& engine() { return Engine::current(); }
inline SceneObject* find(const std::string& path) { return engine().find(path); }
inline SceneObject* findWithTag(const std::string& tag) { return engine().findWithTag(tag); }
template <class T>
T* findObjectOfType() {
    return engine().template findObjectOfType<T>();
}
inline void destroy(SceneObject& o, float delay = 0) { engine().destroy(o, delay); }
inline void destroy(Component& c, float delay = 0) { engine().destroy(c, delay); }

}  // namespace platform
