/*
 * Adds simple solids to a mesh as flat-coloured triangles and quads. Each shape works out its
 * corners along its own axes, passes them through the frame, and adds faces whose corners run
 * counter-clockwise seen from outside, because the previews cull by that order. The simpler shapes
 * are calls to the general ones: box uses frustum, cone and wheel use cylinder, and sphere uses
 * stripedSphere.
 */
#include "tools/asset_gen/shapes.h"

#include <cmath>
#include <numbers>

namespace assets {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}

quat euler(float x, float y, float z) {
    auto axis = [](float deg, vec3 a) { return glm::angleAxis(glm::radians(deg), a); };
    return axis(y, {0, 1, 0}) * axis(x, {1, 0, 0}) * axis(z, {0, 0, 1});
}

// Each byte becomes 0 to 1, so 0xFF gives exactly 1.
vec3 rgb(int hex) { return vec3((hex >> 16) & 255, (hex >> 8) & 255, hex & 255) / 255.0f; }

void frustum(Mesh& m, const Frame& f, vec2 bottom, vec2 top, float height, vec3 color, float topShift) {
    float h = height / 2;
    // Both corner lists go round in the same order, so side i joins corners i and i + 1 of each
    // and the last side wraps to 0.
    vec3 b[4] = {{-bottom.x / 2, -h, -bottom.y / 2},
                 {bottom.x / 2, -h, -bottom.y / 2},
                 {bottom.x / 2, -h, bottom.y / 2},
                 {-bottom.x / 2, -h, bottom.y / 2}};
    vec3 t[4] = {{-top.x / 2, h, -top.y / 2 + topShift},
                 {top.x / 2, h, -top.y / 2 + topShift},
                 {top.x / 2, h, top.y / 2 + topShift},
                 {-top.x / 2, h, top.y / 2 + topShift}};
    for (auto& p : b) p = f.apply(p);
    for (auto& p : t) p = f.apply(p);
    m.quad(b[0], b[1], b[2], b[3], color);  // bottom, seen from below
    m.quad(t[3], t[2], t[1], t[0], color);  // top
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        m.quad(b[j], b[i], t[i], t[j], color);
    }
}

void box(Mesh& m, const Frame& f, vec3 s, vec3 color) { frustum(m, f, {s.x, s.z}, {s.x, s.z}, s.y, color); }

// A negative topRadius means the same as the bottom, and 0 brings the top to a point. n should be
// at least 3 to enclose a volume.
void cylinder(Mesh& m, const Frame& f, float r, float length, int n, vec3 color, float topRadius) {
    float rt = topRadius < 0 ? r : topRadius;
    float h = length / 2;
    vec3 cb = f.apply({0, -h, 0}), ct = f.apply({0, h, 0});
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        vec3 b0 = f.apply(d0 * r + vec3(0, -h, 0)), b1 = f.apply(d1 * r + vec3(0, -h, 0));
        vec3 t0 = f.apply(d0 * rt + vec3(0, h, 0)), t1 = f.apply(d1 * rt + vec3(0, h, 0));
        m.quad(b0, t0, t1, b1, color);
        m.triangle(cb, b0, b1, color);
        // A pointed top has no cap to fill.
        if (rt > 0) m.triangle(ct, t1, t0, color);
    }
}

void cone(Mesh& m, const Frame& f, float r, float height, int n, vec3 color) {
    cylinder(m, f, r, height, n, color, 0);
}

// Rings go from the pole at +y down to -y, and segments go around y. Use at least two rings, so
// that both poles get their own row of triangles, and a count of at least 1, as it is a divisor.
void stripedSphere(Mesh& m, const Frame& f, vec3 radii, int rings, int n, const vec3* stripes, int count) {
    auto at = [&](int ring, int seg) {
        float th = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        float ph = 2 * kPi * static_cast<float>(seg) / static_cast<float>(n);
        // Scaled by the radii before the frame is applied, so unequal radii give an ellipsoid
        // along the frame's own axes.
        return f.apply(vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)) * radii);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < n; ++s) {
            vec3 color = stripes[s % count];
            vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            // At the first ring a and d are the same pole point, and at the last b and c are, so
            // one triangle replaces the quad.
            if (r == 0)
                m.triangle(a, c, b, color);
            else if (r == rings - 1)
                m.triangle(a, d, b, color);
            else
                m.quad(a, d, c, b, color);
        }
}

void sphere(Mesh& m, const Frame& f, vec3 radii, int rings, int n, vec3 color) {
    stripedSphere(m, f, radii, rings, n, &color, 1);
}

// R reaches to the middle of the tube, so the outer radius is R + tube. The hole stays open only
// while tube is less than R.
void torus(Mesh& m, const Frame& f, float R, float tube, int n, int sides, vec3 color) {
    auto at = [&](int i, int j) {
        float u = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        float v = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
        vec3 dir(std::cos(u), 0, std::sin(u));
        return f.apply(dir * (R + tube * std::cos(v)) + vec3(0, tube * std::sin(v), 0));
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < sides; ++j) m.quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), color);
}

void wheel(Mesh& m, const Frame& f, float radius, float width, vec3 tyre, vec3 hub) {
    Frame axle{f.at, f.rot * euler(0, 0, 90)};  // the cylinder's y axis becomes the axle (x)
    cylinder(m, axle, radius, width, 12, tyre);
    // The hub is 6% wider than the tyre, so it shows at both ends: a width of 0.2 gives 0.212, or
    // 0.006 per side.
    cylinder(m, axle, radius * 0.55f, width * 1.06f, 8, hub);
}

}  // namespace assets
