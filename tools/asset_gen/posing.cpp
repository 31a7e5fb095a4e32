/*
 * Turns pose functions into clips stored on a model. addClip samples a pose function at even
 * times, combines each pose with the joints' rest transforms and hands the finished channels to
 * the model. keyed builds such poses from a few key poses: it finds the two keys around u, eases
 * the position between them with smooth and blends them with mix.
 */
#include "tools/asset_gen/posing.h"

#include <algorithm>
#include <cmath>

#include "tools/asset_gen/shapes.h"

namespace assets {

Pose mix(const Pose& a, const Pose& b, float t) {
    Pose out;
    for (const auto& [name, v] : a.rot) out.rot[name] = v + (b.at(name) - v) * t;
    // Joints named only in b start from zero: 40 degrees at t = 0.25 gives 10.
    for (const auto& [name, v] : b.rot)
        if (!a.rot.count(name)) out.rot[name] = v * t;
    out.rootOffset = a.rootOffset + (b.rootOffset - a.rootOffset) * t;
    return out;
}

float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Needs at least one key. Times outside the keys hold the first or last pose.
Pose keyed(const std::vector<std::pair<float, Pose>>& keys, float u) {
    if (u <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (u <= keys[i].first)
            return mix(keys[i - 1].second, keys[i].second, smooth(keys[i - 1].first, keys[i].first, u));
    return keys.back().second;
}

void addClip(Model& model, const std::string& name, float seconds, const std::function<Pose(float)>& pose) {
    const std::vector<int>& joints = model.skin();
    // One key more than the intervals: 2 seconds gives 31 keys. The minimum of 2 keeps the
    // division by keys - 1 valid for very short clips.
    int keys = std::max(2, static_cast<int>(std::lround(seconds * 15)) + 1);
    Clip clip;
    clip.name = name;
    std::vector<Pose> poses;
    for (int k = 0; k < keys; ++k) {
        float u = static_cast<float>(k) / static_cast<float>(keys - 1);
        clip.times.push_back(u * seconds);
        poses.push_back(pose(u));
    }
    for (size_t j = 0; j < joints.size(); ++j) {
        const Node& n = model.node(joints[j]);
        Channel rot{joints[j], false, {}};
        for (const Pose& p : poses) {
            vec3 e = p.at(n.name);
            // The pose turns the joint from its rest rotation, so zero angles leave it at rest.
            quat q = n.rotation * euler(e.x, e.y, e.z);
            // Neighbouring keys on the same side of the quaternion sphere, so interpolation takes the short
            // way.
            if (!rot.values.empty() && glm::dot(vec4(q.x, q.y, q.z, q.w), rot.values.back()) < 0) q = -q;
            rot.values.push_back(vec4(q.x, q.y, q.z, q.w));
        }
        clip.channels.push_back(std::move(rot));
        if (j == 0) {
            Channel move{joints[j], true, {}};
            for (const Pose& p : poses) move.values.push_back(vec4(n.translation + p.rootOffset, 0));
            clip.channels.push_back(std::move(move));
        }
    }
    model.addClip(std::move(clip));
}

}  // namespace assets
