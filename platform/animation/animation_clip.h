// Animation clips as a model file carries them: keyframed translation, rotation and scale channels aimed at
// named nodes, sampled at any time, and the clip sets a model's loader hands to the animator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/math/math.h"

namespace platform {

enum class ChannelPath { Translation, Rotation, Scale };

struct ClipChannel {
    std::string target;  // node name; the animator finds the object of that name below itself
    ChannelPath path = ChannelPath::Translation;
    bool step = false;         // hold each key until the next instead of interpolating
    std::vector<float> times;  // seconds, ascending
    std::vector<Vec4> values;  // xyz for translation and scale; a quaternion (x, y, z, w) for rotation

    // The value at `time`, clamped to the first and last keys.
    Vec4 sample(float time) const;
};

struct AnimationClip {
    std::string name;
    float duration = 0;  // the last key's time
    std::vector<ClipChannel> channels;
};

// The clips of one model file, "clips:Humans/Player" for content/models/Humans/Player.glb.
class ClipSet : public Asset {
  public:
    static constexpr const char* kKind = "clips";
    std::vector<AnimationClip> clips;
    const AnimationClip* find(const std::string& name) const;
};

// One clip of a loaded set; holding the set keeps the clip alive.
struct ClipRef {
    AssetRef<ClipSet> set;
    const AnimationClip* clip = nullptr;
};

// A clip reference as a state names it: "Humans/Player#walk" (model path, '#', clip name). Throws AssetError
// naming the reference when the model cannot be read or has no such clip.
ClipRef loadClip(const std::string& reference);

}  // namespace platform
