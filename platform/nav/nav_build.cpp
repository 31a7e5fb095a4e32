/*
 * Turns a scene's boxes, meshes and volumes into Detour navigation tiles and keeps finished tiles
 * for reuse. prepareNavGeometry flattens the input to world space, sorts triangles and cut volumes
 * into per-tile jobs and gives each job a hash. buildNavTile then takes one job through the Recast
 * steps, reading the prepared data and settings without changing them, so both calls must be given
 * the same settings. The job's hash travels with the tile and is its key in NavTileCache and in
 * the cache file. Failed builds throw, a tile with nothing walkable comes back with empty data,
 * and an unusable cache file reads as nullopt.
 */
#include "platform/nav/nav_build.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

namespace platform {

namespace {

// FNV-1a over the bytes of what shapes the surface; floats hash by their bits, so the same scene hashes
// alike.
struct Hasher {
    // The running value starts at the FNV offset basis, so hashing zero bytes leaves this number;
    // an empty tile's check in the cache file is therefore still well defined.
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Feeds the value's raw memory, so it suits plain numbers and arrays of them. A struct with
    // padding or a pointer inside would hash differently from run to run.
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
};

// Covers the numeric settings that shape a tile. The area list is left out: costs play no part in
// the build, and area numbers are hashed with each triangle and cut instead. A new setting that
// changes the tiles must be added here, or stale tiles would be found under the old hash.
uint64_t settingsHash(const NavBuildSettings& s) {
    Hasher h;
    for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                    s.regionMinSize, s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError,
                    s.detailSampleDistance, s.detailSampleMaxError})
        h.add(f);
    h.add(s.tileSize);
    h.add(s.monotonePartition);
    h.add(uint32_t{5});  // the build's own version: bump when the pipeline changes
    return h.h;
}

// Width in cells of the margin rasterised around a tile, so that erosion and regions near its edge
// see the neighbouring geometry. With a radius of 0.5 and cells of 0.25 it is 2 + 3 = 5 cells.
// prepareNavGeometry and buildNavTile both rely on this value, so a job holds the triangles its
// margin needs.
int borderCells(const NavBuildSettings& s) {
    return static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3;
}

// Convex hull of points on the xz plane (monotone chain), as Recast's x, y, z triples.
std::vector<float> footprint(const std::vector<Vec3>& pts) {
    std::vector<Vec2> p;
    for (auto& v : pts) p.push_back({v.x, v.z});
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    // Duplicates went first, so this counts distinct points; callers take the empty result as
    // nothing to cut or mark.
    if (p.size() < 3) return {};
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(2 * p.size());
    size_t k = 0;
    // Lower chain, left to right. A point that makes no left turn is dropped, collinear ones too:
    // after (0,0) and (1,0), the arrival of (2,0) gives a cross product of 0 and removes (1,0).
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // Upper chain, right to left. The limit t keeps it from popping points of the finished lower
    // chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
        hull[k++] = p[i - 1];
    }
    // The upper chain ends on the point the lower one began with, so the last entry is a repeat.
    hull.resize(k - 1);
    std::vector<float> out;
    for (auto& v : hull) out.insert(out.end(), {v.x, 0.0f, v.y});
    return out;
}

// The bits of a corner's index choose its side: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5
// (binary 101) lies at +x, -y, +z. The face table in prepareNavGeometry depends on this numbering.
std::array<Vec3, 8> boxCorners(const Mat4& m, const Vec3& c, const Vec3& size) {
    std::array<Vec3, 8> out;
    for (int i = 0; i < 8; ++i) {
        Vec3 local = c + Vec3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f} * size;
        out[static_cast<size_t>(i)] = Vec3(m * Vec4(local, 1));
    }
    return out;
}

// Fills the bounds from the shape, so it must run after the polygon or cylinder and the height
// range are set. The x and z bounds decide which tiles receive the volume.
void addCutBounds(NavCutVolume& v) {
    v.bmin[0] = v.bmin[2] = INFINITY;
    v.bmax[0] = v.bmax[2] = -INFINITY;
    if (v.cylinder) {
        v.bmin[0] = v.base[0] - v.radius, v.bmax[0] = v.base[0] + v.radius;
        v.bmin[2] = v.base[2] - v.radius, v.bmax[2] = v.base[2] + v.radius;
    } else {
        for (size_t i = 0; i < v.polygon.size(); i += 3) {
            v.bmin[0] = std::min(v.bmin[0], v.polygon[i]), v.bmax[0] = std::max(v.bmax[0], v.polygon[i]);
            v.bmin[2] = std::min(v.bmin[2], v.polygon[i + 2]),
            v.bmax[2] = std::max(v.bmax[2], v.polygon[i + 2]);
        }
    }
    v.bmin[1] = v.hmin;
    v.bmax[1] = v.hmax;
}

}  // namespace

void NavAreaType::describe(RecordBuilder<NavAreaType>& b) {
    b.field("name", &NavAreaType::name).field("cost", &NavAreaType::cost);
}

// Area numbers start at 1 because 0 is the plain surface, which the empty name selects. The third
// entry of the list is area 3; an unknown name gives -1.
int NavBuildSettings::areaIndex(const std::string& name) const {
    if (name.empty()) return 0;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].name == name) return static_cast<int>(i) + 1;
    return -1;
}

float NavBuildSettings::areaCost(int area) const {
    // Undoes the offset of areaIndex. Area 0 and numbers outside the list, including the -1 for an
    // unknown name, cost 1.
    return area >= 1 && area <= static_cast<int>(areas.size()) ? areas[static_cast<size_t>(area - 1)].cost
                                                               : 1;
}

void NavBuildSettings::describe(RecordBuilder<NavBuildSettings>& b) {
    b.field("cellSize", &NavBuildSettings::cellSize)
        .field("cellHeight", &NavBuildSettings::cellHeight)
        .field("agentHeight", &NavBuildSettings::agentHeight)
        .field("agentRadius", &NavBuildSettings::agentRadius)
        .field("agentMaxClimb", &NavBuildSettings::agentMaxClimb)
        .field("agentMaxSlope", &NavBuildSettings::agentMaxSlope)
        .field("regionMinSize", &NavBuildSettings::regionMinSize)
        .field("regionMergeSize", &NavBuildSettings::regionMergeSize)
        .field("edgeMaxLength", &NavBuildSettings::edgeMaxLength)
        .field("edgeMaxError", &NavBuildSettings::edgeMaxError)
        .field("detailSampleDistance", &NavBuildSettings::detailSampleDistance)
        .field("detailSampleMaxError", &NavBuildSettings::detailSampleMaxError)
        .field("tileSize", &NavBuildSettings::tileSize)
        .field("monotonePartition", &NavBuildSettings::monotonePartition)
        .field("obstacleLayers", &NavBuildSettings::obstacleLayers)
        .field("areas", &NavBuildSettings::areas);
}

// Tiles measure a whole number of cells: 64 cells of 0.25 make a tile 16 wide.
float navTileWidth(const NavBuildSettings& s) { return static_cast<float>(s.tileSize) * s.cellSize; }

NavPrepared prepareNavGeometry(const NavGeometry& g, const NavBuildSettings& s) {
    NavPrepared out;
    auto checkArea = [](int area) {
        if (area < 0 || area >= kMaxNavAreas)
            throw std::runtime_error(fmt::format("area {} is outside 0 to {}", area, kMaxNavAreas - 1));
        return area;
    };
    // Triangles share no vertices, so triangle t owns the nine floats from t * 9 and the area at
    // t. The tile loops below and buildNavTile index by this layout.
    auto addTri = [&](const Vec3& a, const Vec3& b, const Vec3& c, int area) {
        out.vertices.insert(out.vertices.end(), {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
        out.areas.push_back(area);
    };
    for (auto& box : g.boxes) {
        // Obstacle boxes are rasterised as well, since their solid faces must block and trigger
        // erosion around them. Their area number does not matter, because the cut made below takes
        // out their surface.
        const int area = box.kind == NavGeometry::Kind::Walkable ? checkArea(box.area) : 0;
        auto k = boxCorners(box.toWorld, box.center, box.size);
        Vec3 mid(box.toWorld * Vec4(box.center, 1));
        // Four corners of each face in order around its edge, so that a-b-c and a-c-d split it
        // into two triangles. Their winding is mixed, and a mirroring transform would reverse it,
        // hence the test against the outward direction.
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (auto& f : faces) {
            const Vec3 &a = k[f[0]], &b = k[f[1]], &c = k[f[2]], &d = k[f[3]];
            Vec3 outward = (a + b + c + d) * 0.25f - mid;
            // Recast reads a face as walkable by the winding of its normal: make it point out of the box.
            bool flip = glm::dot(glm::cross(b - a, c - a), outward) < 0;
            if (flip) {
                addTri(a, c, b, area);
                addTri(a, d, c, area);
            } else {
                addTri(a, b, c, area);
                addTri(a, c, d, area);
            }
        }
        float ymin = INFINITY, ymax = -INFINITY;
        for (auto& v : k) ymin = std::min(ymin, v.y), ymax = std::max(ymax, v.y);
        NavCutVolume cut;
        // The footprint is not widened by the agent's radius: the box is solid, so erosion in
        // buildNavTile already keeps the agent that far from its sides.
        cut.polygon = footprint({k.begin(), k.end()});
        if (cut.polygon.empty()) continue;
        if (box.kind == NavGeometry::Kind::Obstacle) {
            cut.hmin = ymin - s.agentMaxClimb;
            cut.hmax = ymax + s.agentMaxClimb;  // the top's voxels round up
        } else {
            // Closed shapes are not filled: the floor inside a box would be an island. Its top stays. A
            // tilted box (a ramp) has no flat top to keep, and hides no room for an island: it is left whole.
            Vec3 boxUp = glm::normalize(Vec3(box.toWorld * Vec4(0, 1, 0, 0)));
            // 0.995 is the cosine of about 5.7 degrees. The absolute value lets a box turned
            // upside down count as flat too.
            if (std::abs(boxUp.y) < 0.995f) continue;
            // A box this low leaves no useful height between its floor and the band kept under its
            // top.
            if (ymax - ymin <= s.agentMaxClimb + 2 * s.cellHeight) continue;
            // The cut reaches from just under the bottom to a climb and a cell below the top. A
            // box from 0 to 3 with a climb of 0.4 and cell height 0.2 is cut from -0.2 to 2.4, so
            // the surface at 3 stays.
            cut.hmin = ymin - s.cellHeight;
            cut.hmax = ymax - s.agentMaxClimb - s.cellHeight;
        }
        addCutBounds(cut);
        out.cuts.push_back(std::move(cut));
    }
    for (auto& mesh : g.meshes) {
        const int area = checkArea(mesh.area);
        std::vector<Vec3> w;
        w.reserve(mesh.vertices.size());
        for (auto& v : mesh.vertices) w.push_back(Vec3(mesh.toWorld * Vec4(v, 1)));
        // Triangles keep the winding they are given, as there is no inside to test against. An
        // incomplete triple at the end is ignored, and a triangle naming a vertex that does not
        // exist is skipped.
        for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
            auto at = [&](size_t j) { return static_cast<size_t>(mesh.triangles[j]); };
            if (at(i) >= w.size() || at(i + 1) >= w.size() || at(i + 2) >= w.size()) continue;
            addTri(w[at(i)], w[at(i + 1)], w[at(i + 2)], area);
        }
    }
    for (auto& c : g.cuts) {
        NavCutVolume cut;
        auto k = boxCorners(c.toWorld, c.center, c.size);
        float ymin = INFINITY, ymax = -INFINITY;
        for (auto& v : k) ymin = std::min(ymin, v.y), ymax = std::max(ymax, v.y);
        // Not solid itself, so the agent's own radius is cut out with it.
        if (c.cylinder) {
            Vec3 base(c.toWorld * Vec4(c.center - Vec3{0, c.size.y * 0.5f, 0}, 1));
            Vec3 scale{glm::length(Vec3(c.toWorld[0])), 1, glm::length(Vec3(c.toWorld[2]))};
            cut.cylinder = true;
            // The base drops a climb below the lowest corner, and the height adds two climbs, so
            // the cylinder also ends a climb above the highest one.
            cut.base[0] = base.x, cut.base[1] = ymin - s.agentMaxClimb, cut.base[2] = base.z;
            // size.x is the diameter, and the larger horizontal scale wins so the circle covers
            // the stretched shape. A diameter of 2 with scales 1 and 1.5 and an agent radius of
            // 0.5 gives 1 * 1.5 + 0.5 = 2.
            cut.radius = c.size.x * 0.5f * std::max(scale.x, scale.z) + s.agentRadius;
            cut.height = ymax - ymin + 2 * s.agentMaxClimb;
            cut.hmin = cut.base[1];
            cut.hmax = cut.base[1] + cut.height;
        } else {
            std::vector<float> hull = footprint({k.begin(), k.end()});
            if (hull.empty()) continue;
            // Offsetting can replace a sharp corner with two points, so the buffer has room for
            // four times the hull's vertices. If rcOffsetPoly reports fewer than three points, the
            // hull is used without the margin.
            cut.polygon.resize(hull.size() * 4);
            int n = rcOffsetPoly(hull.data(), static_cast<int>(hull.size() / 3), s.agentRadius,
                                 cut.polygon.data(), static_cast<int>(cut.polygon.size() / 3));
            if (n < 3)
                cut.polygon = hull;
            else
                cut.polygon.resize(static_cast<size_t>(n) * 3);
            cut.hmin = ymin - s.agentMaxClimb;
            cut.hmax = ymax + s.agentMaxClimb;  // the top's voxels round up
        }
        addCutBounds(cut);
        out.cuts.push_back(std::move(cut));
    }
    for (auto& v : g.areaVolumes) {
        NavCutVolume mark;
        // An area of 0 or more is what makes buildNavTile mark the surface rather than cut it. The
        // height range is the volume's own, without the climb margin that cuts get.
        mark.area = checkArea(v.area);
        auto k = boxCorners(v.toWorld, v.center, v.size);
        mark.polygon = footprint({k.begin(), k.end()});
        if (mark.polygon.empty()) continue;
        mark.hmin = INFINITY, mark.hmax = -INFINITY;
        for (auto& p : k) mark.hmin = std::min(mark.hmin, p.y), mark.hmax = std::max(mark.hmax, p.y);
        addCutBounds(mark);
        out.cuts.push_back(std::move(mark));
    }

    // Tiles are anchored to the world grid, so a change far away leaves this tile's hash alone.
    const float tw = navTileWidth(s);
    const float border = static_cast<float>(borderCells(s)) * s.cellSize;
    // An ordered map, so tiles come out in the same order for the same scene; the surface hash
    // below depends on that order.
    std::map<std::pair<int, int>, NavPrepared::Job> jobs;
    std::map<std::pair<int, int>, std::pair<float, float>> yRange;
    // First and last tile that a span touches once widened by the border. With tiles of 16 and a
    // border of 1.25, the span -1 to 15.5 becomes -2.25 to 16.75 and touches tiles -1 to 1. It
    // takes floor, not a plain cast, to put -2.25 into tile -1 instead of tile 0.
    auto range = [&](float lo, float hi) {
        lo = std::clamp(lo, -kNavWorldHalfExtent, kNavWorldHalfExtent);
        hi = std::clamp(hi, -kNavWorldHalfExtent, kNavWorldHalfExtent);
        return std::pair{static_cast<int>(std::floor((lo - border) / tw)),
                         static_cast<int>(std::floor((hi + border) / tw))};
    };
    const int triCount = static_cast<int>(out.vertices.size() / 9);
    for (int t = 0; t < triCount; ++t) {
        const float* v = &out.vertices[static_cast<size_t>(t) * 9];
        for (int k = 0; k < 9; ++k)
            if (!(std::abs(v[k]) <= kNavWorldHalfExtent))  // NaN too
                throw std::runtime_error(fmt::format(
                    "walkable geometry reaches ({}, {}, {}), outside the {} m around the origin the surface "
                    "is built in",
                    v[k - k % 3], v[k - k % 3 + 1], v[k - k % 3 + 2], kNavWorldHalfExtent));
        float x0 = std::min({v[0], v[3], v[6]}), x1 = std::max({v[0], v[3], v[6]});
        float z0 = std::min({v[2], v[5], v[8]}), z1 = std::max({v[2], v[5], v[8]});
        float y0 = std::min({v[1], v[4], v[7]}), y1 = std::max({v[1], v[4], v[7]});
        auto [tx0, tx1] = range(x0, x1);
        auto [tz0, tz1] = range(z0, z1);
        for (int tz = tz0; tz <= tz1; ++tz)
            for (int tx = tx0; tx <= tx1; ++tx) {
                // The first triangle to touch a tile creates its job, and one triangle may enter
                // several jobs.
                auto& job = jobs[{tx, tz}];
                job.x = tx, job.y = tz;
                job.triangles.push_back(t);
                auto [it, fresh] = yRange.try_emplace({tx, tz}, y0, y1);
                if (!fresh) it->second = {std::min(it->second.first, y0), std::max(it->second.second, y1)};
            }
        // Tested after each triangle, so the count is refused while the map is still growing
        // rather than at the end.
        if (jobs.size() > static_cast<size_t>(kMaxNavTiles))
            throw std::runtime_error(
                fmt::format("walkable geometry covers more than {} tiles of {} m", kMaxNavTiles, tw));
    }
    // Volumes join existing jobs and create none, as a tile without triangles has no surface to
    // change. Walking the list in order keeps each job's cuts in ascending index order, which both
    // the hash and the marking of overlapping areas depend on.
    for (size_t ci = 0; ci < out.cuts.size(); ++ci) {
        auto& c = out.cuts[ci];
        if (!std::isfinite(c.bmin[0] + c.bmax[0] + c.bmin[2] + c.bmax[2])) continue;  // carves nothing built
        auto [tx0, tx1] = range(c.bmin[0], c.bmax[0]);
        auto [tz0, tz1] = range(c.bmin[2], c.bmax[2]);
        for (int tz = tz0; tz <= tz1; ++tz)
            for (int tx = tx0; tx <= tx1; ++tx)
                if (auto it = jobs.find({tx, tz}); it != jobs.end())
                    it->second.cuts.push_back(static_cast<int>(ci));
    }

    const uint64_t sh = settingsHash(s);
    Hasher surface;
    surface.add(sh);
    // With no triangles at all these stay infinite, with ymin above ymax.
    out.ymin = INFINITY, out.ymax = -INFINITY;
    for (auto& [key, job] : jobs) {
        Hasher h;
        h.add(sh);
        h.add(job.x);
        h.add(job.y);
        for (int t : job.triangles) {
            // Hashes the coordinates and not the index t, since geometry added elsewhere shifts
            // the indices without changing this tile. The order of the triangles does count.
            h.bytes(&out.vertices[static_cast<size_t>(t) * 9], 9 * sizeof(float));
            h.add(out.areas[static_cast<size_t>(t)]);
        }
        for (int ci : job.cuts) {
            auto& c = out.cuts[static_cast<size_t>(ci)];
            h.bytes(c.polygon.data(), c.polygon.size() * sizeof(float));
            // The x and z bounds are left out because they follow from the values hashed here.
            h.add(c.hmin), h.add(c.hmax), h.add(c.cylinder), h.add(c.base), h.add(c.radius), h.add(c.height);
            h.add(c.area);
        }
        job.hash = h.h;
        // The surface hash is built from the tile hashes, so a change in one tile gives the whole
        // surface another cache file while the other tiles keep their keys.
        surface.add(job.hash);
        auto yr = yRange[key];
        out.ymin = std::min(out.ymin, yr.first);
        out.ymax = std::max(out.ymax, yr.second);
        out.tiles.push_back(std::move(job));
    }
    out.hash = surface.h;
    return out;
}

namespace {

// Frees a Recast object on every way out of buildNavTile, early returns and exceptions included. A
// copy would free the same pointer twice, so these stay as named locals.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    ~Owned() { Free(p); }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

}  // namespace

NavTile buildNavTile(const NavPrepared& prep, const NavPrepared::Job& job, const NavBuildSettings& s) {
    NavTile tile;
    tile.x = job.x, tile.y = job.y, tile.hash = job.hash;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding leans towards caution: height and radius go up, climb goes down. With a cell height
    // of 0.2, a height of 1.7 needs 9 cells and a climb of 0.5 allows 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // Region sizes are given as the side of a square in cells and Recast wants its area, so a size
    // of 8 becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // The spacing is given in cells and converted to world units; below 0.9 it becomes 0, which
    // turns off the extra height samples.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = borderCells(s);
    cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;

    const float tw = navTileWidth(s);
    float ymin = INFINITY, ymax = -INFINITY;
    for (int t : job.triangles)
        for (int k = 0; k < 3; ++k) {
            float y = prep.vertices[static_cast<size_t>(t) * 9 + static_cast<size_t>(k) * 3 + 1];
            ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        }
    // The job's y is the tile's place along world z. For tile -1, 16 wide with a border of 5 cells
    // of 0.25, the field runs from -17.25 to 1.25: 18.5 units, matching the width of 64 + 2 * 5 =
    // 74 cells.
    cfg.bmin[0] = static_cast<float>(job.x) * tw - static_cast<float>(cfg.borderSize) * cfg.cs;
    // The vertical range comes from this tile's own triangles, with a margin so that rasterising
    // clips none of them away.
    cfg.bmin[1] = ymin - 1;
    cfg.bmin[2] = static_cast<float>(job.y) * tw - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = static_cast<float>(job.x + 1) * tw + static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = ymax + s.agentHeight + 1;
    cfg.bmax[2] = static_cast<float>(job.y + 1) * tw + static_cast<float>(cfg.borderSize) * cfg.cs;

    rcContext ctx(false);
    Owned<rcHeightfield, rcFreeHeightField> solid{rcAllocHeightfield()};
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        throw std::runtime_error("navigation: out of memory for a tile's height field");

    const int nt = static_cast<int>(job.triangles.size());
    std::vector<float> verts;
    verts.reserve(static_cast<size_t>(nt) * 9);
    // Copies the tile's triangles side by side, which is why the index list is simply 0, 1, 2 and
    // so on.
    for (int t : job.triangles)
        verts.insert(verts.end(), prep.vertices.begin() + t * 9, prep.vertices.begin() + t * 9 + 9);
    std::vector<int> tris(static_cast<size_t>(nt) * 3);
    for (int i = 0; i < nt * 3; ++i) tris[static_cast<size_t>(i)] = i;
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nt * 3, tris.data(), nt,
                            areas.data());
    // Recast has just tested the slope and left steep triangles at the null area. They keep it, so
    // they still block as solid without being walkable; the rest receive their own area number.
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i] != RC_NULL_AREA) areas[i] = navAreaId(prep.areas[static_cast<size_t>(job.triangles[i])]);
    if (!rcRasterizeTriangles(&ctx, verts.data(), nt * 3, tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        throw std::runtime_error("navigation: could not rasterise a tile");
    // The low obstacle filter goes first because it can make spans walkable again and would undo
    // the ledge filter's work. All three must precede the compact field, which takes over the
    // areas as they are then.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf{rcAllocCompactHeightfield()};
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        throw std::runtime_error("navigation: could not build a compact height field");
    // Erosion pulls the surface back from walls and edges. It runs before the volumes below, so
    // nothing widens those afterwards; that is why prepareNavGeometry adds the agent's radius to
    // cut volumes itself.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        throw std::runtime_error("navigation: erosion failed");
    // Areas first, so a cut through a marked area still takes it out.
    for (int ci : job.cuts) {
        const NavCutVolume& c = prep.cuts[static_cast<size_t>(ci)];
        if (c.area >= 0)
            rcMarkConvexPolyArea(&ctx, c.polygon.data(), static_cast<int>(c.polygon.size() / 3), c.hmin,
                                 c.hmax, navAreaId(c.area), *chf);
    }
    for (int ci : job.cuts) {
        const NavCutVolume& c = prep.cuts[static_cast<size_t>(ci)];
        if (c.area >= 0) continue;
        if (c.cylinder)
            rcMarkCylinderArea(&ctx, c.base, c.radius, c.height, RC_NULL_AREA, *chf);
        else
            rcMarkConvexPolyArea(&ctx, c.polygon.data(), static_cast<int>(c.polygon.size() / 3), c.hmin,
                                 c.hmax, RC_NULL_AREA, *chf);
    }
    // The monotone partition works straight from the compact field. The watershed one needs the
    // distance field built first.
    if (s.monotonePartition) {
        if (!rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            throw std::runtime_error("navigation: region build failed");
    } else {
        if (!rcBuildDistanceField(&ctx, *chf)) throw std::runtime_error("navigation: distance field failed");
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            throw std::runtime_error("navigation: region build failed");
    }

    Owned<rcContourSet, rcFreeContourSet> cset{rcAllocContourSet()};
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        throw std::runtime_error("navigation: contour build failed");
    // The early returns keep the position and hash with empty data, so the result still has its
    // key and can be told from a failed build.
    if (cset->nconts == 0) return tile;
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh{rcAllocPolyMesh()};
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        throw std::runtime_error("navigation: polygon mesh build failed");
    if (pmesh->npolys == 0) return tile;
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh{rcAllocPolyMeshDetail()};
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        throw std::runtime_error("navigation: detail mesh build failed");

    // Detour's default filter passes only polygons with a flag set: every area is walkable.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] != RC_NULL_AREA ? 1 : 0;

    // The parameters borrow the arrays of pmesh and dmesh, which must live until
    // dtCreateNavMeshData has packed them into its own block. Zeroing leaves the fields not set
    // here, such as off-mesh links, empty.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // Detour takes the agent's sizes in world units, unlike the cell counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = job.x;
    p.tileY = job.y;
    p.tileLayer = 0;
    // These bounds come from the polygon mesh and not from cfg, because Recast has removed the
    // border from them; using cfg's would shift the tile by the border width.
    std::memcpy(p.bmin, pmesh->bmin, sizeof p.bmin);
    std::memcpy(p.bmax, pmesh->bmax, sizeof p.bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return tile;  // nothing Detour can use (no polygons left)
    // The block belongs to Detour's allocator, so it is copied into the tile and handed back with
    // dtFree.
    tile.data.assign(data, data + size);
    dtFree(data);
    return tile;
}

// ---------------------------------------------------------------- caches

NavTileCache& NavTileCache::instance() {
    // One cache for the whole process, created at first use. Its methods take no lock, so calls
    // from several threads must be kept apart by the caller.
    static NavTileCache c;
    return c;
}

// Binary search, which relies on put keeping the list sorted. Null means the tile is unknown; a
// found tile with empty data means it was built and holds nothing walkable.
std::shared_ptr<const NavTile> NavTileCache::find(uint64_t hash) const {
    auto it =
        std::lower_bound(tiles_.begin(), tiles_.end(), hash, [](auto& e, uint64_t h) { return e.first < h; });
    return it != tiles_.end() && it->first == hash ? it->second : nullptr;
}

void NavTileCache::put(std::shared_ptr<const NavTile> tile) {
    // A run that walks many cities would grow this without end; a fresh start costs one rebuild.
    if (tiles_.size() > 65536) tiles_.clear();
    auto it = std::lower_bound(tiles_.begin(), tiles_.end(), tile->hash,
                               [](auto& e, uint64_t h) { return e.first < h; });
    // A tile with a known hash replaces the old entry, so hashes stay unique. The tile must not be
    // null, as its hash is read here.
    if (it != tiles_.end() && it->first == tile->hash)
        it->second = std::move(tile);
    else
        tiles_.insert(it, {tile->hash, std::move(tile)});
}

namespace {
// Must match the first eight bytes of a cache file. There is no terminating zero, so it is
// compared by length and not as a string.
constexpr char kMagic[8] = {'M', 'V', 'N', 'A', 'V', 'C', '0', '1'};
}

std::filesystem::path navCacheFile(const std::filesystem::path& dir, uint64_t surfaceHash) {
    // The hash is padded to 16 hex digits, so 255 gives 00000000000000ff.navcache. The clean-up in
    // writeNavCache looks for the same extension.
    return dir / fmt::format("{:016x}.navcache", surfaceHash);
}

// Reads the fields in exactly the order and sizes that writeNavCache puts them down, in the
// machine's own byte order; a change to one needs the same change in the other.
std::optional<std::vector<NavTile>> readNavCache(const std::filesystem::path& file, uint64_t surfaceHash) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    char magic[8];
    uint64_t hash = 0;
    uint32_t count = 0;
    in.read(magic, 8);
    in.read(reinterpret_cast<char*>(&hash), sizeof hash);
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    // The stream is tested first, as a short file leaves magic unfilled. The limit of 1048576
    // tiles is applied before the vector is sized, so a damaged count cannot demand a huge
    // allocation.
    if (!in || std::memcmp(magic, kMagic, 8) != 0 || hash != surfaceHash || count > 1u << 20)
        return std::nullopt;
    std::vector<NavTile> tiles(count);
    for (auto& t : tiles) {
        uint32_t size = 0;
        uint64_t check = 0;
        in.read(reinterpret_cast<char*>(&t.hash), sizeof t.hash);
        in.read(reinterpret_cast<char*>(&check), sizeof check);
        in.read(reinterpret_cast<char*>(&t.x), sizeof t.x);
        in.read(reinterpret_cast<char*>(&t.y), sizeof t.y);
        in.read(reinterpret_cast<char*>(&size), sizeof size);
        // The same guard for one tile, at 268435456 bytes, before its buffer is resized.
        if (!in || size > 1u << 28) return std::nullopt;
        t.data.resize(size);
        in.read(reinterpret_cast<char*>(t.data.data()), size);
        // Detour trusts tile data blindly, so a damaged tile must never reach it.
        Hasher h;
        h.bytes(t.data.data(), t.data.size());
        if (!in || h.h != check) return std::nullopt;
    }
    return tiles;
}

bool writeNavCache(const std::filesystem::path& file, uint64_t surfaceHash,
                   const std::vector<std::shared_ptr<const NavTile>>& tiles) {
    std::error_code ec;
    // An error here is not tested, because a missing directory shows up when the file fails to
    // open.
    std::filesystem::create_directories(file.parent_path(), ec);
    auto tmp = file;
    tmp += ".tmp";
    {
        // The inner block closes the stream before the rename, which Windows can refuse on an open
        // file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        auto count = static_cast<uint32_t>(tiles.size());
        out.write(kMagic, 8);
        out.write(reinterpret_cast<const char*>(&surfaceHash), sizeof surfaceHash);
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        for (auto& t : tiles) {
            auto size = static_cast<uint32_t>(t->data.size());
            Hasher h;
            h.bytes(t->data.data(), t->data.size());
            out.write(reinterpret_cast<const char*>(&t->hash), sizeof t->hash);
            out.write(reinterpret_cast<const char*>(&h.h), sizeof h.h);
            out.write(reinterpret_cast<const char*>(&t->x), sizeof t->x);
            out.write(reinterpret_cast<const char*>(&t->y), sizeof t->y);
            out.write(reinterpret_cast<const char*>(&size), sizeof size);
            out.write(reinterpret_cast<const char*>(t->data.data()), size);
        }
        // A failed write leaves the stream in a failed state, so this one test covers all the
        // writes above.
        if (!out.flush()) return false;
    }
    // Renamed into place whole, so a reader never sees half a file.
    std::filesystem::rename(tmp, file, ec);
    if (ec) return false;
    // Every mix of loaded scenes has its own surface: keep the latest few, not every one ever seen.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    // The extension test passes over unfinished files, whose names end in .tmp.
    for (auto& e : std::filesystem::directory_iterator(file.parent_path(), ec))
        if (e.path().extension() == ".navcache") files.emplace_back(e.last_write_time(ec), e.path());
    constexpr size_t kKeep = 16;
    if (files.size() > kKeep) {
        // Newest first by write time, so with 20 files the 4 oldest go. Reading a file does not
        // renew its place. Errors in this clean-up do not change the result, as the new file is
        // already in place.
        std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (size_t i = kKeep; i < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
    }
    return true;
}

}  // namespace platform
