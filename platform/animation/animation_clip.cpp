/*
 * Samples keyframed channels and turns a MODEL#CLIP reference into a clip of its loaded set.
 * loadClip() splits the reference, loads the set by model path and looks the clip up by name, and
 * a failed lookup lists the names the model does have.
 */
#include "platform/animation/animation_clip.h"

#include <algorithm>

namespace platform {

Vec4 ClipChannel::sample(float time) const {
    if (times.empty()) return Vec4(0);
    if (time <= times.front()) return values.front();
    if (time >= times.back()) return values.back();
    // The two returns above leave only times strictly inside the keys, so both hi and lo are
    // valid. With keys at 0, 1 and 2, time 1 gives hi 2, lo 1 and t 0.
    const size_t hi = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const size_t lo = hi - 1;
    if (step) return values[lo];
    const float span = times[hi] - times[lo];
    const float t = span > 0 ? (time - times[lo]) / span : 0.0f;
    if (path != ChannelPath::Rotation) return glm::mix(values[lo], values[hi], t);
    // Quat takes w first, while the keys store it last.
    const Quat a(values[lo].w, values[lo].x, values[lo].y, values[lo].z);
    const Quat b(values[hi].w, values[hi].x, values[hi].y, values[hi].z);
    const Quat q = slerp(a, b, t);
    return {q.x, q.y, q.z, q.w};
}

const AnimationClip* ClipSet::find(const std::string& name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

ClipRef loadClip(const std::string& reference) {
    const size_t hash = reference.find('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 == reference.size())
        throw AssetError("clip \"" + reference + "\": expected MODEL#CLIP, e.g. \"Humans/Player#walk\"");
    auto set = AssetRef<ClipSet>::load("clips:" + reference.substr(0, hash));
    const std::string name = reference.substr(hash + 1);
    const AnimationClip* clip = set->find(name);
    if (!clip) {
        std::string have;
        for (const AnimationClip& c : set->clips) have += (have.empty() ? "" : ", ") + c.name;
        throw AssetError("clip \"" + reference + "\": the model has no clip \"" + name +
                         "\" (it has: " + (have.empty() ? "none" : have) + ")");
    }
    return {std::move(set), clip};
}

}  // namespace platform
