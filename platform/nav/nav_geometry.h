// What the walkable surface is built from: boxes and triangle meshes in world space, the volumes cut out of
// it, and the settings of the build. A geometry source fills it from the scene (static colliders by default).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace platform {

class Engine;

// A kind of walkable surface with its own cost to walk, so walkers can prefer one over another (pavements
// over roads). Cost multiplies the distance walked on it; the plain surface costs 1.
struct NavAreaType {
    std::string name;
    float cost = 1;

    static void describe(RecordBuilder<NavAreaType>& b);
};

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
    // The areas beside the plain walkable surface (area 0), numbered from 1 in this order. Where two surfaces
    // lie within a step of each other (a pavement on the road), the plain surface wins, then the later area.
    std::vector<NavAreaType> areas;

    static void describe(RecordBuilder<NavBuildSettings>& b);
    // The area's number: 0 for "" (the plain surface), -1 for a name not listed.
    int areaIndex(const std::string& name) const;
    // What a metre of the area costs to walk.
    float areaCost(int area) const;
};

// Areas number at most this many, the plain surface included.
inline constexpr int kMaxNavAreas = 63;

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
        int area = 0;  // of its walkable top
    };
    struct Mesh {
        Mat4 toWorld{1};
        std::vector<Vec3> vertices;
        std::vector<int> triangles;  // three indices a triangle
        int area = 0;
    };
    // Volumes cut out without being solid themselves (carving obstacles), in world space.
    struct Cut {
        Mat4 toWorld{1};
        Vec3 center{0};
        Vec3 size{1};
        bool cylinder = false;  // an upright cylinder of diameter size.x and height size.y
    };
    // The surface inside a box belongs to an area, whatever it was built from (a crossing painted on a road).
    struct AreaVolume {
        Mat4 toWorld{1};
        Vec3 center{0};
        Vec3 size{1};
        int area = 0;
    };
    std::vector<Box> boxes;
    std::vector<Mesh> meshes;
    std::vector<Cut> cuts;
    std::vector<AreaVolume> areaVolumes;

    void addBox(const Mat4& toWorld, const Vec3& center, const Vec3& size, Kind kind = Kind::Walkable,
                int area = 0) {
        boxes.push_back({toWorld, center, size, kind, area});
    }
    bool empty() const { return boxes.empty() && meshes.empty(); }
};

// Fills `out` with the scene's static walkable geometry.
using NavGeometrySource = std::function<void(Engine&, const NavBuildSettings&, NavGeometry& out)>;

// The default source: every enabled, non-trigger collider with no Rigidbody on its object or above, in the
// area its object's NavArea names, and every enabled NavAreaVolume. Static colliders on the settings'
// obstacle layers are cut out whole.
void staticColliderGeometry(Engine& engine, const NavBuildSettings& settings, NavGeometry& out);

}  // namespace platform
