/*
 * Gathers flat-shaded shapes into one mesh and turns it into OBJ text. Boxes, walls and strips all
 * go through quad, while prism appends its slanted faces and cap itself. Faces share no vertices,
 * so each keeps its own normal and edges stay hard. Positions, normals, uvs and colours are
 * parallel arrays that must grow together, because indices are counted from the size of the
 * position array before each face is added. Shapes may come in any order, and obj only reads what
 * has been gathered.
 */
#include "tools/citygen/mesh_builder.h"

#include <fmt/format.h>

#include <map>
#include <tuple>

namespace citygen {

// The winding is picked from `normal`, so callers may give du and dv in either order. Both parts
// of uvMetres must be non-zero: an 8 m du at 4 m a tile makes u run 2 tiles on from uvStart.
void MeshBuilder::quad(Vec3 o, Vec3 du, Vec3 dv, Vec3 normal, Color c, Vec2 uvMetres, Vec2 uvStart) {
    const uint32_t base = static_cast<uint32_t>(pos_.size());
    const float lu = glm::length(du) / uvMetres.x, lv = glm::length(dv) / uvMetres.y;
    const Vec3 corners[4] = {o, o + du, o + du + dv, o + dv};
    const Vec2 uv[4] = {uvStart, uvStart + Vec2(lu, 0), uvStart + Vec2(lu, lv), uvStart + Vec2(0, lv)};
    for (int i = 0; i < 4; ++i) {
        pos_.push_back(corners[i]);
        nrm_.push_back(normal);
        uv_.push_back(uv[i]);
        col_.push_back(c);
    }
    // (b - a) x (c - a) points out of the surface.
    if (glm::dot(glm::cross(du, dv), normal) > 0)
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        indices_.insert(indices_.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

void MeshBuilder::box(Vec3 lo, Vec3 hi, Color c, bool bottom) {
    Vec3 s = hi - lo;
    quad({lo.x, hi.y, lo.z}, {s.x, 0, 0}, {0, 0, s.z}, {0, 1, 0}, c);
    if (bottom) quad(lo, {s.x, 0, 0}, {0, 0, s.z}, {0, -1, 0}, c);
    quad(lo, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1}, c);
    quad({lo.x, lo.y, hi.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1}, c);
    quad(lo, {0, 0, s.z}, {0, s.y, 0}, {-1, 0, 0}, c);
    quad({hi.x, lo.y, lo.z}, {0, 0, s.z}, {0, s.y, 0}, {1, 0, 0}, c);
}

// Sides only, with no roof or floor. The four start corners follow one another round the building,
// so u runs the same way on each wall seen from outside. Tile counts are not rounded: 12 m at 4 m
// a bay gives 3.
void MeshBuilder::walls(Vec3 lo, Vec3 hi, Color c, Vec2 tile) {
    Vec3 s = hi - lo;
    // Each wall starts its tiles at a corner, so windows sit whole across the facade.
    quad(lo, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1}, c, tile);
    quad({hi.x, lo.y, hi.z}, {-s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1}, c, tile);
    quad({lo.x, lo.y, hi.z}, {0, 0, -s.z}, {0, s.y, 0}, {-1, 0, 0}, c, tile);
    quad({hi.x, lo.y, lo.z}, {0, 0, s.z}, {0, s.y, 0}, {1, 0, 0}, c, tile);
}

// From (0, 0) to (0, 10) at width 4, side is (2, 0), so the quad starts at x = -2 and spans 4
// across.
void MeshBuilder::strip(Vec2 a, Vec2 b, float width, float y, Color c) {
    Vec2 d = b - a;
    float len = glm::length(d);
    // A zero length would divide by zero below, so such a strip adds nothing.
    if (len <= 0) return;
    Vec2 side = Vec2(d.y, -d.x) / len * (width / 2);
    Vec3 o{a.x - side.x, y, a.y - side.y};
    quad(o, {d.x, 0, d.y}, {2 * side.x, 0, 2 * side.y}, {0, 1, 0}, c);
}

void MeshBuilder::prism(Vec3 base, float r0, float r1, float height, int sides, Color c) {
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * platform::kPi * static_cast<float>(i) / static_cast<float>(sides);
        float a1 = 2 * platform::kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        Vec3 p0 = base + Vec3(std::sin(a0), 0, std::cos(a0)) * r0;
        Vec3 p1 = base + Vec3(std::sin(a1), 0, std::cos(a1)) * r0;
        Vec3 q0 = base + Vec3(std::sin(a0) * r1, height, std::cos(a0) * r1);
        Vec3 q1 = base + Vec3(std::sin(a1) * r1, height, std::cos(a1) * r1);
        float mid = (a0 + a1) / 2;
        // The face leans in by r0 - r1 over its height, so the normal tips up by that much: r0 3,
        // r1 1, height 2 gives equal outward and upward parts. Equal radii leave it level.
        Vec3 n = glm::normalize(Vec3(std::sin(mid) * height, r0 - r1, std::cos(mid) * height));
        // Two triangles p0 p1 q1 / p0 q1 q0, wound to face outward.
        const uint32_t b = static_cast<uint32_t>(pos_.size());
        for (const Vec3& p : {p0, p1, q1, q0}) {
            pos_.push_back(p);
            nrm_.push_back(n);
            uv_.push_back({0, 0});
            col_.push_back(c);
        }
        // With r1 zero, q0 and q1 meet at the tip; the test still works because it uses p0 p1 q1,
        // and the other triangle has no area.
        if (glm::dot(glm::cross(p1 - p0, q1 - p0), n) > 0)
            indices_.insert(indices_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        else
            indices_.insert(indices_.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    }
    if (r1 > 0) {  // a flat top
        const uint32_t centre = static_cast<uint32_t>(pos_.size());
        pos_.push_back(base + Vec3(0, height, 0));
        nrm_.push_back({0, 1, 0});
        uv_.push_back({0, 0});
        col_.push_back(c);
        for (int i = 0; i < sides; ++i) {
            float a = 2 * platform::kPi * static_cast<float>(i) / static_cast<float>(sides);
            pos_.push_back(base + Vec3(std::sin(a) * r1, height, std::cos(a) * r1));
            nrm_.push_back({0, 1, 0});
            uv_.push_back({0, 0});
            col_.push_back(c);
        }
        for (int i = 0; i < sides; ++i) {
            uint32_t a = centre + 1 + static_cast<uint32_t>(i);
            // The remainder joins the last ring vertex back to the first.
            uint32_t b = centre + 1 + static_cast<uint32_t>((i + 1) % sides);
            // Angles grow from +z toward +x, so (a - centre) x (b - centre) points up.
            indices_.insert(indices_.end(), {centre, a, b});
        }
    }
}

std::string MeshBuilder::obj(const std::string& comment) const {
    std::string out = "# " + comment + "\n";
    out.reserve(pos_.size() * 70);
    // Normals repeat (walls face four ways): one line each.
    std::map<std::tuple<int, int, int>, int> normals;
    std::vector<int> normalOf(nrm_.size());
    std::string vn;
    for (size_t i = 0; i < nrm_.size(); ++i) {
        // Keys are in thousandths, the precision written out, so tiny float differences share a
        // line.
        auto key = std::make_tuple(static_cast<int>(std::lround(nrm_[i].x * 1000)),
                                   static_cast<int>(std::lround(nrm_[i].y * 1000)),
                                   static_cast<int>(std::lround(nrm_[i].z * 1000)));
        // Numbers start at 1, as OBJ counts, and follow the order of the vn lines; a repeat keeps
        // its first number.
        auto [it, fresh] = normals.emplace(key, static_cast<int>(normals.size()) + 1);
        if (fresh) vn += fmt::format("vn {:.3f} {:.3f} {:.3f}\n", nrm_[i].x, nrm_[i].y, nrm_[i].z);
        normalOf[i] = it->second;
    }
    for (size_t i = 0; i < pos_.size(); ++i)
        out += fmt::format("v {:.2f} {:.2f} {:.2f} {:.2f} {:.2f} {:.2f}\nvt {:.3f} {:.3f}\n", pos_[i].x,
                           pos_[i].y, pos_[i].z, col_[i].r, col_[i].g, col_[i].b, uv_[i].x, uv_[i].y);
    out += vn;
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
        out += "f";
        for (int k = 0; k < 3; ++k) {
            uint32_t v = indices_[t + static_cast<size_t>(k)] + 1;
            out += fmt::format(" {}/{}/{}", v, v, normalOf[v - 1]);
        }
        out += "\n";
    }
    return out;
}

}  // namespace citygen
