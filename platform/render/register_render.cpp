/*
 * Makes the render components known to the Registry by name, publishes frame statistics as static
 * properties, and installs the loaders for material, mesh, model and clip keys. The static
 * initialiser runs its block on the first call only, while the component registrations after it
 * run on every call. The loaders lean on each other: a material key with a '#' and a clips key
 * both load the model asset and hand out a part of it.
 */
#include "platform/render/register_render.h"

#include "platform/core/content.h"
#include "platform/render/model.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"

namespace platform {

void registerRenderTypes() {
    auto& reg = Registry::instance();
    static bool once = [&] {
        // The settings get their starting values here, and the hook lets the registry put them
        // back when it resets.
        RenderSettings::reset();
        reg.addResetHook(&RenderSettings::reset);
        TypeInfo& stats = reg.staticClass("RenderStats");
        // get is captured by value because the getter outlives this block. Each read asks for the
        // current engine again, so the numbers follow a new engine, and read 0 when there is none.
        auto stat = [&](const char* name, auto get) {
            addStaticProperty<int>(
                stats, name,
                [get] {
                    return Engine::exists() ? get(Engine::current().requireSystem<RenderSystem>().stats())
                                            : 0;
                },
                {});
        };
        stat("drawCalls", [](const RenderStats& s) { return s.drawCalls; });
        stat("shadowDrawCalls", [](const RenderStats& s) { return s.shadowDrawCalls; });
        stat("triangles", [](const RenderStats& s) { return s.triangles; });
        stat("visibleRenderers", [](const RenderStats& s) { return s.visibleRenderers; });
        addStaticProperty<float>(
            stats, "frameTimeMs",
            [] {
                return Engine::exists() ? Engine::current().requireSystem<RenderSystem>().stats().frameTimeMs
                                        : 0.0f;
            },
            {});

        Assets::instance().addLoader("mat", [](const std::string& name) -> std::shared_ptr<Asset> {
            // "Car/Chevrolet#2": the third material of that model.
            if (auto hash = name.find('#'); hash != std::string::npos) {
                auto model = AssetRef<ModelAsset>::load("model:" + name.substr(0, hash));
                const std::string index = name.substr(hash + 1);
                // An empty or non-numeric index is turned into materials.size(), which the range
                // check below rejects with the same message as a number that is too high. For
                // "Car/Chevrolet#2" the index is 2, which needs at least three materials.
                const size_t i = index.empty() || index.find_first_not_of("0123456789") != std::string::npos
                                     ? model->materials.size()
                                     : std::stoul(index);
                if (i >= model->materials.size())
                    throw AssetError("material \"" + name + "\": the model has " +
                                     std::to_string(model->materials.size()) + " materials");
                return model->materials[i];
            }
            const std::string rel = "materials/" + name + ".json";
            auto file = content().find(rel);
            if (!file)
                throw AssetError("material \"" + name + "\": no file " + rel + " in the content folders");
            return Material::parse(ContentFolders::readFile(*file), file->string());
        });
        Assets::instance().addLoader(
            "mesh",
            [](const std::string& name) -> std::shared_ptr<Asset> {
                const std::string rel = "meshes/" + name + ".obj";
                auto file = content().find(rel);
                if (!file)
                    throw AssetError("mesh \"" + name + "\": no file " + rel + " in the content folders");
                auto a = std::make_shared<MeshAsset>();
                auto data = parseObj(ContentFolders::readFile(*file), file->string());
                // Captures the path already found, so a reload reads that same file without
                // searching the content folders again. It has to be set before the move below,
                // after which the mesh is reached through a pointer to const.
                data->reload = [path = *file] {
                    return parseObj(ContentFolders::readFile(path), path.string());
                };
                a->data = std::move(data);
                return a;
            },
            Assets::Keep::whileUsed);
        Assets::instance().addLoader("model", [](const std::string& name) -> std::shared_ptr<Asset> {
            return loadModelFromContent(name);
        });
        // A model's clips come from the same loaded file.
        Assets::instance().addLoader("clips", [](const std::string& name) -> std::shared_ptr<Asset> {
            return AssetRef<ModelAsset>::load("model:" + name)->clips;
        });
        return true;
    }();
    (void)once;
    reg.add<Camera>("Camera");
    reg.add<GroundMarks>("GroundMarks");
    reg.add<Light>("Light");
    reg.add<MeshRenderer>("MeshRenderer");
    reg.add<Model>("Model");
    reg.add<ParticleEffect>("ParticleEffect");
    reg.add<RenderSettingsComponent>("RenderSettings");
}

}  // namespace platform
