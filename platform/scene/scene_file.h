// Scene and template files: parsed into plain prototypes (safe off the game thread), then built into live
// objects on it. A file with any fault is refused whole, naming the file, the JSON path and the problem.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace platform {

class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The most objects one scene or template file may expand to, its templates' copies included: a small file of
// templates that use each other can otherwise ask for more objects than the machine has memory.
inline constexpr size_t kMaxObjectsPerFile = 100000;

// The id namespace of one file, or of one use of a template.
struct PrototypeScope {};

// One component as a file describes it; fields are applied in order, each in the id scope it was written in.
struct ComponentPrototype {
    const TypeInfo* type = nullptr;
    struct Fields {
        Json values;        // an object of field name -> written value
        std::string where;  // file and JSON path of the component, for errors
        std::shared_ptr<PrototypeScope> scope;
    };
    std::vector<Fields> layers;
};

struct ObjectPrototype {
    std::string id;
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Vec3 rotation{0};
    Vec3 scale{1};
    std::vector<ComponentPrototype> components;
    std::vector<ObjectPrototype> children;
    std::shared_ptr<PrototypeScope> scope;  // where `id` is registered
    // A template's root: its id within the template, registered in the template's own scope.
    std::string templateId;
    std::shared_ptr<PrototypeScope> templateScope;
    std::string where;
};

// The objects of one scene or template file, ready to build.
struct Prototype {
    std::string name;    // the scene name, or the template path
    std::string source;  // the file it came from
    std::vector<ObjectPrototype> objects;
};

// Reads content/scenes/NAME.scene.json.
Prototype parseSceneFile(const std::string& sceneName);
// Reads content/resources/PATH.json (a single object).
Prototype parseTemplate(const std::string& resourcePath);
// From text already read; `source` names it in errors.
Prototype parseScene(const std::string& text, const std::string& source);

// Builds the prototype's objects into scene `sceneHandle` under `parent`, wakes them, and returns the roots.
// On any fault everything built so far is destroyed and SceneError is thrown. `beforeWake` runs once the
// whole tree is built and before any awake (a single load clears the old scenes there).
std::vector<SceneObject*> build(Engine& engine, const Prototype& prototype, int sceneHandle,
                                Transform* parent = nullptr, const std::function<void()>& beforeWake = {});

// Forgets template files read so far (the content folders changed).
void clearTemplateCache();

}  // namespace platform
