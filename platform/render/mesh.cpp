/*
 * Builds triangle meshes on the CPU, either from formulas for the built-in shapes or from the text
 * of an OBJ file, and keeps their bounds and memory in order. Shapes come from two helpers, one
 * that appends a flat quad and one that turns a profile about the y axis; builtinMesh makes each
 * shape on first request and shares it afterwards. Both routes fill positions, normals and texture
 * coordinates in parallel, index them as triangles, and compute the bounds last, once the
 * positions are final. Meshes that can be loaded again may give their arrays back.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <type_traits>

namespace platform {

// Must be called again after positions change. Extents are half sizes: corners (-5, 0, -5) and (5,
// 0, 5) give centre 0 and extents (5, 0, 5). A mesh without positions gets default bounds, as
// there is no first point to start from.
void MeshData::computeBounds() {
    if (positions.empty()) {
        bounds = {};
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
}

// Does nothing for a mesh without a reload function, whose data could not be brought back, or on a
// second call. The bounds are left alone.
void MeshData::releaseArrays() {
    if (!reload || released_) return;
    // The triangle count and the skinned state are noted while the arrays are still full; after
    // the drops below they could not be worked out.
    releasedTriangles_ = triangleCount();
    releasedSkin_ = skinned();
    released_ = true;
    // Swapped with empty ones: clearing would keep their storage.
    auto drop = [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); };
    drop(positions);
    drop(normals);
    drop(uvs);
    drop(colors);
    drop(indices);
    drop(joints);
    drop(weights);
}

namespace {

// Appends four vertices of its own, so neighbouring quads share none and edges stay sharp.
void addQuad(MeshData& m, Vec3 origin, Vec3 du, Vec3 dv, Vec3 normal) {
    // Corners origin, +du, +du+dv, +dv; faces `normal` when du x dv points along it.
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    const Vec3 corners[4] = {origin, origin + du, origin + du + dv, origin + dv};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(corners[i]);
        m.normals.push_back(normal);
        m.uvs.push_back(uv[i]);
    }
    // Either order of du and dv is accepted: when their cross product points away from the normal,
    // both triangles are wound the other way. Seen from the side the normal points to, the corners
    // always run counterclockwise.
    bool outward = glm::dot(glm::cross(du, dv), normal) > 0;
    if (outward)
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// Takes each axis as a normal and the next two, in turn, as the face's edges. For one of the two
// signs the edges' cross product points inward, which addQuad corrects. Six faces give 24 vertices
// and 36 indices.
MeshData cube() {
    MeshData m;
    const Vec3 axes[3] = {vec3::right, vec3::up, vec3::forward};
    for (int a = 0; a < 3; ++a) {
        Vec3 n = axes[a], u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
        for (float s : {1.0f, -1.0f}) {
            Vec3 normal = n * s;
            Vec3 o = normal * 0.5f - u * 0.5f - v * 0.5f;
            addQuad(m, o, u, v, normal);
        }
    }
    return m;
}

// A surface of revolution about y: `profile` gives (radius, height) pairs from bottom to top.
MeshData lathe(const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments) {
    // The profile needs at least two points, since rings - 1 is a divisor below, and one normal
    // for each point.
    MeshData m;
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r < rings; ++r) {
        // Runs one step past the last segment: the closing column repeats the first one's place
        // but has u = 1 instead of 0, so a texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float c = std::cos(a), sn = std::sin(a);
            m.positions.push_back({profile[r].x * sn, profile[r].y, profile[r].x * c});
            m.normals.push_back(
                glm::normalize(Vec3{normals[r].x * sn, normals[r].y, normals[r].x * c} + Vec3(1e-9f)));
            m.uvs.push_back({static_cast<float>(s) / static_cast<float>(segments),
                             static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    }
    // Vertices per ring, with the repeated one. At 24 segments a row is 25, so ring 1, segment 2
    // has a = 27, b = 28, c = 52 and d = 53.
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s), b = a + 1, c = a + row,
                     d = c + 1;
            // Angle grows from +z toward +x, so (b - a) x (c - a) points outward.
            m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
        }
    return m;
}

MeshData roundShape(float radius, float halfCylinder, int stacks, int segments) {
    std::vector<Vec2> profile, normals;
    // Bottom cap up to the equator, then the top cap; a zero half-length is a sphere.
    for (int i = 0; i <= stacks; ++i) {
        float phi = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(stacks);
        float y = radius * std::sin(phi);
        // Moves the lower cap down and the upper one up by half the straight part. With radius 0.5
        // and half-length 0.5 the shape reaches from -1 to 1.
        float shift = phi < 0 ? -halfCylinder : (phi > 0 ? halfCylinder : 0);
        // The equator is found by whole numbers, because the computed angle may miss 0 by a
        // rounding error. A capsule gets two rings here, the ends of its straight side, so 16
        // stacks make 18 rings; this needs an even stack count.
        if (i * 2 == stacks && halfCylinder > 0) {
            profile.push_back({radius, -halfCylinder});
            normals.push_back({1, 0});
            profile.push_back({radius, halfCylinder});
            normals.push_back({1, 0});
            continue;
        }
        profile.push_back({radius * std::cos(phi), y + shift});
        normals.push_back({std::cos(phi), std::sin(phi)});
    }
    return lathe(profile, normals, segments);
}

// The side is a lathe of two rings, radius 0.5 and height -1 to 1. The caps add rim vertices of
// their own because their normals point along y, not outward.
MeshData cylinder() {
    MeshData m = lathe({{0.5f, -1}, {0.5f, 1}}, {{1, 0}, {1, 0}}, 24);
    for (float s : {-1.0f, 1.0f}) {
        // Taken before the centre is added, so it is that vertex's number: 50 for the first cap,
        // after 2 * 25 side vertices, and 76 for the second.
        uint32_t centre = static_cast<uint32_t>(m.positions.size());
        m.positions.push_back({0, s, 0});
        m.normals.push_back({0, s, 0});
        m.uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= 24; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / 24.0f;
            m.positions.push_back({0.5f * std::sin(a), s, 0.5f * std::cos(a)});
            m.normals.push_back({0, s, 0});
            m.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (uint32_t i = 0; i < 24; ++i) {
            uint32_t a = centre + 1 + i, b = a + 1;
            // Top cap seen from above: outward normal +y needs (a - c) x (b - c) along +y.
            if (s > 0)
                m.indices.insert(m.indices.end(), {centre, a, b});
            else
                m.indices.insert(m.indices.end(), {centre, b, a});
        }
    }
    return m;
}

MeshData plane() {
    MeshData m;
    // A 10 by 10 square around the origin. The first edge runs along z and the second along x, so
    // their cross product points up.
    addQuad(m, {-5, 0, -5}, {0, 0, 10}, {10, 0, 0}, vec3::up);
    return m;
}

MeshData quad() {
    MeshData m;
    addQuad(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, vec3::back);
    return m;
}

}  // namespace

// One mesh per shape, built on first use and kept by the cache for the rest of the run. Callers
// share it, hence the const. Shape::None gives null and never enters the cache.
std::shared_ptr<const MeshData> builtinMesh(Shape shape) {
    static std::map<Shape, std::shared_ptr<const MeshData>> cache;
    if (shape == Shape::None) return nullptr;
    auto& slot = cache[shape];
    if (!slot) {
        MeshData m;
        switch (shape) {
            case Shape::Cube:
                m = cube();
                break;
            case Shape::Sphere:
                m = roundShape(0.5f, 0, 16, 24);
                break;
            case Shape::Capsule:
                m = roundShape(0.5f, 0.5f, 16, 24);
                break;
            case Shape::Cylinder:
                m = cylinder();
                break;
            case Shape::Plane:
                m = plane();
                break;
            case Shape::Quad:
                m = quad();
                break;
            case Shape::None:
                break;
        }
        m.computeBounds();
        slot = std::make_shared<const MeshData>(std::move(m));
    }
    return slot;
}

// Reads positions, colours, texture coordinates, normals and faces; lines with other tags are
// passed over. Errors name the source and the line. Faces are resolved as they are read, so they
// can only use entries from lines above them.
std::shared_ptr<MeshData> parseObj(const std::string& text, const std::string& source) {
    std::vector<Vec3> pos, nrm;
    std::vector<Color> col;  // one per position once any position carries a colour
    std::vector<Vec2> uv;
    auto mesh = std::make_shared<MeshData>();
    // Maps a corner's position, texture and normal numbers to the vertex made for it. Equal
    // corners share a vertex, differing ones do not: a cube with 8 positions and a normal per side
    // ends with 24 vertices.
    std::map<std::array<int, 3>, uint32_t> seen;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        throw AssetError(source + ":" + std::to_string(lineNo) + ": " + why);
    };
    auto index = [&](int i, size_t n) -> int {
        // File indices count from 1, negative ones back from the latest entry. With 8 entries, 1
        // gives 0 and -1 gives 7; 0 gives -1 and fails.
        int r = i < 0 ? static_cast<int>(n) + i : i - 1;
        if (r < 0 || r >= static_cast<int>(n)) fail("index " + std::to_string(i) + " out of range");
        return r;
    };
    // Line by line from the text itself: a stream over the whole of it would hold a second copy, a district's
    // megabytes, while the mesh is read.
    for (size_t at = 0; at < text.size();) {
        // On a last line without a line end, find returns its largest value and min brings it down
        // to the text's size. The next start then lies past the end and stops the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        ++lineNo;
        std::istringstream ls(text.substr(at, end - at));
        at = end + 1;
        std::string tag;
        if (!(ls >> tag) || tag[0] == '#') continue;
        if (tag == "v" || tag == "vn") {
            Vec3 v;
            if (!(ls >> v.x >> v.y >> v.z)) fail("expected three numbers");
            (tag == "v" ? pos : nrm).push_back(v);
            Color c = Color::white();
            if (tag == "v" && (ls >> c.r)) {
                if (!(ls >> c.g >> c.b)) fail("a vertex colour needs three numbers");
                // The first colour fills in white for the positions before it: at the third
                // position the list grows to 2, and the push below makes it 3. From then on each
                // position adds a colour, so both lists keep step.
                col.resize(pos.size() - 1, Color::white());
            }
            if (tag == "v" && (!col.empty() || c != Color::white())) col.push_back(c);
        } else if (tag == "vt") {
            Vec2 t;
            if (!(ls >> t.x >> t.y)) fail("expected two numbers");
            uv.push_back(t);
        } else if (tag == "f") {
            std::vector<uint32_t> face;
            std::string corner;
            while (ls >> corner) {
                std::array<int, 3> key{-1, -1, -1};
                int part = 0;
                std::string num;
                // Goes one past the last character so that the end closes a number just as a slash
                // does. "3//2" gives position 2, no texture (-1) and normal 1, counted from 0.
                for (size_t i = 0; i <= corner.size(); ++i) {
                    if (i == corner.size() || corner[i] == '/') {
                        if (!num.empty()) {
                            try {
                                int v = std::stoi(num);
                                key[part] = index(v, part == 0   ? pos.size()
                                                     : part == 1 ? uv.size()
                                                                 : nrm.size());
                            } catch (const std::invalid_argument&) {
                                fail("bad face corner \"" + corner + "\"");
                            }
                        }
                        num.clear();
                        if (++part > 3) fail("bad face corner \"" + corner + "\"");
                    } else {
                        num += corner[i];
                    }
                }
                if (key[0] < 0) fail("face corner without a position");
                // The new vertex number is the current vertex count, which holds because the
                // position is pushed right after. When the corner is already known, emplace leaves
                // the old entry and returns its number.
                auto [it, fresh] = seen.emplace(key, static_cast<uint32_t>(mesh->positions.size()));
                if (fresh) {
                    mesh->positions.push_back(pos[static_cast<size_t>(key[0])]);
                    if (!col.empty())
                        mesh->colors.push_back(static_cast<size_t>(key[0]) < col.size()
                                                   ? col[static_cast<size_t>(key[0])]
                                                   : Color::white());
                    // Missing parts are filled with zeros so the arrays stay as long as the
                    // positions. A zero normal also marks the vertex for the pass after the loop.
                    mesh->uvs.push_back(key[1] >= 0 ? uv[static_cast<size_t>(key[1])] : Vec2(0));
                    mesh->normals.push_back(key[2] >= 0 ? nrm[static_cast<size_t>(key[2])] : Vec3(0));
                }
                face.push_back(it->second);
            }
            if (face.size() < 3) fail("a face needs three corners");
            // Splits a polygon into a fan from its first corner: 0, 1, 2, 3 becomes (0, 1, 2) and
            // (0, 2, 3). This covers convex faces properly.
            for (size_t i = 1; i + 1 < face.size(); ++i)
                mesh->indices.insert(mesh->indices.end(), {face[0], face[i], face[i + 1]});
        }
    }
    // Corners without normals take their face's.
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
        Vec3 n = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
        // The first triangle with an area sets the normal, and later ones then find it filled;
        // nothing is averaged. Normals given by the file are kept unless they are zero.
        for (uint32_t i : {a, b, c})
            if (mesh->normals[i] == Vec3(0) && glm::length(n) > 0) mesh->normals[i] = glm::normalize(n);
    }
    if (mesh->indices.empty()) throw AssetError(source + ": no faces");
    // Grown by doubling while read: the slack would stay for as long as the mesh does.
    mesh->positions.shrink_to_fit();
    mesh->normals.shrink_to_fit();
    mesh->uvs.shrink_to_fit();
    mesh->colors.shrink_to_fit();
    mesh->indices.shrink_to_fit();
    mesh->computeBounds();
    return mesh;
}

}  // namespace platform
