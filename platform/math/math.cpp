/*
 * Implements the box, rotation, angle and smoothing helpers on top of glm. The functions keep no
 * state; smoothing carries its speed between calls in a velocity the caller owns. Public angles
 * are in degrees and become radians only around the trigonometric calls. Many functions treat
 * degenerate input, such as zero-length vectors or equal end points, as a separate case, so that
 * they don't divide by zero.
 */
#include "platform/math/math.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace platform {

// Points exactly on a face count as inside.
bool Bounds::contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Bounds::encapsulate(const Vec3& p) {
    // Both corners are worked out before center changes, because min() and max() read center and
    // extents. A box from -1 to 1 on x that takes in 3 becomes center 1, extents 2.
    Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

void Bounds::encapsulate(const Bounds& b) {
    encapsulate(b.min());
    encapsulate(b.max());
}

// Boxes overlap when, on all three axes, their centres are no further apart than their summed half
// sizes; touching counts.
bool Bounds::intersects(const Bounds& b) const {
    Vec3 d = glm::abs(center - b.center), e = extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

Quat angleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, normalized(axis));
}

Quat euler(const Vec3& d) {
    // The rightmost factor acts first: roll, then pitch, then yaw.
    return angleAxis(d.y, vec3::up) * angleAxis(d.x, vec3::right) * angleAxis(d.z, vec3::forward);
}

static float wrap360(float deg) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below. Values a hair
    // under 360 turn into 0, so rounding noise doesn't read as a full turn.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
}

Vec3 eulerAngles(const Quat& q) {
    // Rotation matrix of yaw * pitch * roll; glm matrices are column-major, m[col][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sx = -m[2][1];
    // Rounding can push the value just past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // The limit is about 89.2 degrees of pitch. Closer to vertical, both arguments of each atan2
    // here shrink toward 0 and the angles become unreliable.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll folds into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return kIdentity;
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // With up parallel to forward the cross product vanishes, so another axis stands in: world
    // forward when looking nearly straight up or down, else world up.
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.99f ? vec3::up : vec3::forward, f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = normalized(from), b = normalized(to);
    float d = glm::dot(a, b);
    if (d > 0.999999f) return kIdentity;
    // Opposite vectors leave the turning axis open, so any perpendicular one will do. Crossing
    // with right fails when a lies along x; up then serves.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(vec3::right, a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(vec3::up, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    return glm::normalize(glm::rotation(a, b));
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

float angle(const Quat& a, const Quat& b) {
    // A quaternion and its negative are the same rotation; abs makes them measure 0 apart and
    // keeps the result within 0 to 180.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float a = angle(from, to);
    if (a < 1e-4f) return to;
    // With 90 degrees to go and a limit of 30, this moves a third of the way; the cap at 1
    // prevents overshoot.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / a));
}

float angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0;
    return std::acos(std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = angle(from, to);
    // The cross product gives the side: from forward to right about up is +90, the reverse -90.
    return glm::dot(axis, glm::cross(from, to)) < 0 ? -a : a;
}

Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float inverseLerp(float a, float b, float value) {
    if (a == b) return 0;
    // Also works for a falling range: 7 between 10 and 0 gives 0.3.
    return clamp01((value - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The test for 0 matters when maxDistance is negative, where the first test would let a zero
    // length through to the division.
    if (len <= maxDistance || len == 0) return target;
    return current + d / len * maxDistance;
}

float smoothStep(float from, float to, float t) {
    // Here t is a fraction, not a value between the ends: 0.25 from 0 to 10 eases to 1.5625.
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    // Critically damped spring, as a closed-form approximation that stays stable for any step.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    // The speed limit works by pulling the target closer, so the real one is kept in original for
    // the overshoot test.
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * expo;
    float out = target + (change + temp) * expo;
    // True once the result has reached or passed the target; it then snaps there and velocity
    // drops to 0. The dt test avoids 0/0.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0;
    }
    return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = clampMagnitude(current - target, maxSpeed * smoothTime);
    Vec3 clampedTarget = current - change;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * expo;
    Vec3 out = clampedTarget + (change + temp) * expo;
    // A positive dot product means the step went beyond the target along the line of travel.
    if (glm::dot(target - current, out - target) > 0) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : Vec3(0);
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt,
                      float maxSpeed) {
    // Moves the target to the nearest equivalent angle: from 350 to 10 it becomes 370, so the
    // result may leave the 0 to 360 range.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, dt, maxSpeed);
}

// floor makes negative input wrap upward: -1 with length 5 gives 4. The clamp catches rounding at
// either end.
float repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // Rises to length, then falls back: with length 3, t = 4 gives 2.
    return length - std::abs(t - length);
}

float deltaAngle(float current, float target) {
    // From 10 to 350 the wrapped difference is 340, which becomes -20; exactly 180 stays positive.
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float clampAngle(float angle, float min, float max) {
    // Takes off at most one turn, so 370 becomes 10. The angle isn't made signed: 350 clamped to
    // -30..30 gives 30.
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

// Zero counts as positive, so the result is never 0.
float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
    float len = glm::length(v);
    if (len > maxLength && len > 0) return v / len * maxLength;
    return v;
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < 1e-12f) return v;
    // Dividing by the squared length means the normal need not be a unit vector.
    return v - normal * (glm::dot(v, normal) / sq);
}

float magnitude(const Vec3& v) { return glm::length(v); }

Vec3 normalized(const Vec3& v) {
    float len = glm::length(v);
    // The result has length 1 or 0, so callers that need a direction must allow for the zero
    // vector.
    return len > 1e-8f ? v / len : Vec3(0);
}

float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

}  // namespace platform
