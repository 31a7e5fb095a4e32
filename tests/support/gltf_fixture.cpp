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
            const float x = (i & 1) ? 0.5f : -0.5f, y = box + ((i & 2) ? 1.0f : 0.0f),
                        z = (i & 4) ? 0.5f : -0.5f;
            pos.insert(pos.end(), {x, y, z});
            joints.insert(joints.end(), {box, 0, 0, 0});
            weights.insert(weights.end(), {1, 0, 0, 0});
        }
        for (uint32_t f : faces) idx.push_back(f + box * 8u);
    }
    // Bind pose: Hips at y 0, Spine at y 1 (world); inverse bind matrices move them back to the origin.
    std::vector<float> ibm;
    for (float y : {0.0f, 1.0f}) {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -y, 0, 1};
        ibm.insert(ibm.end(), m, m + 16);
    }
    const float s = std::sqrt(0.5f);
    std::vector<float> times = {0, 1};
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

}  // namespace

std::string armGlb() {
    Builder b;
    Json j = document(b);
    j["accessors"] = b.accessors;
    j["bufferViews"] = b.views;
    while (b.bin.size() % 4) b.bin.push_back('\0');
    j["buffers"] = {{{"byteLength", b.bin.size()}}};
    std::string text = j.dump();
    while (text.size() % 4) text.push_back(' ');
    std::string out = "glTF";
    put32(out, 2);
    put32(out, static_cast<uint32_t>(12 + 8 + text.size() + 8 + b.bin.size()));
    put32(out, static_cast<uint32_t>(text.size()));
    put32(out, 0x4E4F534A);  // JSON
    out += text;
    put32(out, static_cast<uint32_t>(b.bin.size()));
    put32(out, 0x004E4942);  // BIN
    out += b.bin;
    return out;
}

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
