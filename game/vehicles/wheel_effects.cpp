/*
 * Finds the kind of ground under a wheel, decides whether its tyre slides, and lays a sliding
 * tyre's trail. A trail is a chain of pieces: the first mark() after lift() stores only a start
 * point, and later calls join the stored point to the new one. The caller therefore has to call
 * lift() when a skid ends, or the next skid would be joined to the old one.
 */
#include "game/vehicles/wheel_effects.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/render_components.h"

namespace game {

namespace {
// Slip speeds (m/s) past what rolling and a firm turn produce on a gripping tyre.
constexpr float kForwardSkid = 4.0f;
constexpr float kSidewaysSkid = 2.5f;
}  // namespace

void GroundKind::describe(platform::RecordBuilder<GroundKind>& b) {
    b.field("tag", &GroundKind::tag)
        .field("grounded", &GroundKind::grounded)
        .field("brakeSound", &GroundKind::brakeSound)
        .field("groundSound", &GroundKind::groundSound)
        .field("brakeColor", &GroundKind::brakeColor)
        .field("markColor", &GroundKind::markColor);
}

int groundKindOf(const std::vector<GroundKind>& kinds, const std::string& groundTag) {
    // An exact match wins even when an "Untagged" entry stands before it, so the fallback is only
    // remembered until the loop ends.
    int fallback = -1;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].tag == groundTag) return static_cast<int>(i);
        if (fallback < 0 && kinds[i].tag == "Untagged") fallback = static_cast<int>(i);
    }
    return fallback;
}

bool skidding(const platform::WheelHit& hit) {
    return std::abs(hit.forwardSlip) > kForwardSkid || std::abs(hit.sidewaysSlip) > kSidewaysSkid;
}

void WheelSkidmarks::describe(platform::TypeBuilder<WheelSkidmarks>& b) {
    b.field("width", &WheelSkidmarks::width)
        .property<bool>(
            "marking", [](const WheelSkidmarks& w) { return w.marking(); }, [](WheelSkidmarks&, bool) {});
}

platform::GroundMarks& WheelSkidmarks::pool(platform::Engine& engine) {
    // A disabled or destroyed pool is passed over, so marking goes on in a new one.
    for (platform::GroundMarks* m : platform::GroundMarks::all())
        if (m->isActiveAndEnabled() && !m->object().destroyed()) return *m;
    auto& marks = engine.createObject("Skidmarks").addComponent<platform::GroundMarks>();
    marks.capacity = kPoolSize;
    return marks;
}

void WheelSkidmarks::mark(const platform::Vec3& point, const platform::Vec3& normal,
                          const platform::Color& color) {
    const platform::Vec3 at = point + normal * kLift;
    if (!marking_) {
        marking_ = true;
        last_ = at;
        return;
    }
    const float travelled = glm::length(at - last_);
    // last_ stays put on a short move, so slow travel adds up: at 0.2 m a call, every second call
    // lays a 0.4 m piece.
    if (travelled < kStep) return;
    // A wheel that moved further than a skid could in one step was carried (a summoned car): a new trail.
    if (travelled > kStep * 10) {
        last_ = at;
        return;
    }
    pool(object().engine()).add(last_, at, normal, width, color);
    last_ = at;
}

}  // namespace game
