#include "game/scenes/streaming.h"

#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"

namespace game {

void AdditiveLoad::describe(platform::TypeBuilder<AdditiveLoad>& b) {
    b.field("OpenScene", &AdditiveLoad::OpenScene);
    b.field("loaded", &AdditiveLoad::loaded);
    b.field("scenesToUnload", &AdditiveLoad::scenesToUnload);
}

void AdditiveLoad::start() { loaded = false; }

void AdditiveLoad::onTriggerEnter(platform::Collider&) { entered(); }
void AdditiveLoad::onTriggerExit(platform::Collider&) { left(); }

void AdditiveLoad::entered() {
    if (loaded) return;
    loaded = true;
    platform::SceneManager::of(object().engine()).loadSceneAsync(OpenScene, platform::LoadMode::Additive);
}

void AdditiveLoad::left() {
    loaded = false;
    scenesToUnload.push_back(OpenScene);
}

void AdditiveLoad::update() {
    if (scenesToUnload.empty()) return;
    auto& scenes = platform::SceneManager::of(object().engine());
    for (const std::string& name : scenesToUnload) scenes.unloadSceneAsync(name);
    scenesToUnload.clear();
}

void AdditiveTrig::describe(platform::TypeBuilder<AdditiveTrig>& b) {
    b.field("Camera", &AdditiveTrig::Camera);
}

void AdditiveTrig::update() {
    if (!Camera) return;
    platform::Vec3 c = Camera->position();
    transform().setPosition({c.x, transform().position().y, c.z});
    transform().setEulerAngles({0.0f, Camera->eulerAngles().y, 0.0f});
}

void ForLoading::describe(platform::TypeBuilder<ForLoading>& b) {
    b.field("obname", &ForLoading::obname);
    b.field("ob", &ForLoading::ob);
    b.field("ind", &ForLoading::ind);
}

void ForLoading::onTriggerEnter(platform::Collider&) { entered(); }
void ForLoading::onTriggerExit(platform::Collider&) { left(); }

void ForLoading::entered() {
    // One live copy at most: a second body entering while the first copy lives must not leave an orphan.
    if (ob || obname.empty()) return;
    std::string path = "objects/" + obname;
    // The copy stands where its template puts it, as a prop placed by the level designer.
    platform::Prototype p = platform::parseTemplate(path);
    const platform::ObjectPrototype& root = p.objects.front();
    ob = &platform::instantiate(path, root.position, platform::euler(root.rotation));
}

void ForLoading::left() {
    if (ob) platform::destroy(*ob);
    ob.reset();
}

void CleanUpAll::describe(platform::TypeBuilder<CleanUpAll>& b) {
    b.action("CleanupScene", &CleanUpAll::CleanupScene);
}

void CleanUpAll::CleanupScene() {
    // The options display kit is reached by its registered name, so this button works wherever the kit is
    // part of the build and does nothing where it is not.
    const platform::TypeInfo* kit = platform::Registry::instance().find("OptionsDisplay");
    if (!kit) return;
    platform::ResolveContext ctx;
    std::vector<platform::Ref<platform::Component>> found;
    for (platform::Component* c : object().engine().components())
        if (c && c->type() && c->type()->isA(kit)) found.emplace_back(c);
    for (auto& c : found)
        if (c) platform::invokeAction(*c, "CleanUp", platform::Json(), ctx);
}

}  // namespace game
