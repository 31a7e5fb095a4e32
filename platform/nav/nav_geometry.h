// What the walkable surface is built from: boxes and triangle meshes in world space, the volumes cut out of
// it, and the settings of the build. A geometry source fills it from the scene (static colliders by default).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace platform {

class Engine;

struct NavBuildSettings {
    float cellSize = 0.3f;  // metres across a voxel
    float cellHeight = 0.2f;
    float agentHeight = 1.8f;
    float agentRadius = 0.4f;
    float agentMaxClimb = 0.45f;
    float agentMaxSlope = 45;  // degrees
    float regionMinSize = 8;   // cells across; smaller islands are dropped
    float regionMergeSize = 20;
    float edgeMaxLength = 12;        // metres
    float edgeMaxError = 1.3f;       // cells
    float detailSampleDistance = 6;  // cells
    float detailSampleMaxError = 1;  // cells of height
    int tileSize = 128;              // cells across a tile
    // Regions by sweeping rows: about a quarter faster to build, with long thin polygons (paths less direct).
    bool monotonePartition = false;
    // Static colliders on these layers are obstacles: cut out whole, their tops included (buildings).
    LayerMask obstacleLayers{0};
    // Static colliders on these layers are left out: loose props that a car knocks about and that come and go
    // with their scenes, which would otherwise reshape the surface each time.
    LayerMask ignoredLayers{0};

    static void describe(RecordBuilder<NavBuildSettings>& b);
};

struct NavGeometry {
    enum class Kind {
        Walkable,  // its top can be walked on; a box's inside is cut out, since closed shapes are not filled
        Obstacle,  // cut out whole, top included
    };
    struct Box {
        Mat4 toWorld{1};
        Vec3 center{0};
        Vec3 size{1};
        Kind kind = Kind::Walkable;
    };
    struct Mesh {
        Mat4 toWorld{1};
        std::vector<Vec3> vertices;
        std::vector<int> triangles;  // three indices a triangle
    };
    // Volumes cut out without being solid themselves (carving obstacles), in world space.
    struct Cut {
        Mat4 toWorld{1};
        Vec3 center{0};
        Vec3 size{1};
        bool cylinder = false;  // an upright cylinder of diameter size.x and height size.y
    };
    std::vector<Box> boxes;
    std::vector<Mesh> meshes;
    std::vector<Cut> cuts;

    void addBox(const Mat4& toWorld, const Vec3& center, const Vec3& size, Kind kind = Kind::Walkable) {
        boxes.push_back({toWorld, center, size, kind});
    }
    bool empty() const { return boxes.empty() && meshes.empty(); }
};

// Fills `out` with the scene's static walkable geometry.
using NavGeometrySource = std::function<void(Engine&, const NavBuildSettings&, NavGeometry& out)>;

// The default source: every enabled, non-trigger collider with no Rigidbody on its object or above. Static
// colliders on the settings' obstacle layers are cut out whole.
void staticColliderGeometry(Engine& engine, const NavBuildSettings& settings, NavGeometry& out);

}  // namespace platform
