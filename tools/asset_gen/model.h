// A low-poly model as the generator builds it (flat-shaded meshes, named nodes, one optional skin, clips) and
// its glTF 2.0 binary form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace assets {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// Triangles with their own vertices (flat shading), a colour per vertex, and up to two joints per vertex.
struct Mesh {
    std::vector<vec3> positions, normals, colors;
    std::vector<vec2> uvs;  // written only when `textured` is set; else the file's point into its palette
    std::vector<glm::u8vec4> joints;
    std::vector<vec4> weights;
    bool textured = false;

    // Face normal from the winding: (b - a) x (c - a) points out.
    void triangle(vec3 a, vec3 b, vec3 c, vec3 color, vec2 ua = {}, vec2 ub = {}, vec2 uc = {});
    void quad(vec3 a, vec3 b, vec3 c, vec3 d, vec3 color);  // a b c d counter-clockwise seen from outside
    // A triangle whose corners blend joints `ja` and `jb` by their own weights of `ja`: straps that stretch.
    void blendedTriangle(vec3 a, vec3 b, vec3 c, vec3 color, int ja, int jb, vec3 weightsA);
    // Every vertex added from here on belongs to `joint` (a skin joint index), or blends two joints.
    void bindTo(int joint) { bindTo(joint, joint, 1); }
    void bindTo(int a, int b, float weightA);
    void append(const Mesh& other);
    size_t vertexCount() const { return positions.size(); }

  private:
    void vertex(vec3 p, vec3 n, vec3 color, vec2 uv);
    glm::u8vec4 joint_{0};
    vec4 weight_{1, 0, 0, 0};
};

struct Node {
    std::string name;
    int parent = -1;
    vec3 translation{0};
    quat rotation{1, 0, 0, 0};
    vec3 scale{1};
    int mesh = -1;
    bool skinned = false;
};

struct Material {
    std::string name;
    vec4 color{1};
    vec3 emissive{0};
};

struct MeshEntry {
    std::string name;
    Mesh mesh;
    int material;
};

// One animated property of one node: rotations as quaternions (x, y, z, w), translations in the first three.
struct Channel {
    int node;
    bool translation;
    std::vector<vec4> values;  // one per key of the clip
};

struct Clip {
    std::string name;
    std::vector<float> times;
    std::vector<Channel> channels;
};

class Model {
  public:
    int addNode(const std::string& name, int parent = -1, vec3 translation = vec3(0),
                quat rotation = quat(1, 0, 0, 0));
    int addMaterial(const std::string& name, vec4 color, vec3 emissive = vec3(0));
    // A node that carries `mesh` in the node's own frame.
    int addMeshNode(const std::string& name, Mesh mesh, int material, int parent = -1,
                    vec3 translation = vec3(0), quat rotation = quat(1, 0, 0, 0));
    // A mesh bound to the skin: its vertices are in model space at the rest pose.
    int addSkinnedMesh(const std::string& name, Mesh mesh, int material);
    // The skin's joints, in the order the meshes' joint indices count them.
    void setSkin(std::vector<int> jointNodes) { skin_ = std::move(jointNodes); }
    void addClip(Clip clip) { clips_.push_back(std::move(clip)); }

    Node& node(int i) { return nodes_[static_cast<size_t>(i)]; }
    // The mesh a node carries, to add geometry in that node's frame (fewer nodes, fewer draws).
    Mesh& meshOf(const std::string& nodeName);
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<int>& skin() const { return skin_; }
    const std::vector<MeshEntry>& meshes() const { return meshes_; }
    const std::vector<Material>& materials() const { return materials_; }
    const std::vector<Clip>& clips() const { return clips_; }
    int find(const std::string& name) const;  // -1 when absent
    // The node's transform in model space at the rest pose.
    glm::mat4 restWorld(int node) const;

    // The file is in the engine's frame, whose x axis points right (a left-handed world): the model as built
    // here (glTF's frame, +x on the model's left) is mirrored across x on the way out.
    std::vector<std::uint8_t> toGlb() const;

  private:
    Model mirrored() const;
    std::vector<std::uint8_t> glb() const;
    std::vector<Node> nodes_;
    std::vector<Material> materials_;
    std::vector<MeshEntry> meshes_;
    std::vector<int> skin_;
    std::vector<Clip> clips_;
};

}  // namespace assets
