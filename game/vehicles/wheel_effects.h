// What a wheel does to the ground it rolls on: the kinds of ground (`hitGround`), known by the tag of what
// the wheel stands on, and the skid-mark component each generated wheel collider carries.
#pragma once

#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/math/math.h"

namespace platform {
class AudioSource;
class GroundMarks;
class WheelCollider;
struct WheelHit;
}  // namespace platform

namespace game {

struct GroundKind {
    std::string tag = "Untagged";
    bool grounded = true;                                  // a skidding wheel leaves marks on it
    platform::Ref<platform::AudioSource> brakeSound;       // while a wheel skids on it
    platform::Ref<platform::AudioSource> groundSound;      // while a wheel rolls on it
    platform::Color brakeColor{0.8f, 0.8f, 0.8f, 0.6f};    // the smoke or dust a skidding wheel raises
    platform::Color markColor{0.06f, 0.06f, 0.06f, 0.8f};  // the trail it leaves: rubber unless set
    static void describe(platform::RecordBuilder<GroundKind>& b);
};

// The kind whose tag is the ground's, else the "Untagged" kind (plain road), else none: index into `kinds`
// or -1.
int groundKindOf(const std::vector<GroundKind>& kinds, const std::string& groundTag);

// A wheel skids when its tyre slides over the ground faster than it could by rolling: locked under the
// brakes, spinning away from rest, or sliding sideways in a turn.
bool skidding(const platform::WheelHit& hit);

// Lays the wheel's trail into the scene's ground marks (made on first use) while it skids on a marking
// ground; a wheel that stops skidding or leaves the ground ends its trail.
class WheelSkidmarks : public platform::Component {
  public:
    float width = 0.22f;  // the tyre's print

    static constexpr float kStep = 0.3f;    // metres of travel per mark piece
    static constexpr float kLift = 0.025f;  // over the surface, clear of road paint
    static constexpr int kPoolSize = 2048;  // quads in the scene's marks, shared by every wheel

    static void describe(platform::TypeBuilder<WheelSkidmarks>& b);
    void mark(const platform::Vec3& point, const platform::Vec3& normal, const platform::Color& color);
    void lift() { marking_ = false; }
    bool marking() const { return marking_; }

    // The scene's marks: the first live pool, or a new one.
    static platform::GroundMarks& pool(platform::Engine& engine);

  private:
    bool marking_ = false;
    platform::Vec3 last_{0};
};

}  // namespace game
