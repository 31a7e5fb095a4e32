/*
 * Turns scene and template JSON into Prototype trees, and those trees into live engine objects.
 * Parsing touches no live object: Parser walks the document, expands a "template" key through the
 * shared TemplateCache and throws SceneError on a fault. Builder first creates the objects with
 * their components and records ids, then loads fields, where BuildContext turns "#id" text into
 * pointers; waking comes after both. The two halves meet in PrototypeScope: the parser makes one
 * for a file or template use, and the builder keys an id table by its address.
 */
#include "platform/scene/scene_file.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/bounded_json.h"
#include "platform/core/content.h"
#include "platform/core/project.h"

namespace platform {

namespace {

constexpr const char* kFormat = "marrowvale-scene/1";

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw SceneError(where + ": " + what);
}

Json parseJson(const std::string& text, const std::string& source) {
    try {
        return parseBoundedJson(text);
    } catch (const JsonError& e) {
        throw SceneError(source + ": " + e.what());
    }
}

// Template files are read once per run; each use builds fresh prototypes with their own id scope. A large
// template (the city's own, used once a visit) is read again at each use rather than held as a document
// several times its file's size for the rest of the run.
class TemplateCache {
  public:
    // The limit is inclusive: a file of 262144 bytes stays cached, one of 262145 is read and
    // parsed again at its next use.
    static constexpr std::uintmax_t kLargestKept = 256 * 1024;  // bytes of file

    static TemplateCache& instance() {
        static TemplateCache c;
        return c;
    }
    // For "Car/Chevrolet" the lookup is "resources/Car/Chevrolet.json". The string returned is the
    // path found, used both as cache key and as the source in errors. Shared ownership keeps the
    // document usable if clear() runs meanwhile.
    std::pair<std::shared_ptr<const Json>, std::string> get(const std::string& path) {
        std::string relative = "resources/" + path + ".json";
        auto file = content().find(relative);
        if (!file) throw SceneError("no template \"" + path + "\" (looked for content/" + relative + ")");
        std::string key = file->string();
        // Scenes may be parsed on several threads, so the lock covers lookup, parse and insert
        // together. It is released on return, before the caller recurses into nested templates,
        // which call get again.
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(key); it != cache_.end()) return {it->second, key};
        auto j = std::make_shared<const Json>(parseJson(ContentFolders::readFile(*file), key));
        std::error_code error;
        const auto bytes = std::filesystem::file_size(*file, error);
        if (!error && bytes <= kLargestKept) cache_.emplace(key, j);
        return {std::move(j), key};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        cache_.clear();
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Json>> cache_;
};

// Serves one source file. A template gets a Parser with its own source name and id set, but the
// object counter is shared, so the limit covers the whole expansion.
class Parser {
  public:
    // `objects` counts what the whole file expands to, across the parsers of its templates.
    Parser(std::string source, size_t& objects) : source_(std::move(source)), objects_(objects) {}

    // Starts from defaults, or from the template's finished root when there is a "template" key,
    // and lets the keys of `j` overwrite that. Keys left out keep the template's value, and
    // children are appended to the template's.
    ObjectPrototype object(const Json& j, const std::string& path,
                           const std::shared_ptr<PrototypeScope>& scope, int depth) {
        std::string where = source_ + ": " + path;
        if (!j.is_object()) fail(where, "expected an object");
        // Depth grows through children and template uses alike, so a template that contains itself
        // ends here instead of overflowing the stack. Roots start at 0; 64 passes and 65 is
        // refused.
        if (depth > 64) fail(where, "objects nested too deep (a template that contains itself?)");
        // An object that uses a template counts here and again when the inner parser reads the
        // template's root. The 100000th count passes, the next one fails.
        if (++objects_ > kMaxObjectsPerFile)
            fail(where, "expands to more than " + std::to_string(kMaxObjectsPerFile) +
                            " objects (templates that copy each other many times over?)");
        ObjectPrototype o;
        if (j.contains("template")) {
            const Json& t = j["template"];
            if (!t.is_string()) fail(where + "/template", "expected a resource path like \"Car/Chevrolet\"");
            auto [tj, file] = TemplateCache::instance().get(t.get<std::string>());
            Parser inner(file, objects_);
            auto templateScope = std::make_shared<PrototypeScope>();
            o = inner.object(*tj, "", templateScope, depth + 1);
            // The root keeps its template id inside the template, so the template's own references reach it.
            o.templateId = std::move(o.id);
            o.templateScope = std::move(templateScope);
            // A moved-from string has no guaranteed content, and the id must be empty:
            // Builder::create would register a non-empty one in the using file's scope, where the
            // template's id doesn't belong.
            o.id.clear();
        }
        // Read ahead of the loop so that component errors can quote the name whatever the key
        // order. A name that isn't a string is refused in the loop.
        if (j.contains("name") && j["name"].is_string()) o.name = j["name"].get<std::string>();
        o.where = where;
        o.scope = scope;
        for (auto& [key, v] : j.items()) {
            std::string at = path + "/" + key;
            auto bad = [&](const char* want) { fail(source_ + ": " + at, std::string("expected ") + want); };
            if (key == "id") {
                if (!v.is_string() && !v.is_number_integer()) bad("a string");
                // A numeric id is kept as text: 7 becomes "7", is reached as "#7" and clashes with
                // a written "7".
                o.id = v.is_string() ? v.get<std::string>() : std::to_string(v.get<int>());
                if (!ids_.insert(scope.get(), o.id))
                    fail(source_ + ": " + at, "id \"" + o.id + "\" used twice");
            } else if (key == "name") {
                if (!v.is_string()) bad("a string");
                o.name = v.get<std::string>();
            } else if (key == "tag") {
                if (!v.is_string()) bad("a string");
                o.tag = v.get<std::string>();
            } else if (key == "layer") {
                if (v.is_number_integer())
                    o.layer = v.get<int>();
                else if (v.is_string())
                    o.layer = project().layer(v.get<std::string>());
                else
                    bad("a layer name or number");
                if (o.layer < 0 || o.layer > 31) fail(source_ + ": " + at, "unknown layer " + jsonText(v));
            } else if (key == "active") {
                if (!v.is_boolean()) bad("true or false");
                o.active = v.get<bool>();
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vec3& out = key == "position" ? o.position : key == "rotation" ? o.rotation : o.scale;
                try {
                    loadFloats(&out[0], 3, v, "vector");
                } catch (const FieldError& e) {
                    fail(source_ + ": " + at, e.what());
                }
            } else if (key == "components") {
                if (!v.is_array()) bad("a list of components");
                for (size_t i = 0; i < v.size(); ++i) component(o, v[i], at + "/" + std::to_string(i), scope);
            } else if (key == "children") {
                if (!v.is_array()) bad("a list of objects");
                for (size_t i = 0; i < v.size(); ++i)
                    o.children.push_back(object(v[i], at + "/" + std::to_string(i), scope, depth + 1));
            } else if (key != "template") {
                fail(source_ + ": " + at, "unknown object key \"" + key + "\" (object \"" + o.name + "\")");
            }
        }
        return o;
    }

  private:
    // Adds one written component to `o` as a layer of values, on top of a template's component or
    // as a new one. Field names are checked here, their values not until Builder::applyFields.
    void component(ObjectPrototype& o, const Json& j, const std::string& path,
                   const std::shared_ptr<PrototypeScope>& scope) {
        std::string where = source_ + ": " + path;
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            fail(where, "expected a component like {\"type\": \"Name\", ...} (object \"" + o.name + "\")");
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type || !type->create)
            fail(where, "object \"" + o.name + "\": unknown component type \"" + typeName + "\"");
        Json values = Json::object();
        for (auto& [key, v] : j.items()) {
            if (key == "type") continue;
            // applyFields dereferences field(name) without a null test and relies on this check.
            if (!type->field(key))
                fail(where + "/" + key,
                     "object \"" + o.name + "\", component " + typeName + ": no field \"" + key + "\"");
            values[key] = v;
        }
        // The first layer's scope tells where a component began: a different scope means a
        // template. Two Lights written in one plain object stay two components, while a Light over
        // a template's Light becomes its next layer. With several matches the last one is taken.
        // front() needs a layer to exist, which the push at the end ensures.
        ComponentPrototype* target = nullptr;
        // A template's component of the same type is overridden, not doubled.
        for (auto& c : o.components)
            if (c.type == type && c.layers.front().scope != scope) target = &c;
        if (!target) {
            o.components.push_back({type, {}});
            target = &o.components.back();
        }
        // The template's layer comes before the using file's, and applyFields loads them in that
        // order, so the using file has the last word.
        target->layers.push_back({std::move(values), where, scope});
    }

    // Ids are unique per scope: one per file, one per template use.
    struct IdSet {
        std::unordered_map<const PrototypeScope*, std::vector<std::string>> seen;
        bool insert(const PrototypeScope* s, const std::string& id) {
            auto& v = seen[s];
            if (std::find(v.begin(), v.end(), id) != v.end()) return false;
            v.push_back(id);
            return true;
        }
    };
    std::string source_;
    size_t& objects_;
    IdSet ids_;
};

// Resolves "#id", "#id:Type", "#id/Child/Grandchild" and "#id/Child:Type" within one scope of the build.
class BuildContext : public ResolveContext {
  public:
    using Ids = std::unordered_map<std::string, SceneObject*>;
    explicit BuildContext(const Ids& ids) : ids_(ids) {}

    // Cuts off the type first, then the child path: "#car/Body/Door:Light" gives type "Light",
    // path "Body/Door" and id "car". `component` is the type the field wants; if neither it nor
    // the reference names one, the object itself is returned.
    Object* resolve(const std::string& ref, const TypeInfo* component) const override {
        if (ref.empty() || ref[0] != '#') {
            // Text starting with "&" is a live handle, which clone leaves in place for objects
            // outside the copied tree; the base class resolves it.
            if (!ref.empty() && ref[0] == '&') return ResolveContext::resolve(ref, component);
            throw FieldError("references are written \"#id\", \"#id:Type\" or \"#id/Child\", got \"" + ref +
                             "\"");
        }
        std::string body = ref.substr(1);
        std::string typeName;
        if (auto colon = body.find(':'); colon != std::string::npos) {
            typeName = body.substr(colon + 1);
            body = body.substr(0, colon);
        }
        std::string childPath;
        if (auto slash = body.find('/'); slash != std::string::npos) {
            childPath = body.substr(slash + 1);
            body = body.substr(0, slash);
        }
        auto it = ids_.find(body);
        if (it == ids_.end()) throw FieldError("no object with id \"" + body + "\" in this file");
        SceneObject* o = it->second;
        if (!childPath.empty()) {
            Transform* t = o->transform().find(childPath);
            if (!t) throw FieldError("object \"" + o->name + "\" has no descendant \"" + childPath + "\"");
            o = &t->object();
        }
        const TypeInfo* want = component;
        if (!typeName.empty()) {
            want = Registry::instance().find(typeName);
            if (!want) throw FieldError("unknown component type \"" + typeName + "\" in " + ref);
            if (component && !want->isA(component))
                throw FieldError(ref + " names a " + typeName + ", not a " + component->name);
        }
        if (!want) return o;
        for (auto& c : o->components())
            if (c->type() && c->type()->isA(want)) return c.get();
        throw FieldError("object \"" + o->name + "\" has no " + want->name + " for " + ref);
    }

  private:
    const Ids& ids_;
};

class Builder {
  public:
    Builder(Engine& e, const Prototype& p) : engine_(e), prototype_(p) {}

    std::vector<SceneObject*> run(int sceneHandle, Transform* parent,
                                  const std::function<void()>& beforeWake) {
        const int previousScene = engine_.setCreationScene(sceneHandle);
        std::vector<SceneObject*> roots;
        try {
            {
                Engine::BuildScope scope(engine_);
                for (auto& o : prototype_.objects) roots.push_back(&create(o, parent));
                // A second pass, because a reference may name an object that comes later in the
                // file; by now ids_ covers the whole tree.
                for (auto& [proto, obj] : built_) applyFields(*proto, *obj);
            }
        } catch (...) {
            engine_.setCreationScene(previousScene);
            std::vector<SceneObject*> doomed;
            // Children are listed as well as roots, since a fault inside create can leave objects
            // whose root hasn't reached `roots` yet.
            for (auto& b : built_) doomed.push_back(b.second);
            engine_.destroyImmediate(doomed);
            throw;
        }
        engine_.setCreationScene(previousScene);
        // Fields and references have loaded by now, so a fault in them can't get as far as
        // clearing the old scenes.
        if (beforeWake) beforeWake();
        for (SceneObject* r : roots) engine_.activateTree(*r);
        return roots;
    }

  private:
    SceneObject& create(const ObjectPrototype& p, Transform* parent) {
        SceneObject& o = engine_.createObject(p.name, parent, p.active);
        o.tag = p.tag;
        o.setLayer(p.layer);
        Transform& t = o.transform();
        t.localPosition = p.position;
        t.localRotation = euler(p.rotation);
        t.localScale = p.scale;
        if (!p.id.empty()) ids_[p.scope.get()][p.id] = &o;
        // A template root can be in two tables, say as "car1" in the using file's scope and as
        // "root" in the template's, both leading to the same object.
        if (!p.templateId.empty()) ids_[p.templateScope.get()][p.templateId] = &o;
        for (auto& c : p.components) o.attach(c.type->create(), c.type->cppType);
        built_.emplace_back(&p, &o);
        for (auto& ch : p.children) create(ch, &t);
        return o;
    }

    void applyFields(const ObjectPrototype& p, SceneObject& o) {
        // Components were attached in prototype order after the Transform.
        size_t index = 1;
        for (auto& c : p.components) {
            // Live components are found by counting, so this depends on create attaching them in
            // the same order: p.components[0] is live component 1.
            Component& comp = *o.components().at(index++);
            for (auto& layer : c.layers) {
                // Ids resolve in the scope the layer was written in: "#wheel" in a template means
                // that use's wheel, even if the using file has a "wheel" too. A scope without ids
                // gets an empty table here.
                BuildContext ctx(ids_[layer.scope.get()]);
                // Later layers load over earlier ones: a field written as 1 in the template and 2
                // in the using file is loaded twice and ends as 2.
                for (auto& [name, value] : layer.values.items()) {
                    try {
                        c.type->field(name)->access.load(&comp, value, ctx);
                    } catch (const std::exception& e) {
                        throw SceneError(layer.where + "/" + name + ": object \"" + p.name +
                                         "\", component " + c.type->name + ", field \"" + name +
                                         "\": " + e.what());
                    }
                }
            }
        }
    }

    Engine& engine_;
    const Prototype& prototype_;
    std::vector<std::pair<const ObjectPrototype*, SceneObject*>> built_;
    std::unordered_map<const PrototypeScope*, BuildContext::Ids> ids_;
};

}  // namespace

// Checks the format and the top-level keys before any object is parsed. One scope and one counter
// serve the whole list, so ids must be unique across it.
Prototype parseScene(const std::string& text, const std::string& source) {
    Json j = parseJson(text, source);
    if (!j.is_object()) fail(source, "expected a scene object");
    if (!j.contains("format") || j["format"] != kFormat)
        fail(source + ": /format", std::string("expected \"") + kFormat + "\"");
    Prototype p;
    p.source = source;
    if (j.contains("name")) {
        if (!j["name"].is_string()) fail(source + ": /name", "expected a string");
        p.name = j["name"].get<std::string>();
    }
    if (!j.contains("objects") || !j["objects"].is_array())
        fail(source + ": /objects", "expected a list of objects");
    for (auto& [key, v] : j.items())
        if (key != "format" && key != "name" && key != "objects")
            fail(source + ": /" + key, "unknown scene key");
    size_t expanded = 0;
    Parser parser(source, expanded);
    auto scope = std::make_shared<PrototypeScope>();
    const Json& objects = j["objects"];
    p.objects.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        p.objects.push_back(parser.object(objects[i], "/objects/" + std::to_string(i), scope, 0));
    return p;
}

Prototype parseSceneFile(const std::string& sceneName) {
    std::string relative = "scenes/" + sceneName + ".scene.json";
    auto file = content().find(relative);
    if (!file) throw SceneError("no scene \"" + sceneName + "\" (looked for content/" + relative + ")");
    Prototype p = parseScene(ContentFolders::readFile(*file), file->string());
    // instantiateScene registers the scene under this name, so a name written in the file takes
    // precedence over the one it was requested by.
    if (p.name.empty()) p.name = sceneName;
    return p;
}

// The result holds exactly one object, which instantiate relies on when it takes front().
Prototype parseTemplate(const std::string& resourcePath) {
    auto [j, file] = TemplateCache::instance().get(resourcePath);
    size_t expanded = 0;
    Parser parser(file, expanded);
    Prototype p;
    p.name = resourcePath;
    p.source = file;
    p.objects.push_back(parser.object(*j, "", std::make_shared<PrototypeScope>(), 0));
    return p;
}

std::vector<SceneObject*> build(Engine& engine, const Prototype& prototype, int sceneHandle,
                                Transform* parent, const std::function<void()>& beforeWake) {
    return Builder(engine, prototype).run(sceneHandle, parent, beforeWake);
}

void clearTemplateCache() { TemplateCache::instance().clear(); }

}  // namespace platform
