// glTF 2.0 through tinygltf: the file is parsed by the library, every accessor is checked against its buffer
// here before a byte of it is read, since the library trusts the file's offsets.
#include <tiny_gltf.h>

#include <cstring>
#include <fstream>

#include "platform/core/content.h"
#include "platform/render/model.h"

namespace platform {

namespace {

// Turns accessors of one parsed model into flat vectors of numbers. The reading methods take their
// pointer from checked(), so no address is formed before the ranges have been compared, and each
// failure leaves through fail() with the file's path in front.
class Reader {
  public:
    Reader(const tinygltf::Model& m, std::string source) : m_(m), source_(std::move(source)) {}

    // Public because readPrimitive and loadGltf report their own errors through it too. Being
    // noreturn, it lets the code after a failed check rely on the checked condition.
    [[noreturn]] void fail(const std::string& why) const { throw AssetError(source_ + ": " + why); }

    // Reads `components` numbers per element of accessor `index` as floats (normalised integers scaled).
    std::vector<float> floats(int index, int components, const std::string& what) const {
        // The View is a temporary; binding it to a const reference keeps it alive to the end of
        // the method. An accessor with a count of 0 passes and gives an empty vector.
        const auto& [a, base, stride] = checked(index, components, what);
        std::vector<float> out(a->count * static_cast<size_t>(components));
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a->componentType));
        for (size_t e = 0; e < a->count; ++e)
            for (int c = 0; c < components; ++c) {
                // Elements are a stride apart, components within one are packed. With a stride of
                // 20 and 4-byte floats, component 1 of element 2 lies at base + 2 * 20 + 4 = 44
                // bytes.
                const uint8_t* p = base + e * stride + static_cast<size_t>(c * size);
                out[e * static_cast<size_t>(components) + static_cast<size_t>(c)] =
                    number(p, a->componentType, a->normalized);
            }
        return out;
    }

    // For vertex indices and joint numbers: the narrower types are widened to 32 bits. Floats are
    // refused rather than truncated, and signed types are accepted as long as no value is
    // negative.
    std::vector<uint32_t> integers(int index, int components, const std::string& what) const {
        const auto& [a, base, stride] = checked(index, components, what);
        if (a->componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) fail(what + ": expected integers");
        std::vector<uint32_t> out(a->count * static_cast<size_t>(components));
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a->componentType));
        for (size_t e = 0; e < a->count; ++e)
            for (int c = 0; c < components; ++c) {
                // Read as the integers they are: through a float, large indices would round (or overflow).
                int64_t v = integer(base + e * stride + static_cast<size_t>(c * size), a->componentType);
                if (v < 0) fail(what + ": negative value " + std::to_string(v));
                out[e * static_cast<size_t>(components) + static_cast<size_t>(c)] = static_cast<uint32_t>(v);
            }
        return out;
    }

    // Checks only that the accessor exists and reads none of its data, so vertex counts can be
    // compared before anything is decoded. checked() calls it for the check alone and ignores the
    // result.
    size_t count(int index, const std::string& what) const {
        if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size())
            fail(what + ": accessor " + std::to_string(index) + " does not exist");
        return m_.accessors[static_cast<size_t>(index)].count;
    }

  private:
    // Where an accessor's first element lies and how far apart the elements are. Both pointers
    // lead into the model, so a View is good only while the model lives.
    struct View {
        const tinygltf::Accessor* accessor;
        const uint8_t* base;
        size_t stride;
    };

    // The checks build on each other: the accessor's index, then its type, its buffer view, that
    // view's buffer, and last the byte ranges. Each one makes the next lookup possible, so their
    // order matters.
    View checked(int index, int components, const std::string& what) const {
        count(index, what);
        const tinygltf::Accessor& a = m_.accessors[static_cast<size_t>(index)];
        const std::string name = what + " (accessor " + std::to_string(index) + ")";
        if (tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != components)
            fail(name + ": expected " + std::to_string(components) + " components per element");
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        // Must come before the size is cast to size_t below, where a negative one would become a
        // huge number.
        if (size <= 0) fail(name + ": unknown component type " + std::to_string(a.componentType));
        // A sparse accessor replaces some of its elements from a second list. Reading the base
        // data alone would give wrong values without a word.
        if (a.sparse.isSparse) fail(name + ": sparse accessors are not supported");
        // An accessor with no buffer view carries -1 here and is refused as well.
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size())
            fail(name + ": buffer view " + std::to_string(a.bufferView) + " does not exist");
        const tinygltf::BufferView& v = m_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m_.buffers.size())
            fail(name + ": buffer " + std::to_string(v.buffer) + " does not exist");
        const tinygltf::Buffer& b = m_.buffers[static_cast<size_t>(v.buffer)];
        const size_t element = static_cast<size_t>(size * components);
        // A stride of 0 means tightly packed, so the step is the element's own size: 12 bytes for
        // three floats.
        const size_t stride = v.byteStride ? v.byteStride : element;
        if (v.byteOffset + v.byteLength > b.data.size())
            fail(name + ": buffer view runs past the end of its buffer (" + std::to_string(b.data.size()) +
                 " bytes)");
        // The last element needs only its own bytes, not a whole stride: 3 positions of 12 bytes
        // at a stride of 20 take 20 * 2 + 12 = 52 bytes, not 60. The test for a count above 0
        // comes first because count - 1 would wrap around on an unsigned zero.
        if (a.count > 0 && a.byteOffset + stride * (a.count - 1) + element > v.byteLength)
            fail(name + ": " + std::to_string(a.count) + " elements run past the end of buffer view " +
                 std::to_string(a.bufferView));
        return {&a, b.data.data() + v.byteOffset + a.byteOffset, stride};
    }

    static int64_t integer(const uint8_t* p, int type) {
        // The argument only selects the type T. The bytes are copied with memcpy because an offset
        // from the file need not be aligned for T.
        auto get = [p]<class T>(T) {
            T v;
            std::memcpy(&v, p, sizeof v);
            return static_cast<int64_t>(v);
        };
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return get(uint8_t{});
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                return get(int8_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return get(uint16_t{});
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                return get(int16_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                return get(uint32_t{});
            default:
                return 0;
        }
    }
    // Normalised integers become fractions of their type's largest value, so an unsigned byte of
    // 255 gives 1.0. Without the flag the integer keeps its value: 255 gives 255.0. Unsigned
    // 32-bit values are converted plainly with or without it.
    static float number(const uint8_t* p, int type, bool normalized) {
        auto get = [p]<class T>(T) {
            T v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                return get(float{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? get(uint8_t{}) / 255.0f : get(uint8_t{});
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                // A signed type reaches one step further down than up: -128 / 127 is about -1.008,
                // which the clamp brings back to -1. The 16-bit case below does the same.
                return normalized ? std::max(get(int8_t{}) / 127.0f, -1.0f) : get(int8_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return normalized ? get(uint16_t{}) / 65535.0f : get(uint16_t{});
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                return normalized ? std::max(get(int16_t{}) / 32767.0f, -1.0f) : get(int16_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                return static_cast<float>(get(uint32_t{}));
            default:
                return 0;
        }
    }

    // A reference, not a copy: the model must outlive the Reader. loadGltf declares its model
    // first, so it is destroyed last.
    const tinygltf::Model& m_;
    std::string source_;
};

// glTF stores matrices column by column, as glm indexes them: entry i goes to column i / 4, row i
// % 4, so entries 12 to 14 land in out[3], the translation. The vector must hold 16 numbers; the
// caller checks that.
Mat4 matrixOf(const std::vector<double>& m) {
    Mat4 out(1);
    for (int i = 0; i < 16; ++i) out[i / 4][i % 4] = static_cast<float>(m[static_cast<size_t>(i)]);
    return out;
}

// Fills an empty mesh from one primitive. POSITION fixes the vertex count n, and every other
// attribute read must match it, since the arrays are used side by side. Whatever the file leaves
// out, the mesh ends up with normals and an index list.
void readPrimitive(const Reader& r, const tinygltf::Primitive& p, const std::string& where, MeshData& mesh) {
    // A mode of -1 means the file gave none, and glTF's default is triangles.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) r.fail(where + ": only triangle lists are drawn");
    // Gives the accessor's index, or -1 when the primitive lacks the attribute. Optional
    // attributes are skipped on a negative result.
    auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    const int pos = attr("POSITION");
    if (pos < 0) r.fail(where + ": no POSITION attribute");
    const std::vector<float> xyz = r.floats(pos, 3, where + " POSITION");
    const size_t n = xyz.size() / 3;
    mesh.positions.resize(n);
    for (size_t i = 0; i < n; ++i) mesh.positions[i] = {xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]};
    auto sameCount = [&](int a, const char* name) {
        if (r.count(a, where + " " + name) != n) r.fail(where + ": " + name + " has another vertex count");
    };
    if (int a = attr("NORMAL"); a >= 0) {
        sameCount(a, "NORMAL");
        const auto v = r.floats(a, 3, where + " NORMAL");
        mesh.normals.resize(n);
        for (size_t i = 0; i < n; ++i) mesh.normals[i] = {v[i * 3], v[i * 3 + 1], v[i * 3 + 2]};
    }
    if (int a = attr("TEXCOORD_0"); a >= 0) {
        sameCount(a, "TEXCOORD_0");
        const auto v = r.floats(a, 2, where + " TEXCOORD_0");
        mesh.uvs.resize(n);
        for (size_t i = 0; i < n; ++i) mesh.uvs[i] = {v[i * 2], v[i * 2 + 1]};
    }
    const int joints = attr("JOINTS_0"), weights = attr("WEIGHTS_0");
    // True when exactly one of the two is present. Joints without weights, or the reverse, cannot
    // pose a vertex.
    if ((joints >= 0) != (weights >= 0)) r.fail(where + ": JOINTS_0 and WEIGHTS_0 come together");
    if (joints >= 0) {
        sameCount(joints, "JOINTS_0");
        sameCount(weights, "WEIGHTS_0");
        const auto j = r.integers(joints, 4, where + " JOINTS_0");
        const auto w = r.floats(weights, 4, where + " WEIGHTS_0");
        mesh.joints.resize(n);
        mesh.weights.resize(n);
        for (size_t i = 0; i < n; ++i) {
            mesh.joints[i] = {j[i * 4], j[i * 4 + 1], j[i * 4 + 2], j[i * 4 + 3]};
            Vec4 wt{w[i * 4], w[i * 4 + 1], w[i * 4 + 2], w[i * 4 + 3]};
            const float sum = wt.x + wt.y + wt.z + wt.w;
            // Weights are rescaled to add up to 1: (0.5, 0.25, 0, 0) becomes about (0.67, 0.33, 0,
            // 0). A vertex whose weights add up to nothing follows its first joint wholly, which
            // also avoids dividing by zero.
            mesh.weights[i] = sum > 0 ? wt / sum : Vec4(1, 0, 0, 0);
        }
    }
    if (p.indices >= 0) {
        mesh.indices = r.integers(p.indices, 1, where + " indices");
    } else {
        // Without an index list the vertices are taken in order, three to a triangle. Numbering
        // them 0, 1, 2 and so on leaves one form for the code after this.
        mesh.indices.resize(n);
        for (size_t i = 0; i < n; ++i) mesh.indices[i] = static_cast<uint32_t>(i);
    }
    if (mesh.indices.size() % 3) r.fail(where + ": index count is not a multiple of 3");
    // Has to run before the normals are built, because that step looks up positions by these
    // indices unchecked.
    for (uint32_t i : mesh.indices)
        if (i >= n)
            r.fail(where + ": index " + std::to_string(i) + " past the " + std::to_string(n) + " vertices");
    if (mesh.normals.empty()) {
        // The cross product's length is twice the triangle's area, so summing the unnormalised
        // products lets large triangles count for more. Triangles that share a vertex number blend
        // into one smooth normal.
        mesh.normals.assign(n, Vec3(0));
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
            const Vec3 f =
                glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
            for (uint32_t i : {a, b, c}) mesh.normals[i] += f;
        }
        // A vertex used by no triangle, or only by ones without area, has a zero sum that cannot
        // be normalised. It gets (0, 1, 0).
        for (Vec3& v : mesh.normals) v = glm::length(v) > 0 ? glm::normalize(v) : Vec3(0, 1, 0);
    }
    mesh.computeBounds();
}

}  // namespace

// Reads and parses the whole file, then converts it in order of dependence: images, materials that
// name them, meshes that point to materials, nodes, and last the skins and animations that need
// the nodes' new numbering. Any broken reference throws AssetError, so a caller never gets a
// half-built model.
std::shared_ptr<ModelAsset> loadGltf(const std::string& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(file + ": cannot be opened");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw AssetError(file + ": the file is empty");

    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string err, warn;
    const std::string dir = std::filesystem::path(file).parent_path().string();
    // The first four bytes decide how the file is parsed, not its name. Binary content under a
    // .gltf name is therefore read as binary, while a .glb name without the marker is refused
    // below.
    const bool binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    // Bytes 8 to 11 of the binary header hold the total length. Comparing it here gives a
    // half-copied file a clear message: a header of 5000 against a file of 4096 bytes fails. Extra
    // bytes after the declared length pass this test.
    if (binary && bytes.size() >= 12) {
        uint32_t declared = 0;
        std::memcpy(&declared, bytes.data() + 8, 4);
        if (declared > bytes.size())
            throw AssetError(file + ": truncated (its header says " + std::to_string(declared) +
                             " bytes, the file has " + std::to_string(bytes.size()) + ")");
    }
    const bool isGlbName = std::filesystem::path(file).extension() == ".glb";
    if (isGlbName && !binary)
        throw AssetError(file + ": not a binary glTF (the file does not start with \"glTF\")");
    // Both parsers get the file's folder, against which they resolve buffers and images kept in
    // files of their own.
    const bool ok = binary ? loader.LoadBinaryFromMemory(&m, &err, &warn,
                                                         reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<unsigned>(bytes.size()), dir)
                           : loader.LoadASCIIFromString(&m, &err, &warn, bytes.data(),
                                                        static_cast<unsigned>(bytes.size()), dir);
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // The library's message is used where it left one. The loop above trims its trailing line
        // ends, so the error stays tidy in a log.
        throw AssetError(file + ": " + (err.empty() ? "not a glTF 2.0 file" : err));
    }

    Reader r(m, file);
    auto model = std::make_shared<ModelAsset>();
    model->source = file;
    model->clips = std::make_shared<ClipSet>();

    for (size_t i = 0; i < m.images.size(); ++i) {
        const tinygltf::Image& im = m.images[i];
        // Catches an image that is listed but has no decoded pixels, for instance because its own
        // file was not found.
        if (im.image.empty() || im.width <= 0 || im.height <= 0)
            r.fail("image " + std::to_string(i) + " has no pixels");
        auto data = std::make_shared<ImageData>();
        data->width = im.width;
        data->height = im.height;
        const size_t px = static_cast<size_t>(im.width) * static_cast<size_t>(im.height);
        // The size is compared before the copy, which takes exactly width * height * 4 bytes: 16
        // for a 2 by 2 image. Other channel counts or bit depths are refused, not converted.
        if (im.component == 4 && im.bits == 8 && im.image.size() >= px * 4) {
            data->rgba.assign(im.image.begin(), im.image.begin() + static_cast<long>(px * 4));
        } else {
            r.fail("image " + std::to_string(i) + ": only 8-bit RGBA images are read");
        }
        model->byteSize += data->rgba.size();
        // Registered under the model's name, "#" and the image's index. Materials below build the
        // same string, so the two spellings must stay alike. A mesh's reload runs this function
        // again and registers the images anew.
        addEmbeddedImage(name + "#" + std::to_string(i), std::move(data));
    }

    auto& materials = model->materials;
    for (const tinygltf::Material& gm : m.materials) {
        auto mat = std::make_shared<Material>();
        const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
        // A factor of any other length leaves the Material's own default colour in place.
        if (f.size() == 4)
            mat->color = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                          static_cast<float>(f[3])};
        // Two steps lead to the pixels: the material gives a texture, and the texture gives an
        // image. If texture 3 has source 1 in a model called "crate", the name becomes "crate#1".
        // A negative index means no texture, and the name stays unset.
        const int tex = gm.pbrMetallicRoughness.baseColorTexture.index;
        if (tex >= 0) {
            if (static_cast<size_t>(tex) >= m.textures.size())
                r.fail("material \"" + gm.name + "\": no texture " + std::to_string(tex));
            const int source = m.textures[static_cast<size_t>(tex)].source;
            if (source < 0 || static_cast<size_t>(source) >= m.images.size())
                r.fail("texture " + std::to_string(tex) + ": no image " + std::to_string(source));
            mat->texture = name + "#" + std::to_string(source);
        }
        materials.push_back(std::move(mat));
    }

    // Meshes and primitives keep the file's order. Nodes refer to meshes by that number, and so
    // does the reload function below.
    for (size_t mi = 0; mi < m.meshes.size(); ++mi) {
        std::vector<ModelPrimitive> prims;
        for (size_t pi = 0; pi < m.meshes[mi].primitives.size(); ++pi) {
            const tinygltf::Primitive& p = m.meshes[mi].primitives[pi];
            auto mesh = std::make_shared<MeshData>();
            readPrimitive(r, p, "mesh \"" + m.meshes[mi].name + "\" primitive " + std::to_string(pi), *mesh);
            // An estimate for the model's memory: it counts normals and texture coordinates for
            // every vertex, even where the file has no coordinates.
            model->byteSize += mesh->positions.size() * (sizeof(Vec3) * 2 + sizeof(Vec2)) +
                               mesh->indices.size() * 4 +
                               mesh->joints.size() * (sizeof(glm::u16vec4) + sizeof(Vec4));
            // Only the upper end is tested; -1, a primitive without a material, is passed on as it
            // is.
            if (p.material >= static_cast<int>(materials.size()))
                r.fail("mesh \"" + m.meshes[mi].name + "\": no material " + std::to_string(p.material));
            // Captures the path, the name and two numbers by value, not the model, so a mesh does
            // not keep its model alive. Getting one mesh back costs a full load of the file.
            // Having this function set is also what allows releaseArrays to drop the arrays.
            mesh->reload = [file, name, mi, pi] { return loadGltf(file, name)->meshes[mi][pi].mesh; };
            prims.push_back({std::move(mesh), p.material});
        }
        model->meshes.push_back(std::move(prims));
    }

    // Nodes in parent-first order, so building them walks the list once.
    std::vector<int> parentOf(m.nodes.size(), -1);
    for (size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children) {
            // A node may have one parent only, so a child that is already claimed is refused, as
            // is a node that lists itself. Longer loops are found further down.
            if (c < 0 || static_cast<size_t>(c) >= m.nodes.size() || parentOf[static_cast<size_t>(c)] >= 0 ||
                c == static_cast<int>(i))
                r.fail("node " + std::to_string(i) + " has a bad child " + std::to_string(c));
            parentOf[static_cast<size_t>(c)] = static_cast<int>(i);
        }
    std::vector<int> order, newIndex(m.nodes.size(), -1);
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (parentOf[i] < 0) order.push_back(static_cast<int>(i));
    // The list grows while it is walked, hence the index instead of iterators. Roots come first,
    // then children behind their parents. If node 0 is a child of node 2, and 1 and 2 are roots,
    // the order is 1, 2, 0.
    for (size_t k = 0; k < order.size(); ++k)
        for (int c : m.nodes[static_cast<size_t>(order[k])].children) order.push_back(c);
    // Nodes in a loop all have a parent, so no root leads to them and they never enter the list.
    // Two nodes that are each other's child give 0 entries against 2.
    if (order.size() != m.nodes.size()) r.fail("the nodes form a loop");
    // The reverse lookup, from the file's number to the place in the new order. For the order 1,
    // 2, 0 it holds 2, 0, 1. Parents, skin joints and animation targets all have to go through it.
    for (size_t k = 0; k < order.size(); ++k) newIndex[static_cast<size_t>(order[k])] = static_cast<int>(k);
    for (int oi : order) {
        const tinygltf::Node& gn = m.nodes[static_cast<size_t>(oi)];
        ModelNode n;
        n.name = gn.name.empty() ? "Node" + std::to_string(oi) : gn.name;
        n.parent = parentOf[static_cast<size_t>(oi)] < 0
                       ? -1
                       : newIndex[static_cast<size_t>(parentOf[static_cast<size_t>(oi)])];
        // Splits a matrix into its parts: the fourth column is the position, the lengths of the
        // first three are the scale, and those columns divided by their lengths form the rotation.
        // Separate values given below override these.
        if (gn.matrix.size() == 16) {
            const Mat4 mat = matrixOf(gn.matrix);
            n.position = Vec3(mat[3]);
            n.scale = {glm::length(Vec3(mat[0])), glm::length(Vec3(mat[1])), glm::length(Vec3(mat[2]))};
            n.rotation = glm::quat_cast(
                glm::mat3(Vec3(mat[0]) / n.scale.x, Vec3(mat[1]) / n.scale.y, Vec3(mat[2]) / n.scale.z));
        }
        if (gn.translation.size() == 3)
            n.position = {gn.translation[0], gn.translation[1], gn.translation[2]};
        // The file stores x, y, z, w while the constructor takes w first, so element 3 leads.
        // Normalising removes rounding left in the file.
        if (gn.rotation.size() == 4)
            n.rotation =
                glm::normalize(Quat(static_cast<float>(gn.rotation[3]), static_cast<float>(gn.rotation[0]),
                                    static_cast<float>(gn.rotation[1]), static_cast<float>(gn.rotation[2])));
        if (gn.scale.size() == 3) n.scale = {gn.scale[0], gn.scale[1], gn.scale[2]};
        // As with materials, -1 stands for none and passes; only numbers past the end are refused.
        if (gn.mesh >= static_cast<int>(m.meshes.size()))
            r.fail("node \"" + n.name + "\": no mesh " + std::to_string(gn.mesh));
        if (gn.skin >= static_cast<int>(m.skins.size()))
            r.fail("node \"" + n.name + "\": no skin " + std::to_string(gn.skin));
        n.mesh = gn.mesh;
        n.skin = gn.skin;
        model->nodes.push_back(std::move(n));
    }

    for (const tinygltf::Skin& gs : m.skins) {
        ModelSkin s;
        for (int j : gs.joints) {
            if (j < 0 || static_cast<size_t>(j) >= m.nodes.size())
                r.fail("skin \"" + gs.name + "\": no joint node " + std::to_string(j));
            // Joints keep the skin's own order, because JOINTS_0 counts within it and the inverse
            // bind matrices follow it. Only the node each one points to is renumbered.
            s.joints.push_back(newIndex[static_cast<size_t>(j)]);
        }
        if (gs.inverseBindMatrices >= 0) {
            const auto v =
                r.floats(gs.inverseBindMatrices, 16, "skin \"" + gs.name + "\" inverse bind matrices");
            // One matrix is 16 floats, so 20 joints need 320. The copies below rely on this, and
            // on glm keeping columns in the file's order.
            if (v.size() != s.joints.size() * 16)
                r.fail("skin \"" + gs.name + "\": one inverse bind matrix per joint expected");
            for (size_t j = 0; j < s.joints.size(); ++j) {
                Mat4 ib;
                std::memcpy(&ib[0][0], &v[j * 16], sizeof(Mat4));
                s.inverseBind.push_back(ib);
            }
        } else {
            // glTF takes missing matrices as identity: the joints' bind poses are already applied
            // to the vertices.
            s.inverseBind.assign(s.joints.size(), Mat4(1));
        }
        model->skins.push_back(std::move(s));
    }

    for (const tinygltf::Animation& ga : m.animations) {
        AnimationClip clip;
        clip.name = ga.name;
        const std::string where = "animation \"" + ga.name + "\"";
        for (const tinygltf::AnimationChannel& gc : ga.channels) {
            if (gc.sampler < 0 || static_cast<size_t>(gc.sampler) >= ga.samplers.size())
                r.fail(where + ": no sampler " + std::to_string(gc.sampler));
            if (gc.target_node < 0 || static_cast<size_t>(gc.target_node) >= m.nodes.size())
                r.fail(where + ": no target node " + std::to_string(gc.target_node));
            const tinygltf::AnimationSampler& gsmp = ga.samplers[static_cast<size_t>(gc.sampler)];
            ClipChannel ch;
            // The channel keeps the node's name, not its number, so an unnamed node is known here
            // by the "Node" name it was given above.
            ch.target = model->nodes[static_cast<size_t>(newIndex[static_cast<size_t>(gc.target_node)])].name;
            int comps = 3;
            if (gc.target_path == "translation") {
                ch.path = ChannelPath::Translation;
            } else if (gc.target_path == "rotation") {
                ch.path = ChannelPath::Rotation;
                comps = 4;
            } else if (gc.target_path == "scale") {
                ch.path = ChannelPath::Scale;
            } else {
                continue;  // morph weights: no morph targets here
            }
            ch.step = gsmp.interpolation == "STEP";
            // A cubic channel leaves step false, as does a linear one. The flag here only decides
            // how the values are picked out.
            const bool cubic = gsmp.interpolation == "CUBICSPLINE";
            ch.times = r.floats(gsmp.input, 1, where + " key times");
            const auto v = r.floats(gsmp.output, comps, where + " key values");
            // Cubic keys are (in-tangent, value, out-tangent): the values alone, played linearly.
            const size_t per = cubic ? 3 : 1;
            // For 5 cubic rotation keys this expects 5 * 3 * 4 = 60 numbers, for linear ones 20.
            // The pointer arithmetic below depends on it.
            if (v.size() != ch.times.size() * per * static_cast<size_t>(comps))
                r.fail(where + ": key values do not match its key times");
            for (size_t k = 0; k < ch.times.size(); ++k) {
                // Points at the key's first number, past the in-tangent when cubic: key 2 of a
                // cubic rotation starts at (2 * 3 + 1) * 4 = 28. Three-part values get a 0 as
                // their fourth.
                const float* x = &v[(k * per + (cubic ? 1 : 0)) * static_cast<size_t>(comps)];
                ch.values.push_back(comps == 4 ? Vec4(x[0], x[1], x[2], x[3]) : Vec4(x[0], x[1], x[2], 0));
                if (k > 0 && ch.times[k] < ch.times[k - 1]) r.fail(where + ": key times go backwards");
            }
            // Key times never decrease, so the last is the channel's largest. The clip lasts as
            // long as its longest channel.
            if (!ch.times.empty()) clip.duration = std::max(clip.duration, ch.times.back());
            model->byteSize += ch.times.size() * (sizeof(float) + sizeof(Vec4));
            clip.channels.push_back(std::move(ch));
        }
        model->clips->clips.push_back(std::move(clip));
    }
    return model;
}

// Looks for .glb before .gltf, so the binary file wins when both exist. The name also becomes the
// prefix of the model's embedded images.
std::shared_ptr<ModelAsset> loadModelFromContent(const std::string& name) {
    for (const char* ext : {".glb", ".gltf"})
        if (auto file = content().find("models/" + name + ext)) return loadGltf(file->string(), name);
    throw AssetError("model \"" + name + "\": no file models/" + name +
                     ".glb or .gltf in the content folders");
}

}  // namespace platform
