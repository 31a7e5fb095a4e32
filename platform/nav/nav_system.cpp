/*
 * Keeps a Detour navigation mesh in step with the scene and walks agents over it with a Detour
 * crowd. Scene geometry is gathered, prepared and hashed, its tiles come from memory, from a cache
 * file or from a fresh build, and they are then swapped into the live mesh or assembled into a new
 * one. Surface queries, and animate() while it has components to move, go through ensureBuilt(),
 * which rebuilds when the dirty flag or a change of scenes calls for it. A frame then pushes
 * component state into the crowd, steps it and reads the result back into the components. A
 * component's crowdIndex_ names its slot in the present crowd, so replacing the crowd has to reset
 * it.
 */
#include "platform/nav/nav_system.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/core/project.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_build.h"
#include "platform/storage/data_directory.h"

namespace platform {

namespace {

constexpr int kMaxCrowd = 512;
// The crowd is started with this radius and sizes its placement search and neighbour grid from it,
// so the radii handed to it are clamped to this.
constexpr float kMaxAgentRadius = 2.0f;
constexpr float kArrival = 0.05f;          // closer than this to the end counts as there
constexpr float kFollowThreshold = 0.01f;  // the object moved by someone else when farther than this
constexpr float kWarpDistance = 2.0f;      // farther jumps re-place the agent instead of sliding it
constexpr int kQueryNodes = 16384;         // enough for a walk across a city-sized surface
// The crowd's path corridor holds this many polygons (fixed inside Detour), and Detour asserts when a path it
// found fills it. A longer walk goes in legs of at most kLegPolys; the next is asked for once fewer than
// kNextLegPolys or kNextLegDistance metres are left of this one, so the agent walks on without a stop.
constexpr int kCorridorPolys = 256;
// In numbers: a leg is at most 128 polygons, half the corridor's 256, and the next is requested
// when fewer than 32 remain.
constexpr int kLegPolys = kCorridorPolys / 2;
constexpr int kNextLegPolys = kLegPolys / 4;
constexpr float kNextLegDistance = 10;

// Relies on x, y and z lying one after another as floats, which is how Detour reads a position.
const float* raw(const Vec3& v) { return &v.x; }
Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

// Detour takes its random source as a plain function pointer with no user data, so the engine's
// generator reaches frand() through this pointer. It must be set before frand() is called.
Random* g_random = nullptr;
// Detour expects values from 0 up to but not including 1; the cap is the largest float below 1.
float frand() { return std::min(g_random->value(), 0.99999994f); }

// Rounds up to a power of two: 5 gives 8, 8 stays 8, and 1 or less gives 1.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Rounds up as well (5 gives 3), but the callers here pass powers of two, for which it is exact.
int ilog2(int v) {
    int r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

}  // namespace

// The mesh together with what points into it. assemble() replaces it as a whole, while patch()
// changes the mesh inside it.
struct NavSystem::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    // Used by the queries here. The crowd has a filter of its own, and applyAreaCosts() gives both
    // the same costs.
    dtQueryFilter filter;
    int polygons = 0;
    float tileWidth = 0;
    // The capacity the mesh was started with. It cannot grow, so patch() gives up when new tiles
    // would exceed it.
    int maxTiles = 0, maxPolysPerTile = 0;
    std::map<std::pair<int, int>, uint64_t> tileHashes;  // the tiles in the mesh now
    ~Impl() {
        // The crowd and the query hold pointers to the mesh, so they go before it. An Impl
        // abandoned by a throw in assemble() passes through here too, with some of these still
        // null.
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// A FieldError in the project's settings is logged and the system starts regardless, with whatever
// settings_ holds by then. The surface itself is not built here but at its first use.
NavSystem::NavSystem(Engine& engine) : engine_(engine), source_(staticColliderGeometry) {
    sceneSignature_ = sceneSignature();
    const auto& j = project().setting("navigation");
    if (!j.is_null()) {
        try {
            Codec<NavBuildSettings>::load(settings_, j, ResolveContext());
        } catch (const FieldError& e) {
            logError("content/project.json: /settings/navigation: {}", e.what());
        }
    }
}

// Defined here because Impl is a complete type only from this file on, and destroying impl_ needs
// that.
NavSystem::~NavSystem() = default;

std::filesystem::path NavSystem::cacheDirectory() const {
    return cacheDir_.empty() ? dataDirectoryPath() / "navcache" : cacheDir_;
}

void NavSystem::clearMemoryCache() { NavTileCache::instance().clear(); }

// Only marks the surface stale; the new source runs at the next ensureBuilt(). An empty source is
// allowed and leaves gather() with the carving obstacles alone.
void NavSystem::setGeometrySource(NavGeometrySource source) {
    source_ = std::move(source);
    dirty_ = true;
}

// New area costs reach the live filters at once, while the surface waits for the next
// ensureBuilt(), which keeps the present mesh if the prepared hash comes out the same.
void NavSystem::setSettings(const NavBuildSettings& settings) {
    settings_ = settings;
    dirty_ = true;
    if (impl_) applyAreaCosts();  // costs shape no tile: the surface may well stay as it is
}

void NavSystem::applyAreaCosts() {
    for (int area = 0; area < kMaxNavAreas; ++area) {
        // Keeps the cost above zero, so that no area is free or negative to cross: a setting of 0
        // becomes 0.001.
        const float cost = std::max(settings_.areaCost(area), 1e-3f);
        impl_->filter.setAreaCost(navAreaId(area), cost);
        // Agents join with zeroed parameters, which makes their filter type 0, so this is the
        // filter their path searches use.
        impl_->crowd->getEditableFilter(0)->setAreaCost(navAreaId(area), cost);
    }
}

// ---------------------------------------------------------------- building

void NavSystem::gather(NavGeometry& g) {
    if (source_) source_(engine_, settings_, g);
    for (auto& r : obstacles_) {
        NavObstacle* o = r.get();
        if (!o || !o->carve || !o->isActiveAndEnabled()) continue;
        NavGeometry::Cut c;
        c.toWorld = o->transform().localToWorld();
        c.center = o->center;
        c.cylinder = o->shape == NavObstacleShape::Capsule;
        c.size = c.cylinder ? Vec3{2 * o->radius, o->height, 2 * o->radius} : o->size;
        g.cuts.push_back(c);
        // Remembers the transform this cut was made with; watchedChanged() compares against it to
        // notice later movement.
        o->carvedAt_ = c.toWorld;
    }
}

// Tells whether a carving obstacle's transform differs from the one last cut. For a live obstacle
// the record is brought up to date by gather() in the rebuild that follows, not here.
bool NavSystem::watchedChanged() {
    bool changed = false;
    for (auto& r : obstacles_) {
        NavObstacle* o = r.get();
        if (!o || !o->carve) continue;
        bool live = o->isActiveAndEnabled();
        // A zero matrix stands for "not cut out now", so switching an obstacle on or off shows up
        // as a change of transform.
        Mat4 now = live ? o->transform().localToWorld() : Mat4{0};
        // A carving obstacle that moved, appeared or went: only the tiles it touches change.
        if (now != o->carvedAt_) {
            changed = true;
            // gather() skips inactive obstacles and would leave the old transform in place, so it
            // is cleared here. Otherwise the same departure would be reported again every frame.
            if (!live) o->carvedAt_ = Mat4{0};
        }
    }
    return changed;
}

// Forces a fresh look at the geometry, though rebuild() still returns early when the hash is
// unchanged.
void NavSystem::build() {
    dirty_ = true;
    ensureBuilt();
}

void NavSystem::ensureBuilt() {
    // A scene came or went, with its walkable geometry: looked at before every use, so the frame of a load
    // already walks the new surface.
    if (uint64_t sig = sceneSignature(); sig != sceneSignature_) {
        sceneSignature_ = sig;
        dirty_ = true;
    }
    if (!dirty_ && impl_) return;
    // Cleared before the attempt, so that a failing build is not repeated by every query while an
    // older surface exists. If preparing or assembling throws, that older surface stays in use;
    // with no surface at all, the next call tries again.
    dirty_ = false;
    try {
        rebuild();
    } catch (const std::exception& e) {
        logError("navigation: the walkable surface could not be built: {}", e.what());
    }
}

// Works from hashes: one for the whole surface decides whether there is anything to do, and one
// per tile decides which tiles can be reused. Building happens only for tiles that neither memory
// nor a file could supply.
void NavSystem::rebuild() {
    auto t0 = std::chrono::steady_clock::now();
    NavGeometry g;
    gather(g);
    NavPrepared prep = prepareNavGeometry(g, settings_);
    if (impl_ && prep.hash == stats_.hash) return;  // nothing that shapes the surface changed

    NavBuildStats st;
    st.tiles = static_cast<int>(prep.tiles.size());
    st.hash = prep.hash;
    auto& cache = NavTileCache::instance();
    // Runs parallel to prep.tiles, index for index; a null entry is a tile still to be found or
    // built.
    std::vector<std::shared_ptr<const NavTile>> tiles(prep.tiles.size());
    bool missing = false;
    for (size_t i = 0; i < tiles.size(); ++i) {
        tiles[i] = cache.find(prep.tiles[i].hash);
        if (tiles[i])
            ++st.fromMemory;
        else
            missing = true;
    }
    const std::filesystem::path cacheDir = cacheDirectory();
    if (missing) {
        // The data directory's cache first, then a surface baked with the content (the shipped city's), then
        // the file the live surface came from, for the tiles a change left as they were. What a file holds
        // stays out of the memory cache: the surface keeps its own copy (the city's is 2 MB).
        std::vector<std::pair<std::filesystem::path, uint64_t>> files{
            {navCacheFile(cacheDir, prep.hash), prep.hash}};
        if (auto shipped = content().find(navCacheFile("navcache", prep.hash).string()))
            files.emplace_back(*shipped, prep.hash);
        // With the same hash this file would add nothing, since files for that hash are already in
        // the list.
        if (!surfaceFile_.empty() && surfaceFileHash_ != prep.hash)
            files.emplace_back(surfaceFile_, surfaceFileHash_);
        for (const auto& [path, hash] : files) {
            auto file = readNavCache(path, hash);
            if (!file) continue;
            std::unordered_map<uint64_t, std::shared_ptr<const NavTile>> byHash;
            // Tiles are matched by hash and not by their place in the file, so a file written for
            // another arrangement still serves the tiles both have in common. Of tiles with equal
            // hashes the first is kept.
            for (NavTile& t : *file) byHash.emplace(t.hash, std::make_shared<const NavTile>(std::move(t)));
            int served = 0;
            for (size_t i = 0; i < tiles.size(); ++i) {
                if (tiles[i]) continue;
                auto it = byHash.find(prep.tiles[i].hash);
                if (it == byHash.end()) continue;
                tiles[i] = it->second;
                ++served;
            }
            if (served > 0) {
                st.fromFile += served;
                surfaceFile_ = path;
                surfaceFileHash_ = hash;
            }
            // The first file that can be read is the last one tried, even if it served no tile.
            // Gaps it leaves are built below.
            break;
        }
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i]) continue;
        tiles[i] = std::make_shared<const NavTile>(buildNavTile(prep, prep.tiles[i], settings_));
        // Freshly built tiles do go into the memory cache, so a carver that returns to an earlier
        // place can find its tiles again without a build.
        cache.put(tiles[i]);
        ++st.built;
    }
    // A surface that took tiles from a file is not written again: those tiles stay in that file, and every
    // new arrangement of the carvers would add a surface-sized file to the data directory.
    if ((st.built > 0 || st.fromMemory > 0) && st.fromFile == 0) {
        auto file = navCacheFile(cacheDir, prep.hash);
        // With an error code, a failing exists() returns false instead of throwing, so the write
        // is simply attempted. A failed write costs a warning and no more: the tiles are already
        // in hand.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) && !writeNavCache(file, prep.hash, tiles))
            logWarning("navigation: could not write the surface cache {}", file.string());
    }

    // Patching is tried first because it keeps the crowd, with the agents' paths and velocities.
    // After this step impl_ is set: patch() succeeds only with one, and assemble() either sets it
    // or throws.
    st.patched = patch(tiles);
    if (!st.patched) assemble(tiles);
    st.polygons = impl_->polygons;
    st.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Stored only after the surface is in place. A build that threw must not leave its hash here,
    // or the early return above would take the old mesh for the new surface.
    stats_ = st;
    if (st.tiles > 0)  // scenes with nothing walkable (menus) say nothing
        log("navigation: surface of {} tiles, {} polygons in {:.3f} s ({} built, {} from memory, {} from "
            "file{})",
            st.tiles, st.polygons, st.seconds, st.built, st.fromMemory, st.fromFile,
            st.patched ? ", patched" : "");
}

namespace {

// A Detour tile begins with its header, so the data must not be empty; callers check that first.
int polyCount(const NavTile& t) { return reinterpret_cast<const dtMeshHeader*>(t.data.data())->polyCount; }

// The mesh gets its own copy, because Detour writes links into the tile data it holds while the
// NavTile is shared and const. DT_TILE_FREE_DATA makes the mesh free that copy when the tile is
// removed.
bool addTileData(dtNavMesh& mesh, const NavTile& t) {
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
    std::memcpy(data, t.data.data(), t.data.size());
    if (dtStatusFailed(mesh.addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
        // Ownership passes to the mesh only on success, so a refused copy is freed here.
        dtFree(data);
        logWarning("navigation: tile {},{} was refused", t.x, t.y);
        return false;
    }
    return true;
}

}  // namespace

// Swaps only the tiles that changed into the live surface; the crowd stays, and agents whose polygons went
// are put back on the surface and find their way again. False when the surface must be assembled afresh.
bool NavSystem::patch(const std::vector<std::shared_ptr<const NavTile>>& tiles) {
    // The tile grid is fixed when a mesh is started, so another tile width needs a new mesh. This
    // and the other refusals come before the first removal, so that false leaves the live surface
    // as it was.
    if (!impl_ || impl_->tileWidth != navTileWidth(settings_)) return false;
    std::map<std::pair<int, int>, const NavTile*> next;
    for (auto& t : tiles) {
        // An empty tile has no polygons to add. Leaving it out of the map makes the loop below
        // remove whatever tile stood in its place.
        if (t->data.empty()) continue;
        if (polyCount(*t) > impl_->maxPolysPerTile) return false;
        next[{t->x, t->y}] = t.get();
    }
    if (static_cast<int>(next.size()) > impl_->maxTiles) return false;
    // Outdated tiles are removed before new ones are added: Detour refuses a tile where one
    // already lies, and the removals free slots in the fixed tile table.
    for (auto& [key, hash] : impl_->tileHashes) {
        auto it = next.find(key);
        if (it != next.end() && it->second->hash == hash) continue;
        if (dtTileRef ref = impl_->mesh->getTileRefAt(key.first, key.second, 0))
            impl_->mesh->removeTile(ref, nullptr, nullptr);
    }
    // Collected anew from what is really in the mesh. A refused tile gets no entry, so a later
    // patch() will try to add it again.
    std::map<std::pair<int, int>, uint64_t> hashes;
    impl_->polygons = 0;
    for (auto& [key, t] : next) {
        auto old = impl_->tileHashes.find(key);
        if ((old != impl_->tileHashes.end() && old->second == t->hash) || addTileData(*impl_->mesh, *t)) {
            hashes[key] = t->hash;
            impl_->polygons += polyCount(*t);
        }
    }
    impl_->tileHashes = std::move(hashes);
    return true;
}

// Builds everything in a local Impl and swaps it in at the end, so a throw on the way leaves the
// previous surface and crowd working.
void NavSystem::assemble(const std::vector<std::shared_ptr<const NavTile>>& tiles) {
    auto impl = std::make_unique<Impl>();
    int used = 0, maxPolys = 1;
    for (auto& t : tiles)
        if (!t->data.empty()) {
            ++used;
            maxPolys = std::max(maxPolys, polyCount(*t));
        }
    // Room for twice the tiles and polygons where the id space allows, so later changes patch in place.
    int tileBits = ilog2(nextPow2(std::max(1, used) * 2));
    // A 32-bit polygon reference is split between salt, tile and polygon, and Detour insists on 10
    // bits of salt, leaving 22. With 3000 tiles of up to 900 polygons the doubled sizes need 13 +
    // 11 bits, so the tiles fall back to 12 and the polygons get the other 10, enough for 1024.
    if (tileBits + ilog2(nextPow2(maxPolys * 2)) > 22) tileBits = ilog2(nextPow2(std::max(1, used)));
    if (tileBits + ilog2(nextPow2(maxPolys)) > 22)
        throw std::runtime_error(fmt::format(
            "{} tiles of up to {} polygons exceed the surface's id space; use larger cells or tiles", used,
            maxPolys));
    dtNavMeshParams params{};
    params.tileWidth = params.tileHeight = navTileWidth(settings_);
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    impl->tileWidth = params.tileWidth;
    impl->maxTiles = params.maxTiles;
    impl->maxPolysPerTile = params.maxPolys;
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(&params)))
        throw std::runtime_error("cannot start a surface");
    for (auto& t : tiles) {
        // A refused tile is logged and leaves a hole; the rest of the surface is still used.
        if (t->data.empty() || !addTileData(*impl->mesh, *t)) continue;
        impl->tileHashes[{t->x, t->y}] = t->hash;
        impl->polygons += polyCount(*t);
    }
    impl->query = dtAllocNavMeshQuery();
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kQueryNodes)))
        throw std::runtime_error("cannot start surface queries");
    impl->crowd = dtAllocCrowd();
    if (!impl->crowd || !impl->crowd->init(kMaxCrowd, kMaxAgentRadius, impl->mesh))
        throw std::runtime_error("cannot start the crowd");
    // Changes a copy of set 0, the one syncAgent() selects by its avoidance type, so the values
    // not named here keep Detour's defaults.
    dtObstacleAvoidanceParams avoid = *impl->crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    impl->crowd->setObstacleAvoidanceParams(0, &avoid);

    // Everything in the crowd joins the new one where it stands, asking again for its path.
    for (auto& r : agents_)
        if (NavAgent* a = r.get()) {
            // The old index belongs to the crowd about to be freed. With -1, the next syncAgent()
            // adds the agent to the new one.
            a->crowdIndex_ = -1;
            a->requested_ = a->hasDestination_ && !a->arrived_;
        }
    for (auto& r : obstacles_)
        if (NavObstacle* o = r.get()) o->crowdIndex_ = -1;
    impl_ = std::move(impl);
    // Needs impl_ to be the new one, whose two filters still have Detour's default costs.
    applyAreaCosts();
}

// False also for a surface that was built but has no polygons, as in a scene with nothing
// walkable.
bool NavSystem::hasSurface() {
    ensureBuilt();
    return impl_ && impl_->polygons > 0;
}

// ---------------------------------------------------------------- queries

NavHit NavSystem::nearestPoint(const Vec3& pos, float maxDistance) {
    NavHit hit{false, pos};
    ensureBuilt();
    // Written as a negation so that NaN is turned away along with zero and negative distances.
    if (!impl_ || !(maxDistance > 0)) return hit;
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(raw(pos), ext, &impl_->filter, &ref, pt)) || !ref)
        return hit;
    Vec3 p = vec(pt);
    if (distance(p, pos) > maxDistance)
        return hit;  // the search is a box; the answer must be within the sphere
    // The reference came from the query just above, so the lookup that skips validation will find
    // its tile.
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    impl_->mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    return {true, p, navAreaIndex(poly->getArea())};
}

NavHit NavSystem::randomPoint() {
    ensureBuilt();
    if (!impl_ || impl_->polygons == 0) return {};
    g_random = &engine_.random();
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(impl_->query->findRandomPoint(&impl_->filter, frand, &ref, pt)) || !ref) return {};
    // Unlike nearestPoint(), this does not look up the area, which keeps the default of NavHit.
    return {true, vec(pt)};
}

// Vertices are not shared between polygons: each polygon appends its own and is cut into a fan
// around its first. Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4, offset by base.
NavTriangulation NavSystem::triangulation() {
    NavTriangulation out;
    ensureBuilt();
    if (!impl_) return out;
    const dtNavMesh* mesh = impl_->mesh;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // These are links between two points and cover no surface.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            int base = static_cast<int>(out.vertices.size());
            for (int v = 0; v < poly.vertCount; ++v)
                out.vertices.push_back(vec(&tile->verts[poly.verts[v] * 3]));
            for (int v = 2; v < poly.vertCount; ++v)
                out.indices.insert(out.indices.end(), {base, base + v - 1, base + v});
        }
    }
    return out;
}

// Returns the corner points from start to end, or nothing when either end is off the surface or no
// complete path is found.
std::vector<Vec3> NavSystem::findPath(const Vec3& from, const Vec3& to) {
    std::vector<Vec3> out;
    ensureBuilt();
    if (!impl_) return out;
    // Both ends are snapped to the surface, from up to 2 m away along x and z and 4 m up or down.
    const float ext[3] = {2, 4, 2};
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    impl_->query->findNearestPoly(raw(from), ext, &impl_->filter, &a, pa);
    impl_->query->findNearestPoly(raw(to), ext, &impl_->filter, &b, pb);
    if (!a || !b) return out;
    std::vector<dtPolyRef> polys(1024);
    int n = 0;
    impl_->query->findPath(a, b, pa, pb, &impl_->filter, polys.data(), &n, static_cast<int>(polys.size()));
    // Detour answers an unreachable goal with a path to the nearest polygon it could reach, and
    // cuts off one longer than the 1024 entries. Neither ends in b, so comparing the last polygon
    // catches both.
    if (n == 0 || polys[static_cast<size_t>(n - 1)] != b) return out;  // no full path
    std::vector<float> corners(256 * 3);
    int nc = 0;
    impl_->query->findStraightPath(pa, pb, polys.data(), n, corners.data(), nullptr, nullptr, &nc, 256);
    for (int i = 0; i < nc; ++i) out.push_back(vec(&corners[static_cast<size_t>(i) * 3]));
    return out;
}

// ---------------------------------------------------------------- the crowd

void NavSystem::add(NavAgent& a) {
    // Adding twice is harmless. The agent enters the crowd later, when animate() first passes it
    // to syncAgent().
    if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.emplace_back(a);
}

// Frees the crowd slot at once and also drops list entries whose agents no longer exist.
void NavSystem::remove(NavAgent& a) {
    if (impl_ && a.crowdIndex_ >= 0) impl_->crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    std::erase_if(agents_, [&](const Ref<NavAgent>& r) { return !r || r.get() == &a; });
}

void NavSystem::add(NavObstacle& o) {
    if (std::find(obstacles_.begin(), obstacles_.end(), &o) == obstacles_.end()) obstacles_.emplace_back(o);
    if (o.carve) dirty_ = true;
}

void NavSystem::remove(NavObstacle& o) {
    if (impl_ && o.crowdIndex_ >= 0) impl_->crowd->removeAgent(o.crowdIndex_);
    o.crowdIndex_ = -1;
    // The hole it cut has to be filled again, which takes a rebuild without it.
    if (o.carve) dirty_ = true;
    std::erase_if(obstacles_, [&](const Ref<NavObstacle>& r) { return !r || r.get() == &o; });
}

// Obstacles that do not carve are members of the crowd too and are counted. getAgentCount() is the
// number of slots, not of agents, hence the check for active ones.
int NavSystem::crowdSize() const {
    if (!impl_) return 0;
    int n = 0;
    for (int i = 0; i < impl_->crowd->getAgentCount(); ++i)
        if (impl_->crowd->getAgent(i)->active) ++n;
    return n;
}

void NavSystem::syncAgent(NavAgent& a) {
    dtCrowd& crowd = *impl_->crowd;
    // The crowd works with the point on the surface, so baseOffset is taken off here and put back
    // in readAgent().
    const Vec3 pos = a.transform().position() - Vec3{0, a.baseOffset, 0};
    // A stopped agent keeps its path and merely gets a top speed of 0. The braking limit below is
    // the speed from which it can just stop in the distance left: acceleration 8 with 1 m to go
    // gives sqrt(16) + 0.05 = 4.05. The extra 0.05 keeps it creeping, so that it does reach the
    // stopping distance and counts as arrived.
    float maxSpeed = a.isStopped ? 0.0f : std::max(0.0f, a.speed);
    // Brakes so as to come to rest at the stopping distance rather than coast past it.
    if (a.hasPath_ && !a.arrived_ && a.stoppingDistance > 0)
        maxSpeed = std::min(
            maxSpeed,
            std::sqrt(2 * a.acceleration * std::max(0.0f, a.remaining_ - a.stoppingDistance)) + 0.05f);
    auto params = [&] {
        dtCrowdAgentParams p{};
        p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
        p.height = std::max(0.1f, a.height);
        p.maxAcceleration = std::max(0.0f, a.acceleration);
        p.maxSpeed = maxSpeed;
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        // Records the values as the component had them, before clamping, so that later frames
        // update the crowd only when one of them changes.
        a.appliedSpeed_ = maxSpeed, a.appliedAccel_ = a.acceleration, a.appliedRadius_ = a.radius;
        a.appliedHeight_ = a.height;
        return p;
    };
    if (a.crowdIndex_ < 0) {
        auto p = params();
        a.crowdIndex_ = crowd.addAgent(raw(pos), &p);
        if (a.crowdIndex_ < 0) {
            logWarning("navigation: the crowd is full ({} agents); {} waits", kMaxCrowd, a.object().path());
            // crowdIndex_ stays negative, so readAgent() skips this agent and the next frame tries
            // to add it again.
            return;
        }
        a.written_ = pos;
        a.warp_ = false;
    } else if (a.appliedSpeed_ != maxSpeed || a.appliedAccel_ != a.acceleration ||
               a.appliedRadius_ != a.radius || a.appliedHeight_ != a.height) {
        auto p = params();
        crowd.updateAgentParameters(a.crowdIndex_, &p);
    }
    dtCrowdAgent* ag = crowd.getEditableAgent(a.crowdIndex_);

    // Moved by someone else (physics, a script, warp): the agent goes where its object is.
    float moved = distance(pos, a.written_);
    if (a.warp_ || moved > kFollowThreshold) {
        if (!a.warp_ && moved < kWarpDistance && ag->state == DT_CROWDAGENT_STATE_WALKING) {
            // Slides the agent along the surface and keeps its corridor, so a small push from
            // outside does not cost it its path.
            ag->corridor.movePosition(raw(pos), impl_->query, &impl_->filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
        } else {
            dtPolyRef ref = 0;
            float pt[3];
            impl_->query->findNearestPoly(raw(pos), crowd.getQueryHalfExtents(), &impl_->filter, &ref, pt);
            if (ref) {
                // Resetting leaves a corridor of just this polygon, without the way to the target,
                // which is why the path is requested again below.
                ag->corridor.reset(ref, pt);
                ag->boundary.reset();
                dtVcopy(ag->npos, pt);
                dtVset(ag->vel, 0, 0, 0);
                dtVset(ag->dvel, 0, 0, 0);
                ag->state = DT_CROWDAGENT_STATE_WALKING;
                a.requested_ = a.hasDestination_ && !a.arrived_;
            } else {
                // No surface is near. The crowd does not move an agent in this state, and
                // readAgent() leaves its object where it is.
                ag->state = DT_CROWDAGENT_STATE_INVALID;
            }
        }
        a.warp_ = false;
        a.written_ = pos;
    }

    // Handled before a new request, so that resetPath() followed by setDestination() within one
    // frame drops the old walk and still starts the new one.
    if (a.cancel_) {
        crowd.resetMoveTarget(a.crowdIndex_);
        a.cancel_ = false;
    }
    if (a.requested_ && ag->state == DT_CROWDAGENT_STATE_WALKING) {
        a.requested_ = false;
        a.arrived_ = false;
        a.hasPath_ = false;
        const float ext[3] = {5, 10, 5};
        dtPolyRef ref = 0;
        float pt[3];
        impl_->query->findNearestPoly(raw(a.destination_), ext, &impl_->filter, &ref, pt);
        // target_ is the destination snapped to the surface and is what the walk aims for;
        // destination_ stays as it was asked.
        a.target_ = vec(pt);
        a.targetRef_ = ref;
        if (ref && requestLeg(a)) {
            a.pending_ = true;
        } else {
            crowd.resetMoveTarget(a.crowdIndex_);
            a.pending_ = false;
        }
    } else if (a.requested_) {
        a.requested_ = false;  // off the surface: no path can be found from here
        // hasDestination_ is left set, so the path is requested again once the agent is put back
        // on the surface.
        a.pending_ = false;
        a.hasPath_ = false;
    } else if (!a.lastLeg_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
               (ag->corridor.getPathCount() < kNextLegPolys ||
                dtVdist(ag->npos, ag->corridor.getTarget()) < kNextLegDistance)) {
        if (!requestLeg(a)) a.lastLeg_ = true;  // no way on from here: this leg's end is as far as it goes
    }
}

// Hands the crowd the agent's target, or a point on the way to it that its corridor can hold.
bool NavSystem::requestLeg(NavAgent& a) {
    dtCrowd& crowd = *impl_->crowd;
    const dtCrowdAgent* ag = crowd.getAgent(a.crowdIndex_);
    dtPolyRef target = a.targetRef_;
    if (!impl_->mesh->isValidPolyRef(target)) {  // its tile was swapped since
        const float ext[3] = {1, 2, 1};
        float pt[3];
        impl_->query->findNearestPoly(raw(a.target_), ext, &impl_->filter, &target, pt);
        if (!target) return false;
        a.targetRef_ = target;
    }
    // One entry more than a leg, to tell a path that just fits from one that goes on: 128 polygons
    // are the last leg, while 129 make the leg end at path[127] with another to follow.
    std::vector<dtPolyRef> path(kLegPolys + 1);
    int n = 0;
    const dtStatus status =
        impl_->query->findPath(ag->corridor.getFirstPoly(), target, ag->npos, raw(a.target_), &impl_->filter,
                               path.data(), &n, static_cast<int>(path.size()));
    if (dtStatusFailed(status) || n == 0) return false;
    // A partial path that fits ends as near as the surface lets it come: that is the last leg too.
    a.lastLeg_ = n <= kLegPolys && !dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
    const dtPolyRef end = path[static_cast<size_t>(a.lastLeg_ ? n - 1 : kLegPolys - 1)];
    // A leg that stops short ends at the point of its last polygon that lies closest to the
    // target.
    float pt[3];
    if (end == target)
        dtVcopy(pt, raw(a.target_));
    else
        impl_->query->closestPointOnPoly(end, raw(a.target_), pt, nullptr);
    return crowd.requestMoveTarget(a.crowdIndex_, end, pt);
}

void NavSystem::readAgent(NavAgent& a, float dt) {
    if (a.crowdIndex_ < 0) return;
    dtCrowd& crowd = *impl_->crowd;
    const dtCrowdAgent* ag = crowd.getAgent(a.crowdIndex_);
    a.onSurface_ = ag->state == DT_CROWDAGENT_STATE_WALKING;
    a.next_ = vec(ag->npos);
    a.velocity_ = vec(ag->vel);
    a.desired_ = vec(ag->dvel);
    const unsigned char ts = ag->targetState;
    const bool searching = ts == DT_CROWDAGENT_TARGET_REQUESTING ||
                           ts == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                           ts == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    // The next leg of a long walk is found while the agent walks on: it still has its path.
    a.pending_ = searching && !a.hasPath_;
    if (ts == DT_CROWDAGENT_TARGET_VALID || (searching && a.hasPath_)) {
        a.hasPath_ = true;
        // Along the corners the crowd sees; past them, straight to the end.
        float d = 0;
        // Example: corners 3 m and then 4 m further on, with the target 10 m beyond in a straight
        // line, give 17. The last part ignores bends not yet seen, so the figure can grow as the
        // agent nears them.
        Vec3 p = a.next_;
        for (int i = 0; i < ag->ncorners; ++i) {
            Vec3 c = vec(&ag->cornerVerts[i * 3]);
            d += distance(p, c);
            p = c;
        }
        // The end flag marks the end of the present corridor, which on a long walk may be just the
        // end of a leg. Without the lastLeg_ test the agent would arrive there.
        bool endSeen =
            a.lastLeg_ && ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
        if (!endSeen) d += distance(p, a.target_);
        a.remaining_ = d;
        if (endSeen && d <= std::max(a.stoppingDistance, kArrival)) {
            crowd.resetMoveTarget(a.crowdIndex_);
            a.arrived_ = true;
            a.desired_ = Vec3{0};
        }
    } else if (a.arrived_) {
        a.remaining_ = distance(a.next_, a.target_);
    } else if (a.pending_ || a.requested_) {
        a.remaining_ = distance(a.next_, a.destination_);
    } else {
        a.hasPath_ = false;
        a.remaining_ = 0;
    }

    Vec3 place = a.next_ + Vec3{0, a.baseOffset, 0};
    if (a.updatePosition && a.onSurface_) a.transform().setPosition(place);
    // Kept without baseOffset, like the position syncAgent() compares it with, so that the crowd's
    // own movement is not mistaken for a push from outside.
    a.written_ = a.next_;
    // Turns by the horizontal velocity alone, so slopes do not tilt the object, and keeps its
    // heading below 0.1 m/s, where the direction is mostly jitter.
    Vec3 flat{a.velocity_.x, 0, a.velocity_.z};
    if (a.updateRotation && dt > 0 && glm::length(flat) > 0.1f)
        a.transform().setRotation(
            rotateTowards(a.transform().rotation(), lookRotation(flat), a.angularSpeed * dt));
}

void NavSystem::syncObstacle(NavObstacle& o) {
    dtCrowd& crowd = *impl_->crowd;
    // A carving obstacle is already a hole in the mesh, so it has no place in the crowd. The same
    // path takes out one that was disabled or switched to carving.
    if (o.carve || !o.isActiveAndEnabled()) {
        if (o.crowdIndex_ >= 0) crowd.removeAgent(o.crowdIndex_);
        o.crowdIndex_ = -1;
        return;
    }
    Transform& t = o.transform();
    // The crowd knows only upright cylinders. A capsule takes the larger of its horizontal scales,
    // a box the half diagonal of its base: 3 by 4 m gives 2.5, which is then clamped to 2.
    Vec3 s = t.lossyScale();
    float radius = o.shape == NavObstacleShape::Capsule
                       ? o.radius * std::max(std::abs(s.x), std::abs(s.z))
                       : 0.5f * glm::length(Vec2{o.size.x * s.x, o.size.z * s.z});
    float height = o.shape == NavObstacleShape::Capsule ? o.height * std::abs(s.y) : o.size.y * std::abs(s.y);
    float halfHeight = 0.5f * height;
    // Crowd positions are at the feet, so half the height is taken off the centre.
    Vec3 pos = t.transformPoint(o.center) - Vec3{0, halfHeight, 0};
    if (o.crowdIndex_ < 0) {
        // A still member of the crowd: the others steer around it and push off it, it never moves itself.
        dtCrowdAgentParams p{};
        p.radius = std::clamp(radius, 0.05f, kMaxAgentRadius);
        p.height = std::max(0.1f, height);
        p.collisionQueryRange = p.radius * 2;
        p.pathOptimizationRange = 1;
        o.crowdIndex_ = crowd.addAgent(raw(pos), &p);
        // NaN compares unequal even to itself, so the position test below is sure to trigger a
        // lookup.
        o.queriedAt_ = Vec3(NAN);  // a new surface or crowd: look it up afresh
        return;
    }
    dtCrowdAgent* ag = crowd.getEditableAgent(o.crowdIndex_);
    if (ag->params.radius != radius || ag->params.height != height) {
        dtCrowdAgentParams p = ag->params;
        p.radius = std::clamp(radius, 0.05f, kMaxAgentRadius);
        p.height = std::max(0.1f, height);
        crowd.updateAgentParameters(o.crowdIndex_, &p);
    }
    // The crowd may push it: it goes back to its place each frame, looked up again only when it moved.
    auto ref = static_cast<dtPolyRef>(o.snappedPoly_);
    // The validity test catches a polygon whose tile patch() has swapped while the obstacle stood
    // still. A failed lookup stores 0, which is not valid either, so the search repeats each frame
    // until a surface is found.
    if (pos != o.queriedAt_ || !impl_->mesh->isValidPolyRef(ref)) {
        ref = 0;
        impl_->query->findNearestPoly(raw(pos), crowd.getQueryHalfExtents(), &impl_->filter, &ref,
                                      &o.snapped_.x);
        o.queriedAt_ = pos;
        o.snappedPoly_ = ref;
    }
    if (ref) {
        ag->corridor.reset(ref, raw(o.snapped_));
        dtVcopy(ag->npos, raw(o.snapped_));
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    } else {
        ag->state = DT_CROWDAGENT_STATE_INVALID;
    }
    // Otherwise the others would steer as if it were moving off with the speed a push gave it.
    dtVset(ag->vel, 0, 0, 0);
}

void NavSystem::animate(float dt) {
    // Dead references are dropped first, because the loops below dereference the entries without
    // checking.
    std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r; });
    std::erase_if(obstacles_, [](const Ref<NavObstacle>& r) { return !r; });
    if (agents_.empty() && obstacles_.empty()) return;  // nothing moves; queries build on demand
    if (watchedChanged()) dirty_ = true;
    ensureBuilt();
    if (!impl_) return;
    for (auto& r : obstacles_) syncObstacle(*r);
    // Agents whose state went into the crowd are the ones read back after the step.
    std::vector<NavAgent*> live;
    for (auto& r : agents_)
        if (r->isActiveAndEnabled()) {
            syncAgent(*r);
            live.push_back(r.get());
        }
    // With dt at 0 the crowd stands still, yet agents are synced and read, so a warp or a new
    // destination is still taken up.
    if (dt > 0) impl_->crowd->update(dt, nullptr);
    for (NavAgent* a : live) readAgent(*a, dt);
}

// Mixes handle and loaded flag in list order, so a scene that finishes loading changes the result
// even though its handle stays the same.
uint64_t NavSystem::sceneSignature() const {
    uint64_t sig = 1469598103934665603ull;
    for (auto& s : engine_.scenes()) {
        sig = (sig ^ static_cast<uint64_t>(s.handle)) * 1099511628211ull;
        sig = (sig ^ static_cast<uint64_t>(s.loaded)) * 1099511628211ull;
    }
    return sig;
}

// ---------------------------------------------------------------- components

void NavAgent::describe(TypeBuilder<NavAgent>& b) {
    b.field("speed", &NavAgent::speed)
        .field("angularSpeed", &NavAgent::angularSpeed)
        .field("acceleration", &NavAgent::acceleration)
        .field("stoppingDistance", &NavAgent::stoppingDistance)
        .field("radius", &NavAgent::radius)
        .field("height", &NavAgent::height)
        .field("baseOffset", &NavAgent::baseOffset)
        .field("updatePosition", &NavAgent::updatePosition)
        .field("updateRotation", &NavAgent::updateRotation)
        .field("isStopped", &NavAgent::isStopped)
        .property<Vec3>(
            "destination", [](const NavAgent& a) { return a.destination(); },
            [](NavAgent& a, Vec3 v) {
                // Writing the current value back to an agent without a destination starts no walk.
                // With a destination, the same value asks for the path again, even after arrival.
                if (v != a.destination() || a.hasDestination_) a.setDestination(v);
            })
        .action("SetDestination", &NavAgent::SetDestination)
        .action("WalkToRandomPoint", &NavAgent::WalkToRandomPoint)
        .action("ResetPath", &NavAgent::ResetPath);
    // What the crowd reports, readable by scripts; writing it back unchanged is allowed, changing it is not.
    auto readOnly = [&b]<class V>(const char* name, V (NavAgent::*get)() const) {
        b.template property<V>(
            name, [get](const NavAgent& a) { return (a.*get)(); },
            [get, name](NavAgent& a, V v) {
                if (!(v == (a.*get)())) throw FieldError(std::string(name) + " is read-only");
            });
    };
    readOnly.operator()<float>("remainingDistance", &NavAgent::remainingDistance);
    readOnly.operator()<bool>("pathPending", &NavAgent::pathPending);
    readOnly.operator()<bool>("hasPath", &NavAgent::hasPath);
    readOnly.operator()<Vec3>("velocity", &NavAgent::velocity);
    readOnly.operator()<Vec3>("desiredVelocity", &NavAgent::desiredVelocity);
}

void NavAgent::WalkToRandomPoint() {
    NavHit p = object().engine().requireSystem<NavSystem>().randomPoint();
    // When no point is found, the agent keeps the destination it had.
    if (p.found) setDestination(p.point);
}

bool NavAgent::setDestination(const Vec3& target) {
    destination_ = target;
    hasDestination_ = true;
    requested_ = true;
    arrived_ = false;
    NavSystem& nav = object().engine().requireSystem<NavSystem>();
    // Refused at once when the surface is known and nothing of it is near; else the crowd takes it next
    // frame.
    if (nav.hasSurface() && !nav.nearestPoint(target, 10).found) {
        // hasDestination_ stays true, so a newly assembled surface or a re-placed agent tries this
        // destination again.
        requested_ = false;
        hasPath_ = false;
        return false;
    }
    return true;
}

// Only sets flags; the crowd drops its target when the next syncAgent() sees cancel_.
void NavAgent::resetPath() {
    hasDestination_ = requested_ = pending_ = hasPath_ = arrived_ = false;
    remaining_ = 0;
    desired_ = Vec3{0};
    cancel_ = true;
}

void NavAgent::warp(const Vec3& pos) {
    transform().setPosition(pos + Vec3{0, baseOffset, 0});
    // Makes syncAgent() re-place the agent even for a jump shorter than kWarpDistance, which it
    // would otherwise slide along the surface.
    warp_ = true;
}

void NavAgent::onEnable() { object().engine().requireSystem<NavSystem>().add(*this); }
void NavAgent::onDisable() {
    // The system may be gone by now, so this asks for a pointer it can test, where onEnable()
    // requires one.
    if (NavSystem* nav = object().engine().system<NavSystem>()) nav->remove(*this);
    // Enabled again, it walks on to the same destination.
    pending_ = false;
    requested_ = hasDestination_ && !arrived_;
}

void NavObstacle::describe(TypeBuilder<NavObstacle>& b) {
    b.field("shape", &NavObstacle::shape)
        .field("center", &NavObstacle::center)
        .field("size", &NavObstacle::size)
        .field("radius", &NavObstacle::radius)
        .field("height", &NavObstacle::height)
        .field("carve", &NavObstacle::carve);
}

void NavArea::describe(TypeBuilder<NavArea>& b) { b.field("area", &NavArea::area); }

void NavAreaVolume::describe(TypeBuilder<NavAreaVolume>& b) {
    b.field("area", &NavAreaVolume::area)
        .field("center", &NavAreaVolume::center)
        .field("size", &NavAreaVolume::size);
}

void NavObstacle::onEnable() { object().engine().requireSystem<NavSystem>().add(*this); }
void NavObstacle::onDisable() {
    if (NavSystem* nav = object().engine().system<NavSystem>()) nav->remove(*this);
}

}  // namespace platform
