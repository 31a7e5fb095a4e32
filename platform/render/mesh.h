// Triangle meshes the renderers draw: the built-in shapes, meshes loaded from content/meshes, and meshes that
// code builds (the city generator's blocks). Plain data, so bounds and visibility work without a GPU.
#pragma once

#include <cstdint>
#include <functional>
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
    // Reads the arrays again, for meshes that came from a file. With it, a renderer frees the arrays once
    // they are on the GPU (a software renderer holds that copy in our memory as well), and reads them
    // again for a context that does not have them.
    std::function<std::shared_ptr<const MeshData>()> reload;

    void computeBounds();
    int triangleCount() const {
        return released_ ? releasedTriangles_ : static_cast<int>(indices.size() / 3);
    }
    bool skinned() const { return released_ ? releasedSkin_ : !joints.empty(); }
    // Frees the arrays, keeping the bounds, the triangle count and the skin flag; only a mesh with `reload`.
    void releaseArrays();
    bool released() const { return released_; }

  private:
    bool released_ = false, releasedSkin_ = false;
    int releasedTriangles_ = 0;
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
