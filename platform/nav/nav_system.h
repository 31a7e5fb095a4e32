// The navigation server: the walkable surface of the loaded scenes (built on first use after the geometry
// changed, from cache where it can), queries on it, and the crowd that moves every NavAgent each frame.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/nav/nav_geometry.h"

namespace platform {

class NavAgent;
class NavObstacle;
struct NavTile;

struct NavHit {
    bool found = false;
    Vec3 point{0};  // the query point itself when nothing was found
    int area = 0;   // of the surface found, by the settings' numbering (0 the plain surface)
};

struct NavTriangulation {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three a triangle
};

struct NavBuildStats {
    int tiles = 0;
    int built = 0;       // tiles built now
    int fromMemory = 0;  // tiles taken from this run's cache
    int fromFile = 0;    // tiles read from a cache file (the data directory's, or one baked with the content)
    int polygons = 0;
    bool patched = false;  // changed tiles swapped into the live surface; the crowd kept walking
    double seconds = 0;
    uint64_t hash = 0;
};

class NavSystem final : public EngineSystem {
  public:
    explicit NavSystem(Engine& engine);
    ~NavSystem() override;

    // Where the walkable geometry comes from; static colliders unless replaced (tests, tools).
    void setGeometrySource(NavGeometrySource source);
    void setSettings(const NavBuildSettings& settings);
    const NavBuildSettings& settings() const { return settings_; }
    // Surface cache files go here; by default the data directory's "navcache" folder (it follows --data-dir).
    void setCacheDirectory(std::filesystem::path dir) { cacheDir_ = std::move(dir); }
    std::filesystem::path cacheDirectory() const;
    // Forgets tiles built in this run (the cache file stays). Tiles read from a cache file are never kept
    // in memory: the live surface holds its own copy, and the file gives them again.
    static void clearMemoryCache();

    // The geometry may have changed: the next query or frame looks again (and rebuilds only if it did).
    void markDirty() { dirty_ = true; }
    // Looks at the geometry now and rebuilds what changed.
    void build();
    const NavBuildStats& lastBuild() const { return stats_; }
    bool hasSurface();

    // The nearest point of the surface within `maxDistance` of `pos`.
    NavHit nearestPoint(const Vec3& pos, float maxDistance);
    // A point of the surface drawn with the engine's random numbers, weighted by area.
    NavHit randomPoint();
    // The surface's triangles, every tile's polygons fanned out.
    NavTriangulation triangulation();
    // Corners of the shortest path from `from` to `to` on the surface; empty when there is none.
    std::vector<Vec3> findPath(const Vec3& from, const Vec3& to);

    // A scene load builds the surface in the frame it happens, so play never waits on it later.
    void applySceneLoads() override { buildIfScenesChanged(); }
    // The crowd moves in the animation seam, after every frame update.
    void animate(float dt) override;
    void endFrame() override { buildIfScenesChanged(); }

    // Agents and obstacles join and leave as they are enabled and disabled.
    void add(NavAgent& agent);
    void remove(NavAgent& agent);
    void add(NavObstacle& obstacle);
    void remove(NavObstacle& obstacle);
    int crowdSize() const;

    struct Impl;

  private:
    void ensureBuilt();
    void buildIfScenesChanged() {
        if (sceneSignature() != sceneSignature_) ensureBuilt();
    }
    void rebuild();
    bool patch(const std::vector<std::shared_ptr<const NavTile>>& tiles);
    void assemble(const std::vector<std::shared_ptr<const NavTile>>& tiles);
    void gather(NavGeometry& out);
    void syncAgent(NavAgent& a);
    bool requestLeg(NavAgent& a);
    void applyAreaCosts();
    void readAgent(NavAgent& a, float dt);
    void syncObstacle(NavObstacle& o);
    bool watchedChanged();
    uint64_t sceneSignature() const;

    Engine& engine_;
    NavGeometrySource source_;
    NavBuildSettings settings_;
    std::filesystem::path cacheDir_;
    // The cache file that last served tiles of the live surface, and its surface's hash: a change of the
    // surface takes the tiles it left as they were from there, since the run keeps no copy of them.
    std::filesystem::path surfaceFile_;
    uint64_t surfaceFileHash_ = 0;
    std::unique_ptr<Impl> impl_;
    NavBuildStats stats_;
    bool dirty_ = true;
    uint64_t sceneSignature_ = 0;
    std::vector<Ref<NavAgent>> agents_;
    std::vector<Ref<NavObstacle>> obstacles_;
};

}  // namespace platform
