/*
 * Builds two small skinned, animated glTF models in memory, a two-box arm and a 17-bone figure,
 * and can write them as .glb files under a content root. Vertex, skin and key data go through a
 * Builder, which appends the bytes to one buffer and returns accessor numbers for the JSON to
 * refer to. The finished JSON and buffer are then packed into one binary, or for the arm also
 * returned as two separate strings.
 */
#include "tests/support/gltf_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

namespace testing_support {

namespace {

using Json = nlohmann::json;

struct Builder {
    std::string bin;
    Json views = Json::array(), accessors = Json::array();

    template <class T>
    int add(const std::vector<T>& data, int componentType, const char* type, int count, Json minMax = {}) {
        while (bin.size() % 4) bin.push_back('\0');
        // The offset is read before the data goes in, so it marks the start of this block. With
        // the arm's 192 bytes of positions stored, the 128 bytes of joints get byteOffset 192.
        views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", data.size() * sizeof(T)}});
        bin.append(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T));
        Json a = {{"bufferView", views.size() - 1},
                  {"componentType", componentType},
                  {"count", count},
                  {"type", type}};
        if (!minMax.is_null()) {
            a["min"] = minMax[0];
            a["max"] = minMax[1];
        }
        accessors.push_back(a);
        return static_cast<int>(accessors.size() - 1);
    }
};

// Fills b with the arm's mesh, skin and clip data and returns JSON that refers to it by accessor
// number. The accessors, bufferViews and buffers keys are left to glb and armGltf, since they
// depend on the finished Builder and on whether the binary is embedded or separate.
Json document(Builder& b) {
    // Two boxes of 1 m: the lower on Hips (joint 0), the upper on Spine (joint 1).
    std::vector<float> pos;
    std::vector<uint16_t> joints;
    std::vector<float> weights;
    std::vector<uint32_t> idx;
    // Outward faces: (b - a) x (c - a) points out.
    const uint32_t faces[] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 4, 6, 0, 6, 2,
                              1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3};
    for (uint16_t box = 0; box < 2; ++box) {
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i choose the x, y and z side. Corner 5 of box 1 has bits 0 and 2
            // set, so it lies at (0.5, 1, 0.5).
            const float x = (i & 1) ? 0.5f : -0.5f, y = box + ((i & 2) ? 1.0f : 0.0f),
                        z = (i & 4) ? 0.5f : -0.5f;
            pos.insert(pos.end(), {x, y, z});
            joints.insert(joints.end(), {box, 0, 0, 0});
            weights.insert(weights.end(), {1, 0, 0, 0});
        }
        // The boxes share no vertices, so each can follow its own joint; the second box's indices
        // shift by 8, and face index 3 becomes 11.
        for (uint32_t f : faces) idx.push_back(f + box * 8u);
    }
    // Bind pose: Hips at y 0, Spine at y 1 (world); inverse bind matrices move them back to the origin.
    std::vector<float> ibm;
    for (float y : {0.0f, 1.0f}) {
        // Column-major, so the translation sits in elements 12 to 14. For Spine, y is 1 and
        // element 13 is -1.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -y, 0, 1};
        ibm.insert(ibm.end(), m, m + 16);
    }
    const float s = std::sqrt(0.5f);
    std::vector<float> times = {0, 1};
    // Goes from no rotation to a quarter turn about z: s is both sine and cosine of 45 degrees,
    // half the angle.
    std::vector<float> bend = {0, 0, 0, 1, 0, 0, s, s};  // quaternions x, y, z, w
    std::vector<float> twist = {0, s, 0, s, 0, s, 0, s};
    std::vector<float> still = {0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<float> walk = {0, 0, 0, 0, 0, 2};
    std::vector<float> stand = {0, 0, 0, 0, 0, 0};

    const int aPos = b.add(pos, 5126, "VEC3", 16, Json::array({{-0.5, 0, -0.5}, {0.5, 2, 0.5}}));
    const int aJoints = b.add(joints, 5123, "VEC4", 16);
    const int aWeights = b.add(weights, 5126, "VEC4", 16);
    const int aIdx = b.add(idx, 5125, "SCALAR", 72);
    const int aIbm = b.add(ibm, 5126, "MAT4", 2);
    const int aTimes = b.add(times, 5126, "SCALAR", 2, Json::array({{0}, {1}}));
    const int aBend = b.add(bend, 5126, "VEC4", 2);
    const int aTwist = b.add(twist, 5126, "VEC4", 2);
    const int aStill = b.add(still, 5126, "VEC4", 2);
    const int aWalk = b.add(walk, 5126, "VEC3", 2);
    const int aStand = b.add(stand, 5126, "VEC3", 2);

    // Each clip drives the same two targets, Spine's rotation and Hips' translation, so a clip
    // that leaves one at rest writes rest keys for it. Node numbers are one above the joint
    // numbers because Root takes node 0.
    auto clip = [&](const char* name, int spineRotation, int hipsTranslation) {
        return Json{{"name", name},
                    {"samplers",
                     {{{"input", aTimes}, {"output", spineRotation}},
                      {{"input", aTimes}, {"output", hipsTranslation}}}},
                    {"channels",
                     {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}},
                      {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}}}}};
    };
    Json j = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, 3}}}}},
        {"nodes",
         {{{"name", "Root"}, {"children", {1}}},
          {{"name", "Hips"}, {"children", {2}}},
          {{"name", "Spine"}, {"translation", {0, 1, 0}}},
          {{"name", "Body"}, {"mesh", 0}, {"skin", 0}}}},
        {"meshes",
         {{{"name", "Box"},
           {"primitives",
            {{{"attributes", {{"POSITION", aPos}, {"JOINTS_0", aJoints}, {"WEIGHTS_0", aWeights}}},
              {"indices", aIdx},
              {"material", 0}}}}}}},
        {"materials", {{{"name", "Red"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}}}}},
        {"skins", {{{"joints", {1, 2}}, {"inverseBindMatrices", aIbm}}}},
        {"animations",
         {clip("bend", aBend, aStand), clip("twist", aTwist, aStand), clip("walk", aStill, aWalk)}},
    };
    return j;
}

void put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// j is taken by value, so the keys added here stay out of the caller's copy. Every Builder::add
// call must come first, because the views and accessors are copied in as they stand.
std::string glb(Json j, Builder& b) {
    j["accessors"] = b.accessors;
    j["bufferViews"] = b.views;
    while (b.bin.size() % 4) b.bin.push_back('\0');
    j["buffers"] = {{{"byteLength", b.bin.size()}}};
    std::string text = j.dump();
    while (text.size() % 4) text.push_back(' ');
    std::string out = "glTF";
    put32(out, 2);
    // The total covers the 12-byte file header, then an 8-byte header plus payload for each chunk:
    // 1000 bytes of JSON and 2000 of binary give 3028. Both payloads are already padded to a
    // multiple of 4, the text with spaces because JSON ignores them.
    put32(out, static_cast<uint32_t>(12 + 8 + text.size() + 8 + b.bin.size()));
    put32(out, static_cast<uint32_t>(text.size()));
    put32(out, 0x4E4F534A);  // JSON
    out += text;
    put32(out, static_cast<uint32_t>(b.bin.size()));
    put32(out, 0x004E4942);  // BIN
    out += b.bin;
    return out;
}

// One joint of the figure. Its position in kFigure serves as bone, joint and node number at once,
// and a parent has to come before its children because world positions are summed in one pass. The
// clips and the end stubs also pick bones by number, so inserting or moving a row means changing
// those numbers too.
struct Bone {
    const char* name;
    int parent;
    float x, y, z;    // offset from the parent
    float thickness;  // of the limb from this joint to its first child; 0 for none
};

// Left is -x for a figure facing +z with x to the right.
const Bone kFigure[] = {
    {"Hips", -1, 0, 1.0f, 0, 0.16f},
    {"Spine", 0, 0, 0.12f, 0, 0.15f},
    {"Chest", 1, 0, 0.15f, 0, 0.17f},
    {"Neck", 2, 0, 0.22f, 0, 0.06f},
    {"Head", 3, 0, 0.08f, 0, 0},
    {"LeftUpperArm", 2, -0.2f, 0.18f, 0, 0.06f},
    {"LeftLowerArm", 5, 0, -0.28f, 0, 0.05f},
    {"LeftHand", 6, 0, -0.25f, 0, 0},
    {"RightUpperArm", 2, 0.2f, 0.18f, 0, 0.06f},
    {"RightLowerArm", 8, 0, -0.28f, 0, 0.05f},
    {"RightHand", 9, 0, -0.25f, 0, 0},
    {"LeftUpperLeg", 0, -0.1f, -0.05f, 0, 0.08f},
    {"LeftLowerLeg", 11, 0, -0.45f, 0, 0.06f},
    {"LeftFoot", 12, 0, -0.45f, 0, 0},
    {"RightUpperLeg", 0, 0.1f, -0.05f, 0, 0.08f},
    {"RightLowerLeg", 14, 0, -0.45f, 0, 0.06f},
    {"RightFoot", 15, 0, -0.45f, 0, 0},
};
constexpr int kBones = sizeof(kFigure) / sizeof(kFigure[0]);

}  // namespace

std::string figureGlb() {
    Builder b;
    float world[kBones][3];
    for (int i = 0; i < kBones; ++i) {
        const Bone& bn = kFigure[i];
        // No bone has a rest rotation, so offsets simply add up. LeftUpperArm gets x -0.2 and y 1
        // + 0.12 + 0.15 + 0.18 = 1.45.
        const float* p = bn.parent >= 0 ? world[bn.parent] : nullptr;
        world[i][0] = (p ? p[0] : 0) + bn.x;
        world[i][1] = (p ? p[1] : 0) + bn.y;
        world[i][2] = (p ? p[2] : 0) + bn.z;
    }
    std::vector<float> pos, nrm;
    std::vector<uint16_t> joints;
    std::vector<float> weights;
    std::vector<uint32_t> idx;
    // Each limb an eight-sided tube of four rings from its joint to its first child, on its joint alone.
    auto tube = [&](int bone, const float* from, const float* to, float r) {
        const int sides = 8, rings = 4;
        const uint32_t base = static_cast<uint32_t>(pos.size() / 3);
        for (int ring = 0; ring < rings; ++ring) {
            const float t = static_cast<float>(ring) / (rings - 1);
            for (int s = 0; s < sides; ++s) {
                const float a = 6.2831853f * static_cast<float>(s) / sides;
                const float c = std::cos(a), sn = std::sin(a);
                // Rings stay level whichever way the limb points, and angle 0 faces +z; the
                // normals are therefore horizontal too.
                pos.insert(pos.end(),
                           {from[0] + (to[0] - from[0]) * t + r * sn, from[1] + (to[1] - from[1]) * t,
                            from[2] + (to[2] - from[2]) * t + r * c});
                nrm.insert(nrm.end(), {sn, 0, c});
                joints.insert(joints.end(), {static_cast<uint16_t>(bone), 0, 0, 0});
                weights.insert(weights.end(), {1, 0, 0, 0});
            }
        }
        for (int ring = 0; ring + 1 < rings; ++ring)
            for (int s = 0; s < sides; ++s) {
                // a and bb are neighbours on one ring, c and d the same two on the next. The
                // modulo closes the tube: side 7 joins side 0 again.
                const uint32_t a = base + static_cast<uint32_t>(ring * sides + s),
                               bb = base + static_cast<uint32_t>(ring * sides + (s + 1) % sides),
                               c = a + sides, d = bb + sides;
                // Outward, (b - a) x (c - a): the ring's tangent crossed with the tube's direction.
                if (to[1] >= from[1])
                    idx.insert(idx.end(), {a, bb, c, bb, d, c});
                else
                    idx.insert(idx.end(), {a, c, bb, bb, c, d});
            }
    };
    for (int i = 0; i < kBones; ++i) {
        if (kFigure[i].thickness <= 0) {
            // Ends (head, hands, feet): a short stub.
            float tip[3] = {world[i][0], world[i][1] + (i == 4 ? 0.22f : -0.1f),
                            world[i][2] + (i == 13 || i == 16 ? 0.12f : 0)};
            tube(i, world[i], tip, i == 4 ? 0.11f : 0.05f);
            continue;
        }
        // Stops at the first child: Hips is joined to Spine and not to the legs, Chest to Neck and
        // not to the arms.
        for (int c = 0; c < kBones; ++c)
            if (kFigure[c].parent == i) {
                tube(i, world[i], world[c], kFigure[i].thickness);
                break;
            }
    }
    std::vector<float> ibm;
    for (int i = 0; i < kBones; ++i) {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -world[i][0], -world[i][1], -world[i][2], 1};
        ibm.insert(ibm.end(), m, m + 16);
    }
    const int vertices = static_cast<int>(pos.size() / 3);
    const int aPos = b.add(pos, 5126, "VEC3", vertices, Json::array({{-1, 0, -1}, {1, 2, 1}}));
    const int aNrm = b.add(nrm, 5126, "VEC3", vertices);
    const int aJoints = b.add(joints, 5123, "VEC4", vertices);
    const int aWeights = b.add(weights, 5126, "VEC4", vertices);
    const int aIdx = b.add(idx, 5125, "SCALAR", static_cast<int>(idx.size()));
    const int aIbm = b.add(ibm, 5126, "MAT4", kBones);

    // Clips: five keys over the clip; limbs swing about x, Hips carries the body forward.
    Json animations = Json::array();
    auto clip = [&](const char* name, float duration, float legSwing, float armSwing, float speed) {
        std::vector<float> times;
        for (int k = 0; k <= 4; ++k) times.push_back(duration * static_cast<float>(k) / 4);
        const int aTimes = b.add(times, 5126, "SCALAR", 5, Json::array({{0}, {duration}}));
        Json samplers = Json::array(), channels = Json::array();
        // Phase counts in whole cycles, and the factor 0.5 gives the half angle a quaternion
        // needs. With amplitude 0.9 and phase 0 the five keys turn by 0, 0.9, 0, -0.9 and 0
        // radians, so first and last match and the rotation loops without a jump.
        auto rotate = [&](int bone, float amplitude, float phase) {
            std::vector<float> q;
            for (int k = 0; k <= 4; ++k) {
                const float a = amplitude * std::sin(6.2831853f * (static_cast<float>(k) / 4 + phase)) * 0.5f;
                q.insert(q.end(), {std::sin(a), 0, 0, std::cos(a)});
            }
            samplers.push_back({{"input", aTimes}, {"output", b.add(q, 5126, "VEC4", 5)}});
            channels.push_back(
                {{"sampler", samplers.size() - 1}, {"target", {{"node", bone}, {"path", "rotation"}}}});
        };
        // Half a cycle separates the two legs, and each arm runs opposite to the leg on its own
        // side. The lower legs swing at 0.6 of the upper ones, a quarter cycle ahead.
        rotate(11, legSwing, 0);
        rotate(14, legSwing, 0.5f);
        rotate(12, legSwing * 0.6f, 0.25f);
        rotate(15, legSwing * 0.6f, 0.75f);
        rotate(5, armSwing, 0.5f);
        rotate(8, armSwing, 0);
        rotate(1, 0.05f, 0.25f);
        // These keys replace Hips' own translation, so its height of 1 is repeated in them. The
        // cosine alternates between 1 and -1, giving heights of 1.02 and 0.98 in turn, while z
        // runs forward without returning: walk ends at 1.4 and run at 4 x 0.6 = 2.4.
        std::vector<float> hips;
        for (int k = 0; k <= 4; ++k)
            hips.insert(hips.end(), {0, 1.0f + 0.02f * std::cos(12.566f * static_cast<float>(k) / 4),
                                     speed * duration * static_cast<float>(k) / 4});
        samplers.push_back({{"input", aTimes}, {"output", b.add(hips, 5126, "VEC3", 5)}});
        channels.push_back(
            {{"sampler", samplers.size() - 1}, {"target", {{"node", 0}, {"path", "translation"}}}});
        animations.push_back({{"name", name}, {"samplers", samplers}, {"channels", channels}});
    };
    clip("idle", 2.0f, 0.02f, 0.02f, 0);
    clip("walk", 1.0f, 0.9f, 0.7f, 1.4f);
    clip("run", 0.6f, 1.6f, 1.4f, 4.0f);

    Json nodes = Json::array();
    for (int i = 0; i < kBones; ++i) {
        Json n = {{"name", kFigure[i].name}, {"translation", {kFigure[i].x, kFigure[i].y, kFigure[i].z}}};
        Json children = Json::array();
        for (int c = 0; c < kBones; ++c)
            if (kFigure[c].parent == i) children.push_back(c);
        if (!children.empty()) n["children"] = children;
        nodes.push_back(n);
    }
    // Body follows the bones, so its node number is kBones; the scene below lists it beside Hips
    // as a second root.
    nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});
    Json jointList = Json::array();
    for (int i = 0; i < kBones; ++i) jointList.push_back(i);
    Json j = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, kBones}}}}},
        {"nodes", nodes},
        {"meshes",
         {{{"name", "Figure"},
           {"primitives",
            {{{"attributes",
               {{"POSITION", aPos}, {"NORMAL", aNrm}, {"JOINTS_0", aJoints}, {"WEIGHTS_0", aWeights}}},
              {"indices", aIdx},
              {"material", 0}}}}}}},
        {"materials",
         {{{"name", "Skin"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.85, 0.6, 0.45, 1}}}}}}},
        {"skins", {{{"joints", jointList}, {"inverseBindMatrices", aIbm}}}},
        {"animations", animations},
    };
    return glb(j, b);
}

void writeFigureModel(const std::filesystem::path& contentRoot) {
    const auto dir = contentRoot / "models" / "Test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Figure.glb", std::ios::binary) << figureGlb();
}

std::string armGlb() {
    Builder b;
    return glb(document(b), b);
}

// Same model as armGlb, but the buffer names Arm.bin by uri, so whoever writes the two strings to
// disk has to store the second under that name next to the JSON.
GltfText armGltf() {
    Builder b;
    Json j = document(b);
    j["accessors"] = b.accessors;
    j["bufferViews"] = b.views;
    j["buffers"] = {{{"byteLength", b.bin.size()}, {"uri", "Arm.bin"}}};
    return {j.dump(1), b.bin};
}

void writeArmModel(const std::filesystem::path& contentRoot) {
    const auto dir = contentRoot / "models" / "Test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Arm.glb", std::ios::binary) << armGlb();
}

}  // namespace testing_support
