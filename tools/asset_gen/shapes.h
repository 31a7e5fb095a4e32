// Flat-shaded solids the models are built from, each placed by a frame (position, rotation) in the mesh.
#pragma once

#include "tools/asset_gen/model.h"

namespace assets {

// Where a solid sits: its centre and its rotation; sizes are along its own axes.
struct Frame {
    vec3 at{0};
    quat rot{1, 0, 0, 0};
    vec3 apply(vec3 p) const { return at + rot * p; }
};

quat euler(float xDeg, float yDeg, float zDeg);  // applied z first, then x, then y (yaw last)

vec3 rgb(int hex);  // 0xRRGGBB

void box(Mesh& m, const Frame& f, vec3 size, vec3 color);
// A box whose top face (at +y) is `top` wide and deep and shifted by `topShift` along z: cabins, wedges,
// hoods.
void frustum(Mesh& m, const Frame& f, vec2 bottom, vec2 top, float height, vec3 color, float topShift = 0);
// Along the frame's y axis, centred; `segments` sides.
void cylinder(Mesh& m, const Frame& f, float radius, float length, int segments, vec3 color,
              float topRadius = -1);
void cone(Mesh& m, const Frame& f, float radius, float height, int segments, vec3 color);  // tip at +y
void sphere(Mesh& m, const Frame& f, vec3 radii, int rings, int segments, vec3 color);
// Segment i (around y) takes stripes[i % count]: a balloon's panels.
void stripedSphere(Mesh& m, const Frame& f, vec3 radii, int rings, int segments, const vec3* stripes,
                   int count);
// A ring around the frame's y axis (a steering wheel, a tyre's tread seen as a thick band).
void torus(Mesh& m, const Frame& f, float radius, float tube, int segments, int sides, vec3 color);
// A wheel rolling about the frame's x axis: tyre and a lighter hub.
void wheel(Mesh& m, const Frame& f, float radius, float width, vec3 tyre, vec3 hub);

}  // namespace assets
