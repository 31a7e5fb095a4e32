// Models from glTF 2.0 files (content/models/CATEGORY/NAME.glb or .gltf, "model:CATEGORY/NAME"): meshes,
// materials, embedded textures, the node tree, skins and clips; and the Model component that builds a model's
// nodes as child objects with mesh renderers, or a visible stand-in when the file cannot be read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/core/reflection.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace platform {

// An RGBA image decoded from a model file; materials name it as their texture.
struct ImageData {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
// Images by name ("Humans/Player#0"), shared by every renderer; the GL renderer looks here before files.
void addEmbeddedImage(const std::string& name, std::shared_ptr<const ImageData> image);
std::shared_ptr<const ImageData> embeddedImage(const std::string& name);

struct ModelNode {
    std::string name;
    int parent = -1;  // index into the model's nodes; -1 at the top
    Vec3 position{0};
    Quat rotation = kIdentity;
    Vec3 scale{1};
    int mesh = -1;
    int skin = -1;
};

struct ModelPrimitive {
    std::shared_ptr<const MeshData> mesh;
    int material = -1;  // index into the model's materials; -1 draws plain white
};

struct ModelSkin {
    std::vector<int> joints;  // node indices
    std::vector<Mat4> inverseBind;
};

class ModelAsset : public Asset {
  public:
    static constexpr const char* kKind = "model";
    std::string source;            // the file it came from
    std::vector<ModelNode> nodes;  // parents before children
    std::vector<std::vector<ModelPrimitive>> meshes;
    // Named "mat:CATEGORY/NAME#INDEX" as assets, so renderers that copy or save them keep them.
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<ModelSkin> skins;
    std::shared_ptr<ClipSet> clips;
    size_t byteSize = 0;  // vertex, index, image and key data as read; vertices leave once on the GPU

    int nodeIndex(const std::string& name) const;
};

// Reads a .glb or .gltf; `name` ("Car/Chevrolet") names its embedded images. Throws AssetError naming the
// file and the reason (not glTF, truncated, a missing buffer, an accessor outside its buffer, ...).
std::shared_ptr<ModelAsset> loadGltf(const std::string& file, const std::string& name);
// The winning content/models/NAME.glb, else .gltf.
std::shared_ptr<ModelAsset> loadModelFromContent(const std::string& name);

// Builds a model's nodes below its object: {"type": "Model", "model": "model:Car/Chevrolet"}. Each node
// becomes a child object of its name (a child of that name already there, e.g. from the template, is reused
// and takes the node's pose), so "#car/WheelFL" addresses the wheel. A file that cannot be read is logged
// with the file and the reason, and a magenta box stands in for it.
class Model : public Component {
  public:
    static void describe(TypeBuilder<Model>& b);

    // "model:Car/Chevrolet"; builds at once (during a scene build, before references resolve).
    void setModel(const std::string& key);
    const std::string& modelKey() const { return key_; }
    const ModelAsset* asset() const { return asset_.get(); }
    // Set when the file could not be read: the reason shown in the log, and a stand-in is drawn.
    const std::string& error() const { return error_; }

  private:
    void build();
    void buildStandIn();

    std::string key_;
    AssetRef<ModelAsset> asset_;
    std::string error_;
};

}  // namespace platform
