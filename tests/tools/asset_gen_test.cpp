/*
 * Checks the models, textures and sounds under content/ against the asset generator and against
 * what the game expects of them. The first two tests walk the generator's catalogue, comparing its
 * bytes with the files on disk and summing their sizes. The others read only the files on disk:
 * models through tinygltf, sounds through the platform's own clip reader. So a generator change
 * shows up in those only after the assets are regenerated. File names are handled relative to
 * content/ with forward slashes, which lets directory listings, catalogue entries and tables be
 * matched as plain strings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include <tiny_gltf.h>

#include "platform/audio/audio_clip.h"
#include "tools/asset_gen/catalogue.h"

namespace {

// Set at build time, so the tests find the content whatever directory they are run from.
const std::filesystem::path kContent = MARROWVALE_CONTENT_DIR;

// A file that cannot be opened gives empty bytes, not an error, so the caller checks that it
// exists first.
assets::Bytes readFile(const std::filesystem::path& p) {
    // Binary mode keeps line endings as they are on every platform; without it a byte comparison
    // could fail on Windows.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The generator's own files: models and audio whole, and the top of textures (textures/city/ is the city
// generator's).
std::set<std::string> filesUnder(const std::string& dir, const std::set<std::string>& extensions) {
    std::set<std::string> out;
    // Paths are stored the way the catalogue writes them: content/audio/engine.wav becomes
    // "audio/engine.wav", with forward slashes on Windows too. Set lookups against catalogue paths
    // depend on this.
    auto take = [&](const std::filesystem::directory_entry& e) {
        // The extension is compared with its dot and its case, so ".wav" matches and ".WAV" does
        // not.
        if (e.is_regular_file() && extensions.count(e.path().extension().string()))
            out.insert(std::filesystem::relative(e.path(), kContent).generic_string());
    };
    if (dir == "textures")
        for (const auto& e : std::filesystem::directory_iterator(kContent / dir)) take(e);
    else
        for (const auto& e : std::filesystem::recursive_directory_iterator(kContent / dir)) take(e);
    return out;
}

}  // namespace

// The generated files are checked in; this fails when the generator changed and they were not regenerated.
TEST(AssetGenerator, CheckedInFilesMatchTheGenerator) {
    // Every path the generator claims, filled by the first loop and used by the second to find
    // leftovers. It must be complete before the second loop runs.
    std::set<std::string> made;
    // Held in a local so that the entries outlive the loop over them. Building the catalogue makes
    // no file contents yet; each entry does that work when make() is called.
    const assets::Catalogue all = assets::everything();
    for (const auto& e : all.entries()) {
        made.insert(e.path);
        auto shipped = kContent / e.path;
        // A missing file ends the test here, before the search for leftovers, while a stale one is
        // only recorded, so one run can list all the stale files.
        ASSERT_TRUE(std::filesystem::exists(shipped)) << "content/" << e.path << " is missing";
        // Compared inside EXPECT_TRUE, so a mismatch prints the hint alone and not two whole files
        // of bytes.
        EXPECT_TRUE(e.make() == readFile(shipped))
            << "content/" << e.path << " is stale: run `cmake --build --preset dev --target assets`";
    }
    // And nothing generated earlier lingers after the generator dropped it.
    for (const auto& [dir, ext] : std::map<std::string, std::set<std::string>>{
             {"models", {".glb", ".gltf"}}, {"audio", {".wav", ".ogg"}}, {"textures", {".png"}}})
        for (const std::string& f : filesUnder(dir, ext))
            EXPECT_TRUE(made.count(f)) << "content/" << f << " is not made by the generator";
}

// Sizes are taken from the files on disk, not from make(), so this measures what is checked in. A
// missing file makes file_size throw, which fails the test.
TEST(AssetGenerator, EverythingTogetherStaysSmall) {
    std::uintmax_t total = 0;
    const assets::Catalogue all = assets::everything();
    for (const auto& e : all.entries()) total += std::filesystem::file_size(kContent / e.path);
    // 15u << 20 is 15 * 1,048,576 = 15,728,640 bytes, and the total must stay below it.
    EXPECT_LT(total, 15u << 20) << total << " bytes";
}

namespace {

// What one model must at least contain; further nodes and clips in the file are accepted. The name
// is the path under models/ without its extension. A non-empty clip list also demands exactly one
// skin, while an empty one asks nothing about animation.
struct ModelExpectation {
    const char* name;
    std::vector<std::string> nodes;
    std::vector<std::string> clips;
};

// Shared by the four-wheeled cars; variants add their own parts through plus().
const std::vector<std::string> kCar = {"Body",  "WheelFR", "WheelFL", "WheelBR",      "WheelBL",
                                       "DoorL", "DoorR",   "Seat",    "SteeringWheel"};
// These are looked up among the file's node names, since a glTF joint is an ordinary node. Extra
// joints, such as the hand tips, need no entry here.
const std::vector<std::string> kBones = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot"};
const std::vector<std::string> kPedestrianClips = {"idle",        "walk",      "run",       "jump",
                                                   "fall",        "getup",     "ragdoll",   "crouch",
                                                   "crouch_walk", "turn_left", "turn_right"};

// Takes its first list by value, so the shared constants stay unchanged. Duplicates are kept,
// which only means that a name is looked up twice.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Names must be unique, because the test keys these rows by name and a later row would replace an
// earlier one.
std::vector<ModelExpectation> expectations() {
    auto pedestrian = plus(kBones, {"Body"});
    return {
        {"Car/Chevrolet", kCar, {}},
        {"Car/SportBike2", {"Body", "WheelFront", "WheelBack", "Seat", "SteeringWheel"}, {}},
        {"Car/Quadrobike2",
         {"Body", "WheelFR", "WheelFL", "WheelBR", "WheelBL", "Seat", "SteeringWheel"},
         {}},
        {"Car/Cybertruck", kCar, {}},
        {"Car/Truck03", plus(kCar, {"CargoHolder1", "CargoHolder2", "CargoHolder3"}), {}},
        {"Car/Lamba (police)", plus(kCar, {"LightBar", "LightRed", "LightBlue"}), {}},
        {"CarsAI/Sedan", kCar, {}},
        {"CarsAI/Hatchback", kCar, {}},
        {"CarsAI/Taxi", kCar, {}},
        {"CarsAI/Van", kCar, {}},
        {"CarsAI/Pickup", kCar, {}},
        {"CarsAI/Police", plus(kCar, {"LightBar"}), {}},
        {"Vehicles/Helicopter", {"Body", "Rotor", "TailRotor", "Muzzle", "Seat", "SteeringWheel"}, {}},
        {"Vehicles/Balloon", {"Envelope", "Basket", "Burner", "Flame"}, {}},
        {"Vehicles/Ship", {"Body", "Seat", "SteeringWheel", "Propeller"}, {}},
        {"Animals/Horse",
         {"Body", "Reins", "ReinHandleL", "ReinHandleR", "Seat", "Head", "Neck"},
         {"idle", "walk", "trot", "gallop", "back", "jump", "swim"}},
        {"Humans/Player",
         plus(kBones, {"Body", "Top", "Bottom", "Shoes", "Hair", "Hat", "Gloves", "Eyes", "Mask"}),
         plus(kPedestrianClips,
              {"crouch", "door_open", "sit", "drive", "get_out", "bike_mount", "bike_ride", "swim", "fit1",
               "fit2", "fit3", "fit4", "fit5", "box", "treadmill", "walk_track", "salto", "ride"})},
        {"Humans/Businessman", pedestrian, kPedestrianClips},
        {"Humans/Woman", pedestrian, kPedestrianClips},
        {"Humans/Worker", pedestrian, kPedestrianClips},
        {"Humans/Student", pedestrian, kPedestrianClips},
        {"objects/TrafficLight", {"LampRed", "LampYellow", "LampGreen"}, {}},
        {"objects/LampPost", {"Lamp"}, {}},
        {"objects/BoxingBag", {"Bag"}, {}},
        {"objects/Treadmill", {"Belt"}, {}},
    };
}

}  // namespace

// Every model parses with a standard glTF reader; the ones other code addresses carry the named parts and
// clips, and skinned ones bind every vertex to joints that exist.
TEST(AssetGenerator, ModelsParseAndCarryTheirNamedPartsAndClips) {
    std::map<std::string, ModelExpectation> wanted;
    for (auto& e : expectations()) wanted[e.name] = e;
    int checked = 0;
    for (const std::string& file : filesUnder("models", {".glb"})) {
        // Cuts "models/" (7 characters) from the front and ".glb" (4) from the end:
        // "models/Car/Chevrolet.glb" has 24 characters, and the 13 from position 7 are
        // "Car/Chevrolet".
        std::string name = file.substr(7, file.size() - 7 - 4);
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err, warn;
        ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &err, &warn, (kContent / file).string()))
            << file << ": " << err;
        // A warning counts as a failure even though the file loaded.
        EXPECT_TRUE(warn.empty()) << file << ": " << warn;
        ASSERT_FALSE(model.meshes.empty()) << file;

        for (const tinygltf::Skin& skin : model.skins) {
            for (const tinygltf::Node& n : model.nodes) {
                // tinygltf marks an absent index with -1. This passes over joints and markers,
                // which have no mesh, and rigid parts, which have no skin.
                if (n.skin < 0 || n.mesh < 0) continue;
                // Looking at the first primitive is enough while the generator writes one
                // primitive per node.
                const tinygltf::Primitive& p = model.meshes[static_cast<size_t>(n.mesh)].primitives[0];
                const tinygltf::Accessor& joints =
                    model.accessors[static_cast<size_t>(p.attributes.at("JOINTS_0"))];
                const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(joints.bufferView)];
                // Joint indices are read as single bytes packed four to a vertex. A generator that
                // wrote 16-bit joints or interleaved its attributes would need a different read
                // here.
                const auto* j = model.buffers[0].data.data() + view.byteOffset + joints.byteOffset;
                // Each index points into skin.joints, not into the node list, so with 17 joints
                // the valid values are 0 to 16. All four slots are checked, including those that
                // carry no weight.
                for (size_t k = 0; k < joints.count * 4; ++k)
                    ASSERT_LT(j[k], skin.joints.size()) << file << " node " << n.name;
            }
        }

        auto it = wanted.find(name);
        // Models outside the table have still been through the parsing and joint checks above.
        if (it == wanted.end()) continue;
        ++checked;
        std::set<std::string> nodes, clips;
        for (const auto& n : model.nodes) nodes.insert(n.name);
        for (const auto& a : model.animations) clips.insert(a.name);
        for (const auto& n : it->second.nodes) EXPECT_TRUE(nodes.count(n)) << name << " has no node " << n;
        for (const auto& c : it->second.clips) EXPECT_TRUE(clips.count(c)) << name << " has no clip " << c;
        if (!it->second.clips.empty()) {
            EXPECT_EQ(model.skins.size(), 1u) << name;
        }
    }
    // The loop starts from files, so a table row without a file would otherwise go unnoticed.
    // Counting the matches exposes it.
    EXPECT_EQ(checked, static_cast<int>(wanted.size())) << "a model the table names was not generated";
}

// Colours travel in a palette texture: a node's texture coordinates must land on the colours it was built in.
TEST(AssetGenerator, PaletteCoordinatesFindTheModelsColours) {
    // One row per colour, so a node built in several colours appears several times. The material's
    // base colour is not applied: LampGreen is expected to be white because its green comes from
    // the material, not the palette.
    struct Case {
        const char* model;
        const char* node;
        std::uint32_t rgb;
    } cases[] = {{"Car/Chevrolet", "Body", 0xB02A2A},
                 {"Car/Chevrolet", "Body", 0xFFF4C8},
                 {"Car/Chevrolet", "WheelFL", 0x1C1C1C},
                 {"objects/Hydrant", "Hydrant", 0xC82020},
                 {"objects/TrafficLight", "LampGreen", 0xFFFFFF},
                 {"Humans/Player", "Body", 0x1A1A1A}};
    for (const Case& c : cases) {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err, warn;
        ASSERT_TRUE(loader.LoadBinaryFromFile(
            &model, &err, &warn, (kContent / "models" / (std::string(c.model) + ".glb")).string()))
            << err;
        const tinygltf::Node* node = nullptr;
        for (const auto& n : model.nodes)
            if (n.name == c.node) node = &n;
        // Nodes that only mark a place have no mesh, and the index is used on the next line.
        ASSERT_TRUE(node && node->mesh >= 0) << c.model << " " << c.node;
        const tinygltf::Primitive& p = model.meshes[static_cast<size_t>(node->mesh)].primitives[0];
        const tinygltf::Material& mat = model.materials[static_cast<size_t>(p.material)];
        ASSERT_GE(mat.pbrMetallicRoughness.baseColorTexture.index, 0) << c.model << " " << c.node;
        // The material names a texture, and the texture names the image that holds the pixels.
        const tinygltf::Image& img = model.images[static_cast<size_t>(
            model.textures[static_cast<size_t>(mat.pbrMetallicRoughness.baseColorTexture.index)].source)];
        const tinygltf::Accessor& uvs = model.accessors[static_cast<size_t>(p.attributes.at("TEXCOORD_0"))];
        const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(uvs.bufferView)];
        const auto* uv = reinterpret_cast<const float*>(model.buffers[0].data.data() + view.byteOffset);
        std::set<std::uint32_t> seen;
        for (size_t i = 0; i < uvs.count; ++i) {
            // Turns a coordinate into a texel by truncation, so it must lie from 0 up to but not
            // including 1. Coordinates sit in the middle of 4-texel cells: the first cell's middle
            // is texel 2, and a rounding error that gives texel 1 still reads the same colour.
            int x = static_cast<int>(uv[2 * i] * static_cast<float>(img.width));
            int y = static_cast<int>(uv[2 * i + 1] * static_cast<float>(img.height));
            const unsigned char* px = &img.image[static_cast<size_t>((y * img.width + x) * img.component)];
            // Packs red, green and blue as in the table: bytes B0, 2A, 2A become 0xB02A2A. Alpha
            // is left out.
            seen.insert(std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2]);
        }
        EXPECT_TRUE(seen.count(c.rgb)) << c.model << " " << c.node << " lacks colour " << std::hex << c.rgb;
    }
}

// Gaits carry the root over the ground at their speed (root motion taken from the clip); the rest stay put.
TEST(AssetGenerator, GaitsCarryTheRootForwardAndOtherClipsStayPut) {
    // Distance is speed times clip length. With the catalogue's speeds, a run at 4 m/s that covers
    // 2.8 m lasts 0.7 s, and the horse backing at -1.2 m/s for 1.4 s gives -1.68.
    struct Case {
        const char* model;
        const char* clip;
        float metres;  // of travel along +z over the whole clip
    } cases[] = {{"Humans/Player", "walk", 1.5f},   {"Humans/Player", "run", 2.8f},
                 {"Humans/Player", "idle", 0},      {"Humans/Player", "treadmill", 0},
                 {"Humans/Player", "drive", 0},     {"Humans/Woman", "walk", 1.5f * 0.95f},
                 {"Animals/Horse", "gallop", 4.4f}, {"Animals/Horse", "back", -1.68f},
                 {"Animals/Horse", "idle", 0}};
    for (const Case& c : cases) {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err, warn;
        ASSERT_TRUE(loader.LoadBinaryFromFile(
            &model, &err, &warn, (kContent / "models" / (std::string(c.model) + ".glb")).string()));
        // The skin's first joint is taken as the root that carries the motion, so the generator
        // must keep its top joint first. A model without a skin makes at() throw and fails the
        // test.
        const int root = model.skins.at(0).joints.at(0);
        const tinygltf::Animation* anim = nullptr;
        for (const auto& a : model.animations)
            if (a.name == c.clip) anim = &a;
        ASSERT_TRUE(anim) << c.model << " " << c.clip;
        bool found = false;
        for (const auto& ch : anim->channels) {
            if (ch.target_node != root || ch.target_path != "translation") continue;
            const tinygltf::Accessor& out =
                model.accessors[static_cast<size_t>(anim->samplers[static_cast<size_t>(ch.sampler)].output)];
            const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(out.bufferView)];
            const auto* v = reinterpret_cast<const float*>(model.buffers[0].data.data() + view.byteOffset);
            // Three floats per key: with 9 keys the last one starts at float 24.
            const float* last = v + 3 * (out.count - 1);
            // Last key minus first, so a root that starts away from the origin does not matter.
            EXPECT_NEAR(last[2] - v[2], c.metres, 0.01) << c.model << " " << c.clip;
            EXPECT_NEAR(last[0] - v[0], 0, 1e-4) << c.model << " " << c.clip << " drifts sideways";
            found = true;
        }
        // Clips that stay put need a root translation track too; leaving it out fails here instead
        // of passing as zero travel.
        EXPECT_TRUE(found) << c.model << " " << c.clip << " has no root translation";
    }
}

// The reader the game uses takes every shipped sound; loops the game repeats close on themselves.
TEST(AssetGenerator, SoundsDecodeAndLoopsWrapSmoothly) {
    for (const std::string& file : filesUnder("audio", {".wav", ".ogg"})) {
        auto clip = platform::AudioClip::loadFile(kContent / file);
        EXPECT_GT(clip->length(), 0.02) << file;
    }
    for (const char* loop : {"audio/engine.wav", "audio/siren.wav", "audio/rotor.wav"}) {
        auto clip = platform::AudioClip::loadFile(kContent / loop);
        // The step from the last sample back to the first is no bigger than the clip's own typical steps.
        double typical = 0;
        // The largest jump between neighbouring samples of channel 0. It starts at 1 because each
        // sample is compared with the one before it.
        for (std::int64_t i = 1; i < clip->frames(); ++i)
            typical = std::max(typical, std::abs(double(clip->sample(i, 0)) - clip->sample(i - 1, 0)));
        // If the clip ends at 0.10 and begins at 0.12, the wrap is 0.02, which passes when some
        // step inside the clip is at least that large.
        double wrap = std::abs(double(clip->sample(0, 0)) - clip->sample(clip->frames() - 1, 0));
        EXPECT_LE(wrap, typical) << loop;
    }
}
