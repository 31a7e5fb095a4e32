// Scene loading as the game asks for it: single loads at the start of the next frame, additive loads parsed
// off the game thread, background unloads; resource templates by path and clones of live objects.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/scene_file.h"

namespace platform {

enum class LoadMode { Single, Additive };

// A load in flight; the loading screen reads its progress.
class LoadOperation {
  public:
    const std::string& sceneName() const { return name_; }
    float progress() const { return done_ ? 1.0f : parsed_ ? 0.9f : 0.0f; }
    bool isDone() const { return done_; }
    // Set when the load failed; the scenes stay as they were.
    const std::string& error() const { return error_; }

  private:
    friend class SceneManager;
    std::string name_;
    LoadMode mode_ = LoadMode::Single;
    std::future<Prototype> parsing_;
    bool parsed_ = false;
    bool done_ = false;
    std::string error_;
};

class SceneManager : public EngineSystem {
  public:
    explicit SceneManager(Engine& engine) : engine_(engine) {}
    static SceneManager& of(Engine& e) { return e.requireSystem<SceneManager>(); }

    // Replaces every scene (kept objects survive) at the start of the next frame.
    std::shared_ptr<LoadOperation> loadScene(const std::string& name);
    // Parses off the game thread; the objects arrive at the start of the frame after parsing finishes.
    std::shared_ptr<LoadOperation> loadSceneAsync(const std::string& name, LoadMode mode);
    // Removes a loaded scene's objects at the start of the next frame.
    void unloadSceneAsync(const std::string& name);
    // Loads now, for the program's first scene and for tests; throws SceneError and leaves the world as it
    // was.
    SceneInfo& loadNow(const std::string& name, LoadMode mode = LoadMode::Single);

    // Scripted runs wait for background parses at the next frame, so a run is the same on any machine.
    void setWaitForParses(bool on) { waitForParses_ = on; }

    std::string activeSceneName() const;
    bool isLoaded(const std::string& name) const;
    void applySceneLoads() override;

  private:
    SceneInfo& instantiateScene(const Prototype& p, LoadMode mode);
    void finish(LoadOperation& op);

    Engine& engine_;
    std::vector<std::shared_ptr<LoadOperation>> pending_;
    std::vector<std::string> unloads_;
    bool waitForParses_ = false;
};

// A copy of the template content/resources/PATH.json, placed in the world (or under `parent`, locally).
SceneObject& instantiate(const std::string& resourcePath, const Vec3& position = Vec3(0),
                         const Quat& rotation = Quat(1, 0, 0, 0), Transform* parent = nullptr);
// A copy of a live object with every registered field; references inside the copied tree point into the copy.
SceneObject& clone(SceneObject& original, const Vec3& position, const Quat& rotation,
                   Transform* parent = nullptr);

}  // namespace platform
