/*
 * Builds low-poly models in memory and serialises them as binary glTF. Mesh calls append unshared
 * vertices, and Model keeps nodes, materials, meshes and clips in growing vectors that refer to
 * each other by index. On export, toGlb() mirrors a copy of the model, and glb() walks that copy,
 * passing every array to a GlbBuilder that collects the binary data and the JSON describing it.
 * Indices become file indices unchanged, so the export has to write each list in its stored order.
 * A joint binding applies only to vertices added after bindTo().
 */
#include "tools/asset_gen/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "tools/asset_gen/image_files.h"

namespace assets {

using nlohmann::json;

// ------------------------------------------------------------------------------------------------ mesh

void Mesh::vertex(vec3 p, vec3 n, vec3 color, vec2 uv) {
    // The six arrays grow together, so index i means the same vertex in each of them. Joint and
    // weight come from the latest bindTo().
    positions.push_back(p);
    normals.push_back(n);
    colors.push_back(color);
    uvs.push_back(uv);
    joints.push_back(joint_);
    weights.push_back(weight_);
}

void Mesh::triangle(vec3 a, vec3 b, vec3 c, vec3 color, vec2 ua, vec2 ub, vec2 uc) {
    // For a=(0,0,0), b=(1,0,0), c=(0,1,0) this gives (0,0,1). Its length is twice the triangle's
    // area, which is why a tiny length marks a degenerate one.
    vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-9f) return;  // degenerate: nothing to see, and no normal to give it
    n /= len;
    vertex(a, n, color, ua);
    vertex(b, n, color, ub);
    vertex(c, n, color, uc);
}

void Mesh::quad(vec3 a, vec3 b, vec3 c, vec3 d, vec3 color) {
    // Both halves share the diagonal a-c and keep the winding. If two neighbouring corners
    // coincide, one half is dropped and the quad becomes a single triangle.
    triangle(a, b, c, color, {0, 0}, {1, 0}, {1, 1});
    triangle(a, c, d, color, {0, 0}, {1, 1}, {0, 1});
}

void Mesh::blendedTriangle(vec3 a, vec3 b, vec3 c, vec3 color, int ja, int jb, vec3 w) {
    // triangle() adds nothing for a degenerate input. Counting from the old size makes the loop
    // run zero times then, and otherwise keeps the index into w within 0 to 2.
    size_t before = vertexCount();
    triangle(a, b, c, color);
    for (size_t i = before; i < vertexCount(); ++i) {
        float wa = w[static_cast<int>(i - before)];
        // Overwrites the current binding for these corners only; joint_ and weight_ stay as they
        // were for later geometry.
        joints[i] = glm::u8vec4(static_cast<std::uint8_t>(ja), static_cast<std::uint8_t>(jb), 0, 0);
        // The second weight is the remainder, so the pair sums to 1: a corner weight of 0.25
        // follows ja by a quarter and jb by three quarters.
        weights[i] = vec4(wa, 1 - wa, 0, 0);
    }
}

void Mesh::bindTo(int a, int b, float weightA) {
    // Indices are stored in one byte each, so they must lie in 0 to 255. They count positions in
    // the skin's joint list, not nodes.
    joint_ = glm::u8vec4(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), 0, 0);
    // Naming the same joint twice puts the full weight in the first slot and ignores weightA.
    weight_ = a == b ? vec4(1, 0, 0, 0) : vec4(weightA, 1 - weightA, 0, 0);
}

void Mesh::append(const Mesh& o) {
    // Vertices are copied without any transform and keep the joints they were bound to in `o`;
    // this mesh's current binding is not applied to them.
    positions.insert(positions.end(), o.positions.begin(), o.positions.end());
    normals.insert(normals.end(), o.normals.begin(), o.normals.end());
    colors.insert(colors.end(), o.colors.begin(), o.colors.end());
    uvs.insert(uvs.end(), o.uvs.begin(), o.uvs.end());
    joints.insert(joints.end(), o.joints.begin(), o.joints.end());
    weights.insert(weights.end(), o.weights.begin(), o.weights.end());
    // The flag covers the whole mesh: one textured part makes glb() write the stored uvs for every
    // vertex instead of palette cells.
    textured = textured || o.textured;
}

// ------------------------------------------------------------------------------------------------ model

int Model::addNode(const std::string& name, int parent, vec3 translation, quat rotation) {
    Node n;
    n.name = name;
    n.parent = parent;
    n.translation = translation;
    n.rotation = rotation;
    nodes_.push_back(n);
    // Nodes are only ever appended, so this index stays valid as the handle that parents, skin
    // joints and animation channels use.
    return static_cast<int>(nodes_.size()) - 1;
}

int Model::addMaterial(const std::string& name, vec4 color, vec3 emissive) {
    materials_.push_back({name, color, emissive});
    return static_cast<int>(materials_.size()) - 1;
}

int Model::addMeshNode(const std::string& name, Mesh mesh, int material, int parent, vec3 translation,
                       quat rotation) {
    int n = addNode(name, parent, translation, rotation);
    meshes_.push_back({name, std::move(mesh), material});
    // The index is taken after the push, so it names the mesh just stored.
    nodes_[static_cast<size_t>(n)].mesh = static_cast<int>(meshes_.size()) - 1;
    return n;
}

int Model::addSkinnedMesh(const std::string& name, Mesh mesh, int material) {
    int n = addMeshNode(name, std::move(mesh), material);
    // This flag makes glb() write joints and weights for the mesh and attach skin 0 to the node.
    nodes_[static_cast<size_t>(n)].skinned = true;
    return n;
}

Mesh& Model::meshOf(const std::string& nodeName) {
    int n = find(nodeName);
    if (n < 0 || nodes_[static_cast<size_t>(n)].mesh < 0)
        throw std::logic_error("no mesh node \"" + nodeName + "\"");
    // The reference points into meshes_, so adding another mesh node can invalidate it.
    return meshes_[static_cast<size_t>(nodes_[static_cast<size_t>(n)].mesh)].mesh;
}

int Model::find(const std::string& name) const {
    // With duplicate names the node added first wins.
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].name == name) return static_cast<int>(i);
    return -1;
}

glm::mat4 Model::restWorld(int i) const {
    const Node& n = nodes_[static_cast<size_t>(i)];
    // Scale applies first, then rotation, then translation, the order glTF defines for a node.
    glm::mat4 local = glm::translate(glm::mat4(1), n.translation) * glm::mat4_cast(n.rotation) *
                      glm::scale(glm::mat4(1), n.scale);
    // Recurses up to the root, so the parent chain must end at a negative parent.
    return n.parent < 0 ? local : restWorld(n.parent) * local;
}

namespace {

// Values go through a fixed grid so that last-bit differences between maths libraries never change a file.
float grid(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 65536.0) / 65536.0); }

// glTF's numeric codes for component types and, below, for buffer view targets.
constexpr int kFloat = 5126, kUShort = 5123, kUInt = 5125, kUByte = 5121;
constexpr int kArrayBuffer = 34962, kElementBuffer = 34963;

// Gathers the JSON document and the binary data side by side. Bytes are only appended, so offsets
// already written into the JSON stay true.
class GlbBuilder {
  public:
    json doc = json::object();

    int accessor(const void* data, size_t bytes, size_t count, int componentType, const char* type,
                 int target = 0, json min = nullptr, json max = nullptr) {
        while (bin_.size() % 4) bin_.push_back(0);
        // The offset is read after padding, so every view starts on a multiple of 4: after 6 bytes
        // of data the next view begins at 8. The length leaves the padding out.
        json view = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}};
        // Zero means no target, as for the inverse bind matrices, which are not vertex data.
        if (target) view["target"] = target;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin_.insert(bin_.end(), p, p + bytes);
        doc["bufferViews"].push_back(view);
        json acc = {{"bufferView", doc["bufferViews"].size() - 1},
                    {"componentType", componentType},
                    {"count", count},
                    {"type", type}};
        if (!min.is_null()) acc["min"] = min;
        if (!max.is_null()) acc["max"] = max;
        doc["accessors"].push_back(acc);
        return static_cast<int>(doc["accessors"].size()) - 1;
    }

    // Bytes with a buffer view of their own (an embedded image); returns the view's index.
    int view(const std::vector<std::uint8_t>& bytes) {
        while (bin_.size() % 4) bin_.push_back(0);
        doc["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes.size()}});
        bin_.insert(bin_.end(), bytes.begin(), bytes.end());
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }

    template <int N>
    int floats(const std::vector<glm::vec<N, float>>& v, const char* type, bool bounds = false) {
        std::vector<float> flat;
        flat.reserve(v.size() * N);
        json lo = json::array(), hi = json::array();
        // Starting from inverted extremes lets the first element set both bounds.
        glm::vec<N, float> mn(1e30f), mx(-1e30f);
        for (const auto& e : v)
            for (int k = 0; k < N; ++k) {
                // Bounds are taken from the rounded value that is stored, so min and max match the
                // data exactly.
                float g = grid(e[k]);
                flat.push_back(g);
                mn[k] = std::min(mn[k], g);
                mx[k] = std::max(mx[k], g);
            }
        // Requested for positions and key times, where glTF requires both bounds.
        if (bounds)
            for (int k = 0; k < N; ++k) {
                lo.push_back(mn[k]);
                hi.push_back(mx[k]);
            }
        return accessor(flat.data(), flat.size() * 4, v.size(), kFloat, type, kArrayBuffer,
                        bounds ? lo : json(nullptr), bounds ? hi : json(nullptr));
    }

    std::vector<std::uint8_t> glb() const {
        json d = doc;
        // Set on a copy at the end, because the length is known only once all data has been
        // appended. It is the unpadded size.
        d["buffers"] = json::array({{{"byteLength", bin_.size()}}});
        std::string text = d.dump();
        while (text.size() % 4) text.push_back(' ');
        // Both chunks must be a multiple of 4 long; JSON is padded with spaces and binary data
        // with zeros.
        std::vector<std::uint8_t> bin = bin_;
        while (bin.size() % 4) bin.push_back(0);
        std::vector<std::uint8_t> out;
        auto u32 = [&](std::uint32_t v) {
            // Lowest byte first whatever the host's byte order, so the first word below comes out
            // as the letters g, l, T, F.
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        };
        u32(0x46546C67);  // "glTF"
        u32(2);
        // A 12-byte header plus 8 bytes in front of each chunk: 100 bytes of JSON and 40 of data
        // give 168.
        u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
        u32(static_cast<std::uint32_t>(text.size()));
        u32(0x4E4F534A);  // JSON
        out.insert(out.end(), text.begin(), text.end());
        u32(static_cast<std::uint32_t>(bin.size()));
        u32(0x004E4942);  // BIN
        out.insert(out.end(), bin.begin(), bin.end());
        return out;
    }

  private:
    std::vector<std::uint8_t> bin_;
};

json vecJson(const float* v, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(grid(v[i]));
    return a;
}

}  // namespace

Model Model::mirrored() const {
    auto flip = [](vec3 v) { return vec3(-v.x, v.y, v.z); };
    // A rotation seen in the mirror turns the other way about the mirrored axis.
    auto flipRotation = [](vec4 q) { return vec4(q.x, -q.y, -q.z, q.w); };
    Model m = *this;
    for (Node& n : m.nodes_) {
        n.translation = flip(n.translation);
        // A turn about x keeps its sign while turns about y and z reverse. The quat constructor
        // takes w first, unlike the vec4 form used for channel values.
        n.rotation = quat(n.rotation.w, n.rotation.x, -n.rotation.y, -n.rotation.z);
    }
    for (MeshEntry& e : m.meshes_) {
        Mesh& mesh = e.mesh;
        for (vec3& p : mesh.positions) p = flip(p);
        for (vec3& n : mesh.normals) n = flip(n);
        // Mirroring turns every triangle inside out; swapping two corners turns it back.
        for (size_t i = 0; i + 2 < mesh.vertexCount(); i += 3) {
            // All six arrays must swap together, or a corner would take another corner's colour or
            // weights. This relies on each three consecutive vertices forming one triangle.
            std::swap(mesh.positions[i + 1], mesh.positions[i + 2]);
            std::swap(mesh.normals[i + 1], mesh.normals[i + 2]);
            std::swap(mesh.colors[i + 1], mesh.colors[i + 2]);
            std::swap(mesh.uvs[i + 1], mesh.uvs[i + 2]);
            std::swap(mesh.joints[i + 1], mesh.joints[i + 2]);
            std::swap(mesh.weights[i + 1], mesh.weights[i + 2]);
        }
    }
    // Keys replace a node's rest transform during playback, so they need the same mirroring as the
    // nodes.
    for (Clip& c : m.clips_)
        for (Channel& ch : c.channels)
            for (vec4& v : ch.values) v = ch.translation ? vec4(flip(vec3(v)), 0) : flipRotation(v);
    return m;
}

// Mirroring comes first so that the inverse bind matrices, computed in glb(), agree with the
// mirrored vertices. The model itself is unchanged.
std::vector<std::uint8_t> Model::toGlb() const { return mirrored().glb(); }

std::vector<std::uint8_t> Model::glb() const {
    GlbBuilder b;
    b.doc["asset"] = {{"version", "2.0"}, {"generator", "marrowvale asset generator"}};
    b.doc["scene"] = 0;

    // Colours travel as a palette texture: every colour of the model is a 4 x 4 cell of one small image and
    // each triangle's texture coordinates sit in its colour's cell. Any loader that draws textured materials
    // shows them, and a node stays one primitive (one draw) however many colours it has. A triangle's
    // coordinates do not change across it, so mipmapping never blends neighbouring cells.
    std::map<std::uint32_t, int> cells;
    auto key = [](vec3 c) {
        auto q = [](float v) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        // Packs a colour at 8 bits per channel: (1, 0.5, 0) becomes 0xFF8000. Colours that round
        // to the same key share a cell.
        return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
    };
    std::vector<bool> paletted(materials_.size(), false);
    for (const MeshEntry& e : meshes_) {
        if (e.mesh.textured) continue;
        // A material used only by textured meshes stays unmarked and gets no palette texture
        // below.
        paletted[static_cast<size_t>(e.material)] = true;
        for (vec3 c : e.mesh.colors) cells.emplace(key(c), 0);
    }
    constexpr int kCellPx = 4, kColumns = 8;
    int index = 0;
    // Cells are numbered in the map's sorted order, so the layout depends on the set of colours
    // and not on the order they were added.
    for (auto& [colour, cell] : cells) cell = index++;
    // Rounds up: 10 colours need 2 rows of 8.
    const int rows = std::max(1, (index + kColumns - 1) / kColumns);
    // Doubles until the square holds every column and row. Eight columns of 4 pixels already need
    // 32, and 9 rows push it to 64.
    int side = 8;
    while (side < kColumns * kCellPx || side < rows * kCellPx) side *= 2;
    auto cellUv = [&](vec3 c) {
        int cell = cells.at(key(c));
        // The half step aims at the cell's centre. Cell 10 is column 2, row 1, so with a side of
        // 32 it maps to (0.3125, 0.1875).
        return vec2((static_cast<float>(cell % kColumns) + 0.5f) * kCellPx / static_cast<float>(side),
                    (static_cast<float>(cell / kColumns) + 0.5f) * kCellPx / static_cast<float>(side));
    };
    if (!cells.empty()) {
        // Filling with 255 leaves alpha opaque, since the loop writes only red, green and blue.
        std::vector<std::uint8_t> px(static_cast<size_t>(side * side * 4), 255);
        for (const auto& [colour, cell] : cells)
            for (int y = 0; y < kCellPx; ++y)
                for (int x = 0; x < kCellPx; ++x) {
                    // Four bytes per pixel: cell 10 with a side of 32 starts at pixel 4 * 32 + 8 =
                    // 136, byte 544.
                    size_t at = static_cast<size_t>(
                        ((cell / kColumns * kCellPx + y) * side + cell % kColumns * kCellPx + x) * 4);
                    px[at] = static_cast<std::uint8_t>(colour >> 16);
                    px[at + 1] = static_cast<std::uint8_t>(colour >> 8);
                    px[at + 2] = static_cast<std::uint8_t>(colour);
                }
        std::vector<std::uint8_t> png = pngFile(side, side, px, 4);
        b.doc["images"].push_back(
            {{"name", "Palette"}, {"mimeType", "image/png"}, {"bufferView", b.view(png)}});
        // Nearest sampling without mipmaps: each cell is one flat colour.
        b.doc["samplers"].push_back({{"magFilter", 9728}, {"minFilter", 9728}});
        b.doc["textures"].push_back({{"sampler", 0}, {"source", 0}});
    }

    for (size_t i = 0; i < materials_.size(); ++i) {
        const Material& m = materials_[i];
        json pbr = {{"baseColorFactor", vecJson(glm::value_ptr(m.color), 4)},
                    {"metallicFactor", 0.0},
                    {"roughnessFactor", 0.85}};
        if (paletted[i]) pbr["baseColorTexture"] = {{"index", 0}};
        json mat = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
        if (m.emissive != vec3(0)) mat["emissiveFactor"] = vecJson(glm::value_ptr(m.emissive), 3);
        // glTF's default alpha mode ignores alpha, so a translucent colour has to ask for
        // blending.
        if (m.color.a < 1) mat["alphaMode"] = "BLEND";
        b.doc["materials"].push_back(mat);
    }

    for (const MeshEntry& e : meshes_) {
        const Mesh& m = e.mesh;
        // Also catches a mesh whose triangles were all degenerate and dropped.
        if (m.vertexCount() == 0) throw std::logic_error("mesh \"" + e.name + "\" has no triangles");
        json attrs;
        attrs["POSITION"] = b.floats(m.positions, "VEC3", true);
        attrs["NORMAL"] = b.floats(m.normals, "VEC3");
        if (m.textured) {
            attrs["TEXCOORD_0"] = b.floats(m.uvs, "VEC2");
        } else {
            std::vector<vec2> uv;
            uv.reserve(m.colors.size());
            // The lookup cannot miss, because the same colours went through the same key when the
            // cells were collected.
            for (vec3 c : m.colors) uv.push_back(cellUv(c));
            attrs["TEXCOORD_0"] = b.floats(uv, "VEC2");
        }
        bool skinned = false;
        // Matched by address, so `e` must stay a reference into meshes_ and not become a copy.
        for (const Node& n : nodes_)
            if (n.skinned && &meshes_[static_cast<size_t>(n.mesh)] == &e) skinned = true;
        if (skinned) {
            attrs["JOINTS_0"] = b.accessor(m.joints.data(), m.joints.size() * 4, m.joints.size(), kUByte,
                                           "VEC4", kArrayBuffer);
            attrs["WEIGHTS_0"] = b.floats(m.weights, "VEC4");
        }
        int indices;
        size_t n = m.vertexCount();
        // The largest 16-bit index written is 65534; glTF reserves 65535.
        if (n < 65536) {
            std::vector<std::uint16_t> idx(n);
            // Indices simply count up, because no vertices are shared.
            for (size_t i = 0; i < n; ++i) idx[i] = static_cast<std::uint16_t>(i);
            indices = b.accessor(idx.data(), n * 2, n, kUShort, "SCALAR", kElementBuffer);
        } else {
            std::vector<std::uint32_t> idx(n);
            for (size_t i = 0; i < n; ++i) idx[i] = static_cast<std::uint32_t>(i);
            indices = b.accessor(idx.data(), n * 4, n, kUInt, "SCALAR", kElementBuffer);
        }
        json prim = {{"attributes", attrs}, {"indices", indices}, {"material", e.material}, {"mode", 4}};
        b.doc["meshes"].push_back({{"name", e.name}, {"primitives", json::array({prim})}});
    }

    json roots = json::array();
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        json node = {{"name", n.name}};
        if (n.translation != vec3(0)) node["translation"] = vecJson(glm::value_ptr(n.translation), 3);
        if (n.rotation != quat(1, 0, 0, 0)) {
            // glTF stores w last.
            float q[4] = {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w};
            node["rotation"] = vecJson(q, 4);
        }
        if (n.scale != vec3(1)) node["scale"] = vecJson(glm::value_ptr(n.scale), 3);
        if (n.mesh >= 0) node["mesh"] = n.mesh;
        if (n.skinned) node["skin"] = 0;
        json children = json::array();
        // Nodes know only their parent while glTF lists children, so each node scans all the
        // others.
        for (size_t c = 0; c < nodes_.size(); ++c)
            if (nodes_[c].parent == static_cast<int>(i)) children.push_back(c);
        if (!children.empty()) node["children"] = children;
        b.doc["nodes"].push_back(node);
        if (n.parent < 0) roots.push_back(i);
    }
    b.doc["scenes"] = json::array({{{"nodes", roots}}});

    if (!skin_.empty()) {
        std::vector<glm::mat4> ibm;
        // Takes a vertex from model space into the joint's rest frame. The order follows skin_,
        // which is what the vertices' joint indices count.
        for (int j : skin_) ibm.push_back(glm::inverse(restWorld(j)));
        std::vector<float> flat;
        // Both glm and glTF store matrices column by column, so the values are copied straight
        // through.
        for (const glm::mat4& m : ibm)
            for (int k = 0; k < 16; ++k) flat.push_back(grid(glm::value_ptr(m)[k]));
        int acc = b.accessor(flat.data(), flat.size() * 4, ibm.size(), kFloat, "MAT4");
        b.doc["skins"].push_back({{"name", "Skeleton"},
                                  {"joints", skin_},
                                  {"skeleton", skin_.front()},
                                  {"inverseBindMatrices", acc}});
    }

    for (const Clip& c : clips_) {
        // One-component vectors let the key times go through the same floats() path as the other
        // data.
        std::vector<glm::vec<1, float>> t;
        for (float v : c.times) t.push_back(glm::vec<1, float>(v));
        // All channels of the clip share this time accessor, so each must hold exactly one value
        // per key time.
        int input = b.floats(t, "SCALAR", true);
        json anim = {{"name", c.name}};
        for (const Channel& ch : c.channels) {
            int output;
            if (ch.translation) {
                std::vector<vec3> v;
                // Translations use only x, y and z; the fourth component is dropped.
                for (const vec4& e : ch.values) v.push_back(vec3(e));
                output = b.floats(v, "VEC3");
            } else {
                output = b.floats(ch.values, "VEC4");
            }
            anim["samplers"].push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
            // Each channel refers to the sampler pushed just before it.
            anim["channels"].push_back(
                {{"sampler", anim["samplers"].size() - 1},
                 {"target", {{"node", ch.node}, {"path", ch.translation ? "translation" : "rotation"}}}});
        }
        b.doc["animations"].push_back(anim);
    }
    return b.glb();
}

}  // namespace assets
