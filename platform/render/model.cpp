/*
 * Turns a loaded ModelAsset into child objects below the object that holds the Model component,
 * and keeps the process-wide table of images embedded in models. setModel loads the asset; then
 * build lays out the nodes and fits their renderers, or, when loading throws AssetError,
 * buildStandIn puts a cube on the object itself. The image table stands apart from that path:
 * addEmbeddedImage and embeddedImage share it under one mutex, so they may be called from
 * different threads.
 */
#include "platform/render/model.h"

#include <mutex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {

namespace {

struct ImageStore {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const ImageData>> images;
    static ImageStore& instance() {
        static ImageStore s;
        return s;
    }
};

// Looks at immediate children only, so a node of the same name deeper in the tree is not taken by
// mistake.
Transform* directChild(Transform& parent, const std::string& name) {
    for (Transform* c : parent.children())
        if (c->object().name == name) return c;
    return nullptr;
}

}  // namespace

void addEmbeddedImage(const std::string& name, std::shared_ptr<const ImageData> image) {
    auto& s = ImageStore::instance();
    std::lock_guard g(s.lock);
    s.images[name] = std::move(image);
}

// Hands out shared ownership, so an image the caller holds survives its entry being replaced by a
// later addEmbeddedImage of that name.
std::shared_ptr<const ImageData> embeddedImage(const std::string& name) {
    auto& s = ImageStore::instance();
    std::lock_guard g(s.lock);
    auto it = s.images.find(name);
    return it == s.images.end() ? nullptr : it->second;
}

int ModelAsset::nodeIndex(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

void Model::describe(TypeBuilder<Model>& b) {
    b.property<std::string>(
         "model", [](const Model& m) { return m.modelKey(); },
         [](Model& m, std::string key) { m.setModel(key); })
        .property<std::string>(
            "error", [](const Model& m) { return m.error(); }, [](Model&, std::string) {});
}

void Model::setModel(const std::string& key) {
    // A key that already loaded or already failed is left alone, so repeating it neither rebuilds
    // the nodes nor logs the error again.
    if (key == key_ && (asset_ || !error_.empty())) return;
    key_ = key;
    asset_ = {};
    error_.clear();
    if (key.empty()) return;
    try {
        asset_ = AssetRef<ModelAsset>::load(key);
    } catch (const AssetError& e) {
        error_ = e.what();
        logError("{}: model {}: {}; drawing a stand-in", object().path(), key, error_);
        buildStandIn();
        return;
    }
    build();
}

void Model::buildStandIn() {
    // Magenta, about the size of a person or a small car, so the fault is seen where it sits.
    auto* r = object().getComponent<MeshRenderer>();
    if (!r) r = &object().addComponent<MeshRenderer>();
    r->shape = Shape::Cube;
    r->setColor({1, 0, 1, 1});
}

void Model::build() {
    const ModelAsset& m = *asset_;
    std::vector<Transform*> made(m.nodes.size(), nullptr);
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        // Parents come before children in the list, so made[n.parent] is already filled: node 3
        // with parent 1 reads what the second round stored.
        Transform& parent = n.parent < 0 ? transform() : *made[static_cast<size_t>(n.parent)];
        Transform* t = directChild(parent, n.name);
        if (!t) t = &object().engine().createObject(n.name, &parent).transform();
        t->localPosition = n.position;
        t->localRotation = n.rotation;
        t->localScale = n.scale;
        made[i] = t;
    }
    // Renderers wait for a second pass because a skin may name any node as a joint, and made must
    // be complete by then.
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        if (n.mesh < 0) continue;
        const auto& prims = m.meshes[static_cast<size_t>(n.mesh)];
        for (size_t p = 0; p < prims.size(); ++p) {
            // Further materials of one mesh draw from children of their own.
            SceneObject* holder = &made[i]->object();
            if (p > 0) {
                const std::string name = n.name + "." + std::to_string(p);
                Transform* t = directChild(*made[i], name);
                holder = t ? &t->object() : &object().engine().createObject(name, made[i]);
            }
            auto* r = holder->getComponent<MeshRenderer>();
            if (!r) r = &holder->addComponent<MeshRenderer>();
            r->setMeshData(prims[p].mesh);
            const int mat = prims[p].material;
            // substr(6) drops "model:", so material 2 of "model:Car/Chevrolet" loads as
            // "mat:Car/Chevrolet#2"; a negative index gives the renderer an empty material
            // reference.
            r->setSharedMaterial(mat < 0 ? AssetRef<Material>()
                                         : AssetRef<Material>::load("mat:" + asset_.key().substr(6) + "#" +
                                                                    std::to_string(mat)));
            if (n.skin >= 0) {
                const ModelSkin& s = m.skins[static_cast<size_t>(n.skin)];
                MeshRenderer::Skin skin;
                for (int j : s.joints) skin.joints.emplace_back(made[static_cast<size_t>(j)]);
                skin.inverseBind = s.inverseBind;
                r->setSkin(std::move(skin));
            }
        }
    }
}

}  // namespace platform
