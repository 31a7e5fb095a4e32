// Triangle meshes the renderers draw: the built-in shapes, meshes loaded from content/meshes, and meshes that
// code builds (the city generator's blocks). Plain data, so bounds and visibility work without a GPU.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>

#include "platform/core/asset.h"
#include "platform/math/math.h"

namespace platform {

enum class Shape { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;      // per vertex, multiplied with the material; empty draws white
    std::vector<uint32_t> indices;  // triangles; (b - a) x (c - a) points out of the surface
    // Skinned meshes: four joints (indices into the skin's joint list) and their weights per vertex.
    std::vector<glm::u16vec4> joints;
    std::vector<Vec4> weights;
    Bounds bounds;  // local, filled by computeBounds

    void computeBounds();
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    bool skinned() const { return !joints.empty(); }
};

// One shared mesh per built-in shape: cube 1 m; sphere of radius 0.5; capsule and cylinder 2 m tall with
// radius 0.5 along y; plane 10 x 10 m facing up; quad 1 x 1 m facing -z.
std::shared_ptr<const MeshData> builtinMesh(Shape shape);

// A mesh asset, "mesh:NAME" from content/meshes/NAME.obj (positions with optional r g b colours, normals,
// uvs, polygon faces).
class MeshAsset : public Asset {
  public:
    static constexpr const char* kKind = "mesh";
    std::shared_ptr<const MeshData> data;
};

// Parses Wavefront OBJ text; throws AssetError naming `source` and the line on malformed input.
std::shared_ptr<MeshData> parseObj(const std::string& text, const std::string& source);

}  // namespace platform
