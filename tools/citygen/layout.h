// The city as the level designer writes it (content/city/layout.json): junctions and the roads between them,
// blocks of building lots, districts that stream, the named buildings, sites and missions.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace citygen {

using platform::Color;
using platform::Vec2;
using platform::Vec3;

// A layout the generator refuses: the message names the file, the element and the problem.
class LayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An axis-aligned rectangle on the ground plane, x and z.
struct Rect {
    Vec2 min{0}, max{0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool overlaps(const Rect& o, float margin = 0) const {
        return min.x < o.max.x - margin && o.min.x < max.x - margin && min.y < o.max.y - margin &&
               o.min.y < max.y - margin;
    }
};

struct Junction {
    std::string id;
    Vec2 at{0};
};

struct Road {
    std::string id;
    std::string from, to;  // junction ids; a one-way road runs from `from` to `to`
    int lanes = 2;
    bool twoWay = true;
    std::string speed = "street";  // "street" or "avenue"
};

struct Block {
    std::string id;
    Rect rect;
    std::string kind = "buildings";  // "buildings", "park", "plaza"
    float minHeight = 8, maxHeight = 24;
};

// The pavement around a landmark, metres.
inline constexpr float kApron = 3;

// A building the game needs at a fixed place (the garage, the home ...), with its door on one wall.
struct Landmark {
    std::string name;
    Rect rect;
    float height = 10;
    Vec2 door{0};
    Color color{0.8f, 0.8f, 0.8f, 1};
};

// Ground at another height than the city's, reached by a ramp.
struct Terrace {
    std::string id;
    Rect rect;
    float height = 0;
};

struct Ramp {
    std::string id;
    Vec3 from{0}, to{0};  // the middle of its low and high ends
    float width = 8;
};

struct Water {
    Rect rect;
    float surface = 17.7f;
    float floor = 16;  // the hidden floor swimmers and the ship's wheels stand on
};

// A named point later features attach to; `group` says what kind of place it is.
struct Anchor {
    std::string name;
    std::string group;
    Vec3 at{0};  // y is the height above the ground at that spot
    float yaw = 0;
};

struct Checkpoint {
    std::string road;
    float at = 0.5f;  // along the road, 0 at `from`, 1 at `to`
};

struct Mission {
    std::string name;
    Vec2 marker{0};
    std::vector<Checkpoint> checkpoints;
};

struct District {
    std::string name;
    float minX = 0, maxX = 0;  // the districts split the city along x
};

struct Layout {
    std::string file;  // for messages
    unsigned seed = 1;
    float groundHeight = 20;
    Rect bounds;
    std::vector<District> districts;
    std::vector<Junction> junctions;
    std::vector<Road> roads;
    std::vector<Block> blocks;
    std::vector<Landmark> landmarks;
    std::vector<Terrace> terraces;
    std::vector<Ramp> ramps;
    std::vector<Water> water;
    std::vector<Anchor> anchors;
    std::vector<Mission> missions;
    std::vector<Vec2> money, gems;

    const Junction* junction(const std::string& id) const;
    const Road* road(const std::string& id) const;
    // The district whose x range holds `x`; the last one past the east edge.
    const District& districtAt(float x) const;
};

// Reads and checks a layout; throws LayoutError("FILE: ELEMENT: problem") on the first fault.
Layout parseLayout(const std::string& text, const std::string& file);

// Road widths: 3.5 m a lane.
float roadWidth(const Road& r);

}  // namespace citygen
