// The horse: a skinned body with saddle and reins whose loose ends follow two handle nodes, and its gaits.
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/posing.h"
#include "tools/asset_gen/shapes.h"

namespace assets {

namespace {

// Builds the horse as one model: a joint tree, box meshes bound to those joints, a two-strap rein
// mesh and the clips. addHorse registers horse(), which lays down the nodes and the skin list
// first, because the mesh parts look up a joint's skin slot and rest position in them. A gait clip
// is a chain of functions of the clip's progress u, from 0 to 1: travel adds ground speed to what
// gait returns, and gait calls legAt once per leg with that leg's own phase.
constexpr float kPi = std::numbers::pi_v<float>;

// The order matters: phase[i] in the gait arrays belongs to kLegs[i]. The names are also the
// prefixes of the joint names, and their first letter tells a front leg from a back one.
const char* const kLegs[] = {"FrontLeft", "FrontRight", "BackLeft", "BackRight"};

// One leg's swing at its own phase p in [0, 1): the stance pushes the hoof back, the swing brings it forward
// with the lower leg folded.
void legAt(Pose& pose, const char* leg, float p, float reach, float fold, float swingShare) {
    // Callers pass u plus a phase, which can reach past 1, so only the fraction is kept: 0.8 + 0.5
    // = 1.3 becomes 0.3.
    p -= std::floor(p);
    float upper, bend = 0;
    float stance = 1 - swingShare;
    if (p < stance) {
        // The planted leg turns at an even rate from -reach (forward) to +reach (back). With the
        // walk's swing share of 0.38 the stance lasts 0.62 of the cycle, so at p = 0.31 the leg
        // passes through 0.
        upper = -reach + 2 * reach * (p / stance);
    } else {
        float s = (p - stance) / swingShare;
        // The cosine ease starts at +reach, where the stance ended, and stops at -reach, where the
        // next one begins, so the angle does not jump. The fold is a half sine, 0 at both ends for
        // the same reason; halfway through the walk's swing upper is 0 and bend is the full 40
        // degrees.
        upper = reach - 2 * reach * (0.5f - 0.5f * std::cos(kPi * s));
        bend = fold * std::sin(kPi * s);
    }
    bool front = leg[0] == 'F';
    pose[std::string(leg) + "UpperLeg"] = {upper, 0, 0};
    // The signs differ because a front knee and a back hock fold in opposite directions. A bend of
    // 40 gives a front lower leg 40 and a back one -32.
    pose[std::string(leg) + "LowerLeg"] = {front ? bend : -bend * 0.8f, 0, 0};
    pose[std::string(leg) + "Hoof"] = {front ? bend * 0.5f : bend * 0.6f, 0, 0};
}

// Phases of the four legs (front left, front right, back left, back right).
Pose gait(float u, const float phase[4], float reach, float fold, float swingShare, float bob, float pitch,
          float nod) {
    Pose p;
    for (int i = 0; i < 4; ++i) legAt(p, kLegs[i], u + phase[i], reach, fold, swingShare);
    float w = 2 * kPi * u;
    // The body bobs twice per stride. Every wave in this pose makes a whole number of turns while
    // u goes from 0 to 1, so the last pose equals the first and the gait can loop.
    p.rootOffset = {0, bob * std::cos(2 * w), 0};
    p["Pelvis"] = {pitch * std::sin(w), 0, 0};
    p["Neck"] = {nod * std::sin(w + 0.6f), 0, 0};
    p["Tail"] = {10 + 5 * std::sin(w), 8 * std::sin(w * 2), 0};
    return p;
}

Model horse() {
    Model m;
    const vec3 coat = rgb(0x8A5530), mane = rgb(0x2A1A10), hoof = rgb(0x2A2420), muzzle = rgb(0x6A4028);
    struct J {
        const char* name;
        const char* parent;
        vec3 offset;
    };
    // Parents must stand before their children, as the loop below looks each parent up by name
    // among the nodes already added. Heights add up along the chain: a front hoof joint rests at
    // 1.30 + 0.02 - 0.28 - 0.45 - 0.5 = 0.09 and a back one at 1.30 - 0.25 - 0.48 - 0.5 = 0.07, so
    // a longer leg needs a higher pelvis.
    const J joints[] = {
        {"Pelvis", nullptr, {0, 1.30f, -0.55f}},
        {"Spine", "Pelvis", {0, 0.02f, 0.55f}},
        {"Chest", "Spine", {0, 0, 0.55f}},
        {"Neck", "Chest", {0, 0.12f, 0.2f}},
        {"Head", "Neck", {0, 0.5f, 0.32f}},
        {"Tail", "Pelvis", {0, 0.08f, -0.38f}},
        {"FrontLeftUpperLeg", "Chest", {0.17f, -0.28f, 0.02f}},
        {"FrontLeftLowerLeg", "FrontLeftUpperLeg", {0, -0.45f, 0}},
        {"FrontLeftHoof", "FrontLeftLowerLeg", {0, -0.5f, 0}},
        {"FrontRightUpperLeg", "Chest", {-0.17f, -0.28f, 0.02f}},
        {"FrontRightLowerLeg", "FrontRightUpperLeg", {0, -0.45f, 0}},
        {"FrontRightHoof", "FrontRightLowerLeg", {0, -0.5f, 0}},
        {"BackLeftUpperLeg", "Pelvis", {0.17f, -0.25f, -0.05f}},
        {"BackLeftLowerLeg", "BackLeftUpperLeg", {0, -0.48f, 0}},
        {"BackLeftHoof", "BackLeftLowerLeg", {0, -0.5f, 0}},
        {"BackRightUpperLeg", "Pelvis", {-0.17f, -0.25f, -0.05f}},
        {"BackRightLowerLeg", "BackRightUpperLeg", {0, -0.48f, 0}},
        {"BackRightHoof", "BackRightLowerLeg", {0, -0.5f, 0}},
        // The reins' loose ends, resting on the withers until a rider's hands take them.
        {"ReinHandleL", "Chest", {0.13f, 0.32f, -0.05f}},
        {"ReinHandleR", "Chest", {-0.13f, 0.32f, -0.05f}},
    };
    std::vector<int> skin;
    std::map<std::string, int> index;
    for (const J& j : joints) {
        // This is the joint's slot in the skin list, not its node number; meshes are bound by
        // slot.
        index[j.name] = static_cast<int>(skin.size());
        skin.push_back(m.addNode(j.name, j.parent ? m.find(j.parent) : -1, j.offset));
    }
    m.setSkin(skin);
    auto at = [&](const char* j) { return vec3(m.restWorld(m.find(j))[3]); };
    auto part = [&](Mesh& mesh, const char* j, vec3 centre, vec3 size, vec3 color, quat rot = {1, 0, 0, 0}) {
        // Binds first, then adds the box, so that the box belongs to this joint. The centre is
        // relative to the joint's rest position, and rot turns the box alone, not the offset.
        mesh.bindTo(index.at(j));
        box(mesh, {at(j) + centre, rot}, size, color);
    };

    Mesh body;
    part(body, "Pelvis", {0, 0, -0.02f}, {0.52f, 0.55f, 0.8f}, coat);
    part(body, "Spine", {0, -0.02f, 0}, {0.54f, 0.56f, 0.75f}, coat);
    part(body, "Chest", {0, -0.02f, 0.05f}, {0.52f, 0.6f, 0.7f}, coat);
    part(body, "Neck", {0, 0.22f, 0.12f}, {0.28f, 0.7f, 0.42f}, coat, euler(35, 0, 0));
    part(body, "Neck", {0, 0.3f, -0.06f}, {0.08f, 0.62f, 0.14f}, mane, euler(35, 0, 0));
    part(body, "Head", {0, -0.05f, 0.18f}, {0.22f, 0.24f, 0.5f}, coat, euler(30, 0, 0));
    part(body, "Head", {0, -0.2f, 0.4f}, {0.2f, 0.16f, 0.16f}, muzzle, euler(30, 0, 0));
    part(body, "Head", {0.07f, 0.15f, 0.0f}, {0.05f, 0.12f, 0.04f}, coat);
    part(body, "Head", {-0.07f, 0.15f, 0.0f}, {0.05f, 0.12f, 0.04f}, coat);
    part(body, "Head", {0.112f, 0.0f, 0.22f}, {0.01f, 0.04f, 0.05f}, rgb(0x101010), euler(30, 0, 0));
    part(body, "Head", {-0.112f, 0.0f, 0.22f}, {0.01f, 0.04f, 0.05f}, rgb(0x101010), euler(30, 0, 0));
    part(body, "Tail", {0, -0.3f, -0.08f}, {0.1f, 0.65f, 0.1f}, mane, euler(-15, 0, 0));
    for (const char* leg : kLegs) {
        std::string l = leg;
        bool front = l[0] == 'F';
        part(body, (l + "UpperLeg").c_str(), {0, -0.2f, 0},
             {front ? 0.15f : 0.17f, 0.5f, front ? 0.17f : 0.22f}, coat);
        part(body, (l + "LowerLeg").c_str(), {0, -0.25f, 0}, {0.1f, 0.52f, 0.11f}, coat);
        part(body, (l + "Hoof").c_str(), {0, -0.035f, 0.01f}, {0.13f, 0.07f, 0.15f}, hoof);
    }
    // The saddle is drawn with the body: one draw for the whole horse but its reins.
    part(body, "Spine", {0, 0.3f, 0}, {0.4f, 0.08f, 0.55f}, rgb(0x4A2A14));
    part(body, "Spine", {0, 0.36f, -0.22f}, {0.3f, 0.08f, 0.08f}, rgb(0x4A2A14));
    part(body, "Spine", {0.28f, -0.1f, 0.05f}, {0.02f, 0.5f, 0.04f}, rgb(0x2A1A0A));
    part(body, "Spine", {-0.28f, -0.1f, 0.05f}, {0.02f, 0.5f, 0.04f}, rgb(0x2A1A0A));
    part(body, "Spine", {0.29f, -0.36f, 0.05f}, {0.04f, 0.03f, 0.1f}, rgb(0xA0A0A0));
    part(body, "Spine", {-0.29f, -0.36f, 0.05f}, {0.04f, 0.03f, 0.1f}, rgb(0xA0A0A0));
    // The material is plain white because the coat, mane and leather colours are already in the
    // vertices.
    m.addSkinnedMesh("Body", std::move(body), m.addMaterial("Coat", vec4(1)));

    // Each rein runs from the bit to its handle; its vertices blend from the head to the handle along the
    // way, so moving a handle stretches the strap.
    Mesh reins;
    const vec3 strap = rgb(0x3A2010);
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.0f : -1.0f;
        const char* handle = side == 0 ? "ReinHandleL" : "ReinHandleR";
        vec3 bit = at("Head") + vec3(0.11f * sx, -0.18f, 0.32f);
        vec3 end = at(handle);
        const int segments = 6;
        for (int k = 0; k < segments; ++k) {
            float t0 = static_cast<float>(k) / segments, t1 = static_cast<float>(k + 1) / segments;
            vec3 a = glm::mix(bit, end, t0), b = glm::mix(bit, end, t1);
            float sag = 0.06f;
            // The sag is 0 at t = 0 and t = 1 and deepest, 0.06, at the middle, so the strap still
            // meets the bit and the handle. Each segment's b uses the same formula as the next
            // one's a, which keeps the centre line joined.
            a.y -= sag * std::sin(kPi * t0);
            b.y -= sag * std::sin(kPi * t1);
            // w is half the strap's width, sideways; h is a small shift at right angles to the
            // run. The cross product needs d not to lie along x, or normalize would divide by
            // zero; here the rein runs mostly along z.
            vec3 d = b - a, w(0.012f * sx, 0, 0), h = glm::normalize(glm::cross(d, vec3(1, 0, 0))) * 0.008f;
            int head = index.at("Head"), hand = index.at(handle);
            // A flat strap per segment, each corner weighted by its own place along the rein.
            auto quadAt = [&](vec3 off0, vec3 off1) {
                vec3 p00 = a + off0, p01 = a + off1, p10 = b + off0, p11 = b + off1;
                // The weights are the head's share and must follow the order of the corners: those
                // at the a end take 1 - t0, those at the b end 1 - t1. The first segment starts at
                // 1 on the bit and the last ends at 0 on the handle.
                reins.blendedTriangle(p00, p10, p01, strap, head, hand, {1 - t0, 1 - t1, 1 - t0});
                reins.blendedTriangle(p10, p11, p01, strap, head, hand, {1 - t1, 1 - t1, 1 - t0});
                // and the same faces wound the other way: a strap is seen from both sides
                reins.blendedTriangle(p00, p01, p10, strap, head, hand, {1 - t0, 1 - t0, 1 - t1});
                reins.blendedTriangle(p10, p01, p11, strap, head, hand, {1 - t1, 1 - t0, 1 - t1});
            };
            quadAt(h - w, h + w);
        }
    }
    m.addSkinnedMesh("Reins", std::move(reins), m.addMaterial("Reins", vec4(1)));
    // Added after setSkin, so it is a plain node that follows the spine and not a joint of the
    // skin.
    m.addNode("Seat", m.find("Spine"), {0, 0.36f, 0});

    // A phase is added to u, so a larger one means an earlier leg: with 0.25 the stance begins at
    // u = 0.75. The trot pairs the diagonal legs, front left with back right.
    const float walk[4] = {0.25f, 0.75f, 0.0f, 0.5f};
    const float trot[4] = {0.0f, 0.5f, 0.5f, 0.0f};
    const float gallop[4] = {0.42f, 0.52f, 0.0f, 0.1f};
    addClip(m, "idle", 3.0f, [](float u) {
        Pose p;
        float s = std::sin(2 * kPi * u);
        p["Neck"] = {6 + 4 * s, 3 * s, 0};
        p["Head"] = {3 * s, 0, 0};
        p["Tail"] = {12, 15 * std::sin(4 * kPi * u), 0};
        p.rootOffset = {0, 0.005f * s, 0};
        return p;
    });
    // Gaits carry the pelvis over the ground at their speed (m/s): the root motion.
    auto travel = [](float speed, float seconds, std::function<Pose(float)> f) {
        return [=](float u) {
            Pose p = f(u);
            // `seconds` must equal the clip's own length, or the speed comes out wrong. The walk
            // covers 1.7 * 1.2 = 2.04 m by u = 1.
            p.rootOffset.z += speed * seconds * u;
            return p;
        };
    };
    // The gait lambdas hold the phase arrays by reference, so they must not be called after
    // horse() returns.
    addClip(m, "walk", 1.2f,
            travel(1.7f, 1.2f, [&](float u) { return gait(u, walk, 18, 40, 0.38f, 0.015f, 1.5f, 5); }));
    addClip(m, "trot", 0.7f,
            travel(3.5f, 0.7f, [&](float u) { return gait(u, trot, 24, 65, 0.45f, 0.04f, 2, 4); }));
    addClip(m, "gallop", 0.55f,
            travel(8.0f, 0.55f, [&](float u) { return gait(u, gallop, 35, 80, 0.45f, 0.08f, 6, 10); }));
    // The legs run through the walk in reverse by taking 1 - u, while travel still counts u
    // upwards with a negative speed, so legs and ground motion agree.
    addClip(m, "back", 1.4f,
            travel(-1.2f, 1.4f, [&](float u) { return gait(1 - u, walk, 14, 35, 0.4f, 0.012f, 1.5f, 3); }));
    addClip(m, "jump", 1.0f, travel(3.0f, 1.0f, [](float u) {
                // stand stays empty and serves as both the first and the last key, so the jump
                // starts and ends in the rest pose, 3 m further on.
                Pose stand, gather, lift, air, land;
                gather.rootOffset = {0, -0.08f, 0};
                gather["Pelvis"] = {8, 0, 0};
                for (const char* l : {"BackLeft", "BackRight"}) {
                    gather[std::string(l) + "UpperLeg"] = {-25, 0, 0};
                    gather[std::string(l) + "LowerLeg"] = {-20, 0, 0};
                }
                lift.rootOffset = {0, 0.35f, 0};
                lift["Pelvis"] = {-18, 0, 0};
                air.rootOffset = {0, 0.55f, 0};
                for (const char* l : {"FrontLeft", "FrontRight"}) {
                    lift[std::string(l) + "UpperLeg"] = {-60, 0, 0};
                    lift[std::string(l) + "LowerLeg"] = {110, 0, 0};
                    air[std::string(l) + "UpperLeg"] = {-45, 0, 0};
                    air[std::string(l) + "LowerLeg"] = {90, 0, 0};
                }
                for (const char* l : {"BackLeft", "BackRight"}) {
                    air[std::string(l) + "UpperLeg"] = {40, 0, 0};
                    air[std::string(l) + "LowerLeg"] = {-30, 0, 0};
                }
                land.rootOffset = {0, 0.05f, 0};
                land["Pelvis"] = {12, 0, 0};
                return keyed(
                    {{0, stand}, {0.2f, gather}, {0.4f, lift}, {0.65f, air}, {0.85f, land}, {1, stand}}, u);
            }));
    addClip(m, "swim", 1.0f, travel(1.5f, 1.0f, [&](float u) {
                Pose p = gait(u, trot, 30, 70, 0.5f, 0.03f, 0, 0);
                // Subtracted, not assigned, so the bob from gait survives; the pelvis rides about
                // 1.30 - 0.9 = 0.40 above the origin. The joint angles below do replace those that
                // gait set.
                p.rootOffset.y -= 0.9f;
                p["Pelvis"] = {-8, 0, 0};
                p["Neck"] = {-15, 0, 0};
                p["Head"] = {-10, 0, 0};
                return p;
            }));
    return m;
}

}  // namespace

// Passes the function itself, so the model is built when the entry is made and not when it is
// registered.
void addHorse(Catalogue& c) { c.add("Animals/Horse", horse); }

}  // namespace assets
