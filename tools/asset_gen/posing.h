// Clips written as poses over time: a pose names joint rotations in degrees (Euler, as the engine reads
// them) and the root's offset from its rest place; a clip samples a pose function at a fixed key rate.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/asset_gen/model.h"

namespace assets {

struct Pose {
    std::map<std::string, vec3> rot;  // joint name -> Euler degrees in the joint's rest frame
    vec3 rootOffset{0};

    vec3& operator[](const std::string& joint) { return rot[joint]; }
    vec3 at(const std::string& joint) const {
        auto it = rot.find(joint);
        return it == rot.end() ? vec3(0) : it->second;
    }
};

// Blends every named angle and the offset: a + (b - a) * t.
Pose mix(const Pose& a, const Pose& b, float t);
float smooth(float edge0, float edge1, float x);  // smooth step, 0 below edge0 and 1 above edge1

// Poses at normalised times (0 to 1, ascending); the pose between two keys eases from one to the next.
Pose keyed(const std::vector<std::pair<float, Pose>>& keys, float u);

// Samples `pose` (of the normalised time u in [0, 1]) over `seconds` at 15 keys a second, with a rotation
// channel for every skin joint and a translation channel for the first (the root). A looping clip ends on
// its first pose.
void addClip(Model& model, const std::string& name, float seconds, const std::function<Pose(float u)>& pose);

}  // namespace assets
