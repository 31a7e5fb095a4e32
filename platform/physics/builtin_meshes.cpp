// Triangles of the built-in shapes, for mesh colliders and for the walkable-surface builder.
#include "platform/physics/collider.h"

namespace platform {

namespace {
// Segments go around the y axis, rings from pole to pole. kRings must stay even so that ring
// kRings / 2 lies on the equator, where capsule() splits its halves.
constexpr int kSegments = 16;
constexpr int kRings = 8;

// Each face gets its own four corners, 24 vertices and 36 indices in all.
void cube(std::vector<Vec3>& v, std::vector<int>& idx) {
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            Vec3 n(0), a(0), b(0);
            n[axis] = 0.5f * static_cast<float>(sign);
            a[(axis + 1) % 3] = 0.5f;
            b[(axis + 2) % 3] = 0.5f;
            int base = static_cast<int>(v.size());
            v.push_back(n - a - b);
            v.push_back(n + a - b);
            v.push_back(n + a + b);
            v.push_back(n - a + b);
            // a cross b points along the positive axis, so the positive face runs
            // counter-clockwise seen from outside. The negative face swaps two corners to face
            // outward too.
            if (sign > 0)
                idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
}

// A sphere of radius 0.5 whose two halves sit `half` above and below the middle (0 gives a sphere).
void capsule(std::vector<Vec3>& v, std::vector<int>& idx, float half) {
    int rows = kRings + 1;
    for (int ring = 0; ring <= kRings; ++ring) {
        float phi = kPi * static_cast<float>(ring) / kRings;
        float y = 0.5f * std::cos(phi);
        float r = 0.5f * std::sin(phi);
        // The equator ring goes with the upper half, so the quads between it and the next ring
        // span the gap that `half` opens.
        float offset = ring <= kRings / 2 ? half : -half;
        // The last vertex repeats the first one's position, so the index arithmetic below needs no
        // wrap: 17 vertices a ring, 153 in all.
        for (int s = 0; s <= kSegments; ++s) {
            float th = 2 * kPi * static_cast<float>(s) / kSegments;
            v.push_back({r * std::sin(th), y + offset, r * std::cos(th)});
        }
        (void)rows;
    }
    int stride = kSegments + 1;
    for (int ring = 0; ring < kRings; ++ring)
        for (int s = 0; s < kSegments; ++s) {
            // b lies straight below a on the next ring. At the poles one triangle of each pair has
            // practically no area.
            int a = ring * stride + s, b = a + stride;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

void cylinder(std::vector<Vec3>& v, std::vector<int>& idx) {
    int top = 0;
    v.push_back({0, 1, 0});
    v.push_back({0, -1, 0});
    int bottom = 1;
    int base = 2;
    for (int s = 0; s <= kSegments; ++s) {
        float th = 2 * kPi * static_cast<float>(s) / kSegments;
        v.push_back({0.5f * std::sin(th), 1, 0.5f * std::cos(th)});
        v.push_back({0.5f * std::sin(th), -1, 0.5f * std::cos(th)});
    }
    // After the two cap centres, rim vertices alternate top and bottom: even indices are top, odd
    // ones bottom.
    for (int s = 0; s < kSegments; ++s) {
        int a = base + 2 * s, b = a + 2;
        idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
        idx.insert(idx.end(), {top, a, b});
        idx.insert(idx.end(), {bottom, b + 1, a + 1});
    }
}

void grid(std::vector<Vec3>& v, std::vector<int>& idx, float size, bool xz) {
    float h = size / 2;
    if (xz)
        v.insert(v.end(), {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}});
    else
        v.insert(v.end(), {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}});
    // The xz corners run the other way round, so that the plane faces up; the xy quad faces +z.
    if (xz)
        idx.insert(idx.end(), {0, 2, 1, 0, 3, 2});
    else
        idx.insert(idx.end(), {0, 1, 2, 0, 2, 3});
}
}  // namespace

// Replaces whatever the vectors held; None leaves both empty.
void builtinShapeMesh(BuiltinShape shape, std::vector<Vec3>& vertices, std::vector<int>& indices) {
    vertices.clear();
    indices.clear();
    switch (shape) {
        case BuiltinShape::None:
            break;
        case BuiltinShape::Cube:
            cube(vertices, indices);
            break;
        case BuiltinShape::Sphere:
            capsule(vertices, indices, 0);
            break;
        case BuiltinShape::Capsule:
            // The halves shift by 0.5 and the radius adds 0.5, so y runs from -1 to 1.
            capsule(vertices, indices, 0.5f);
            break;
        case BuiltinShape::Cylinder:
            cylinder(vertices, indices);
            break;
        case BuiltinShape::Plane:
            grid(vertices, indices, 10, true);
            break;
        case BuiltinShape::Quad:
            grid(vertices, indices, 1, false);
            break;
    }
}

}  // namespace platform
