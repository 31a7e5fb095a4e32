/*
 * Queues scene loads and unloads, carries them out in applySceneLoads, and makes live copies of
 * templates and objects. A queued load is a LoadOperation holding the future of its parse; once
 * that is ready, finish hands the prototype to instantiateScene, which calls build. loadNow skips
 * the queue and lets errors reach its caller, whereas finish logs them. instantiate and clone end
 * in build too, clone by first describing the live tree as a prototype.
 */
#include "platform/scene/scene_manager.h"

#include <chrono>
#include <unordered_map>

namespace platform {

std::shared_ptr<LoadOperation> SceneManager::loadScene(const std::string& name) {
    auto op = std::make_shared<LoadOperation>();
    op->name_ = name;
    op->mode_ = LoadMode::Single;
    // A deferred parse doesn't start here; it runs inside applySceneLoads, when its result is
    // waited for or taken.
    op->parsing_ = std::async(std::launch::deferred, [name] { return parseSceneFile(name); });
    pending_.push_back(op);
    return op;
}

std::shared_ptr<LoadOperation> SceneManager::loadSceneAsync(const std::string& name, LoadMode mode) {
    auto op = std::make_shared<LoadOperation>();
    op->name_ = name;
    op->mode_ = mode;
    op->parsing_ = std::async(std::launch::async, [name] { return parseSceneFile(name); });
    pending_.push_back(op);
    return op;
}

void SceneManager::unloadSceneAsync(const std::string& name) { unloads_.push_back(name); }

SceneInfo& SceneManager::loadNow(const std::string& name, LoadMode mode) {
    return instantiateScene(parseSceneFile(name), mode);
}

std::string SceneManager::activeSceneName() const {
    SceneInfo* s = engine_.scene(engine_.activeScene());
    return s ? s->name : "";
}

bool SceneManager::isLoaded(const std::string& name) const {
    for (auto& s : engine_.scenes())
        if (s.name == name) return true;
    return false;
}

// Adds the scene entry first because build needs its handle. For a single load the old scenes go
// in clearOthers, which build calls once the new tree stands but before it wakes, so a fault in
// the file's fields leaves them running.
SceneInfo& SceneManager::instantiateScene(const Prototype& p, LoadMode mode) {
    SceneInfo& info = engine_.addScene(p.name, p.source);
    int handle = info.handle;
    auto clearOthers = [&] {
        if (mode != LoadMode::Single) return;
        // Handles are collected first, since removing scenes would change the list being walked.
        std::vector<int> old;
        for (auto& s : engine_.scenes())
            if (s.handle != handle) old.push_back(s.handle);
        for (int h : old) {
            engine_.destroyImmediate(engine_.roots(h));
            engine_.removeScene(h);
        }
        engine_.setActiveScene(handle);
    };
    try {
        build(engine_, p, handle, nullptr, clearOthers);
    } catch (...) {
        engine_.removeScene(handle);
        throw;
    }
    return *engine_.scene(handle);
}

void SceneManager::finish(LoadOperation& op) {
    // Set before the outcome is known: a failed load is done too, with error_ saying why.
    op.done_ = true;
    try {
        // get() rethrows what the parse threw, so parse and build faults reach the same handler;
        // parsed_ stays unset in the first case.
        Prototype p = op.parsing_.get();
        op.parsed_ = true;
        instantiateScene(p, op.mode_);
    } catch (const std::exception& e) {
        op.error_ = e.what();
        engine_.log().write(LogLevel::Error, fmt::format("scene \"{}\" not loaded: {}", op.name_, e.what()));
    }
}

void SceneManager::applySceneLoads() {
    for (const std::string& name : unloads_) {
        std::vector<int> handles;
        for (auto& s : engine_.scenes())
            if (s.name == name) handles.push_back(s.handle);
        for (int h : handles) {
            engine_.destroyImmediate(engine_.roots(h));
            engine_.removeScene(h);
            // If the unloaded scene was still the active one, the first remaining scene takes
            // over; with none left, nothing is set.
            if (engine_.activeScene() == h && !engine_.scenes().empty())
                engine_.setActiveScene(engine_.scenes().front().handle);
        }
    }
    unloads_.clear();

    // Of the single loads asked for last frame only the latest counts; additive loads wait for their parse.
    std::shared_ptr<LoadOperation> single;
    std::vector<std::shared_ptr<LoadOperation>> ready, waiting;
    for (auto& op : pending_) {
        if (waitForParses_) op->parsing_.wait();
        // A deferred parse reports future_status::deferred, not timeout, so a plain loadScene
        // counts as ready at once.
        bool parsed = op->parsing_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
        if (!parsed) {
            waiting.push_back(op);
            continue;
        }
        if (op->mode_ == LoadMode::Single) {
            if (single) {
                single->done_ = true;
                single->error_ = "replaced by a later load";
            }
            single = op;
        } else {
            ready.push_back(op);
        }
    }
    // Replaced before finish runs, because objects that wake may ask for further loads; those
    // queue up for the next call.
    pending_ = std::move(waiting);
    // The single load goes first, as it would otherwise clear the additive scenes just built.
    if (single) finish(*single);
    for (auto& op : ready) finish(*op);
}

SceneObject& instantiate(const std::string& resourcePath, const Vec3& position, const Quat& rotation,
                         Transform* parent) {
    Prototype p = parseTemplate(resourcePath);
    // Both become the root's local values under `parent`, replacing the template's own; its scale
    // stays.
    p.objects.front().position = position;
    p.objects.front().rotation = eulerAngles(rotation);
    Engine& e = engine();
    return *build(e, p, e.creationScene(), parent).front();
}

namespace {

// Turns live handles that point into the copied tree into file references of the copy.
void remapRefs(Json& j, const std::unordered_map<const SceneObject*, std::string>& ids) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.empty() || s[0] != '&') return;
        Object* o = ResolveContext().resolve(s, nullptr);
        if (auto* so = dynamic_cast<SceneObject*>(o)) {
            // A handle to the object with id "c2" becomes "#c2", one to its Light "#c2:Light".
            // Handles to objects outside the tree keep their "&" form, so the copy points at the
            // same outside object.
            if (auto it = ids.find(so); it != ids.end()) j = "#" + it->second;
        } else if (auto* c = dynamic_cast<Component*>(o)) {
            if (auto it = ids.find(&c->object()); it != ids.end() && c->type())
                j = "#" + it->second + ":" + c->type()->name;
        }
    } else if (j.is_structured()) {
        for (auto& v : j) remapRefs(v, ids);
    }
}

ObjectPrototype describeLive(SceneObject& o, std::unordered_map<const SceneObject*, std::string>& ids,
                             const std::shared_ptr<PrototypeScope>& scope) {
    ObjectPrototype p;
    // The count before insertion gives ids in visiting order: the root is "c0", its first child
    // "c1", that child's first child "c2".
    p.id = "c" + std::to_string(ids.size());
    ids[&o] = p.id;
    p.name = o.name;
    p.tag = o.tag;
    p.layer = o.layer();
    p.active = o.activeSelf();
    p.position = o.transform().localPosition;
    p.rotation = eulerAngles(o.transform().localRotation);
    p.scale = o.transform().localScale;
    p.scope = scope;
    p.where = "clone of " + o.path();
    for (auto& c : o.components()) {
        const TypeInfo* t = c->type();
        // The Transform is carried by position, rotation and scale instead, and a type without
        // create couldn't be rebuilt.
        if (!t || !t->create || c.get() == &o.transform()) continue;
        Json values = Json::object();
        for (auto& f : t->fields) values[f.name] = f.access.save(c.get());
        p.components.push_back({t, {{std::move(values), p.where, scope}}});
    }
    for (int i = 0; i < o.transform().childCount(); ++i)
        p.children.push_back(describeLive(o.transform().child(i)->object(), ids, scope));
    return p;
}

void remapTree(ObjectPrototype& p, const std::unordered_map<const SceneObject*, std::string>& ids) {
    for (auto& c : p.components)
        for (auto& layer : c.layers) remapRefs(layer.values, ids);
    for (auto& ch : p.children) remapTree(ch, ids);
}

}  // namespace

SceneObject& clone(SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    std::unordered_map<const SceneObject*, std::string> ids;
    Prototype p;
    p.name = original.name;
    p.source = "clone of " + original.path();
    p.objects.push_back(describeLive(original, ids, std::make_shared<PrototypeScope>()));
    // Has to follow the full description of the tree, since a component may point to an object
    // that gets its id later.
    remapTree(p.objects.front(), ids);
    p.objects.front().position = position;
    p.objects.front().rotation = eulerAngles(rotation);
    Engine& e = original.engine();
    return *build(e, p, e.creationScene(), parent).front();
}

}  // namespace platform
