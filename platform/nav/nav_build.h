// Building the walkable surface in world-anchored tiles, each keyed by a hash of what touches it, so
// unchanged tiles come from the in-memory cache or the cache file instead of being built again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/nav/nav_geometry.h"

namespace platform {

struct NavTile {
    int x = 0, y = 0;
    uint64_t hash = 0;
    std::vector<unsigned char> data;  // Detour tile data; empty when nothing walkable falls in the tile
};

struct NavCutVolume {
    std::vector<float> polygon;  // x, y, z triples of a convex footprint (y unused)
    float hmin = 0, hmax = 0;
    bool cylinder = false;
    float base[3] = {0, 0, 0};
    float radius = 0, height = 0;
    float bmin[3], bmax[3];
    int area = -1;  // below 0 the surface inside is cut out; else it is marked as this area
};

// The geometry flattened to world-space triangles and cut volumes, assigned to the tiles they touch.
struct NavPrepared {
    struct Job {
        int x = 0, y = 0;
        uint64_t hash = 0;
        std::vector<int> triangles;
        std::vector<int> cuts;
    };
    std::vector<float> vertices;  // nine floats a triangle
    std::vector<int> areas;       // one a triangle
    std::vector<NavCutVolume> cuts;
    std::vector<Job> tiles;
    float ymin = 0, ymax = 0;
    uint64_t hash = 0;  // of the whole surface: settings and every tile
};

// The world the surface is built in: walkable geometry must lie within this many metres of the origin on
// every axis and touch at most kMaxNavTiles tiles, or the build is refused (a stray 10 km box would
// otherwise keep it busy for minutes). Carved volumes beyond it are clipped to it.
inline constexpr float kNavWorldHalfExtent = 4096;
inline constexpr int kMaxNavTiles = 4096;

// The area's number in the tile data: the plain surface is Recast's walkable area (63, which wins where
// surfaces merge), the others their own number.
inline unsigned char navAreaId(int area) { return static_cast<unsigned char>(area == 0 ? 63 : area); }
inline int navAreaIndex(unsigned char id) { return id == 63 ? 0 : id; }

// Throws std::runtime_error, saying what lies outside the bounded world or names an area out of range.
NavPrepared prepareNavGeometry(const NavGeometry& geometry, const NavBuildSettings& settings);
float navTileWidth(const NavBuildSettings& s);
NavTile buildNavTile(const NavPrepared& prepared, const NavPrepared::Job& job,
                     const NavBuildSettings& settings);

// Tiles built in this run, by tile hash; kept across engines so a second load of the same scene is instant.
class NavTileCache {
  public:
    static NavTileCache& instance();
    std::shared_ptr<const NavTile> find(uint64_t hash) const;
    void put(std::shared_ptr<const NavTile> tile);
    void clear() { tiles_.clear(); }
    size_t size() const { return tiles_.size(); }

  private:
    std::vector<std::pair<uint64_t, std::shared_ptr<const NavTile>>> tiles_;  // sorted by hash
};

// The cache file of a whole surface: every tile of one surface hash. Reading fails soft (nullopt) on a
// missing, foreign or damaged file, since the surface can always be built again.
std::filesystem::path navCacheFile(const std::filesystem::path& dir, uint64_t surfaceHash);
std::optional<std::vector<NavTile>> readNavCache(const std::filesystem::path& file, uint64_t surfaceHash);
bool writeNavCache(const std::filesystem::path& file, uint64_t surfaceHash,
                   const std::vector<std::shared_ptr<const NavTile>>& tiles);

}  // namespace platform
