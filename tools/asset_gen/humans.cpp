// The player and the pedestrians: one humanoid skeleton, garment parts as separate skinned meshes, and the
// clips the walking character, vehicles, gym and fitness areas play.
#include <cmath>
#include <map>
#include <numbers>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/posing.h"
#include "tools/asset_gen/shapes.h"

namespace assets {

namespace {

// Makes the player and four pedestrians from one skeleton and one set of pose functions. human()
// runs the steps in order: the Figure constructor adds the joints and the skin, build hangs boxes
// on them in the sizes and colours of a Look, and humanClips adds the motions. The `player` flag
// decides two things: whether garments stay separate meshes or are merged into the body, and
// whether the clips after the early return are added. The pose helpers return a whole Pose, which
// the clips then alter joint by joint before it is scaled to the figure.
constexpr float kTau = 2 * std::numbers::pi_v<float>;

// What sets one figure apart from another. The defaults are the player's own look, since addHumans
// passes an unchanged Look for it, and a pedestrian keeps each default it does not override.
struct Look {
    float scale = 1;
    float build = 1;  // widths
    vec3 skin = rgb(0xE0AC86);
    vec3 top = rgb(0x3A6FB0), bottom = rgb(0x2F3540), shoes = rgb(0x202020), hair = rgb(0x3B2A1E);
    bool longHair = false;
    bool skirt = false;
    bool hat = false;  // pedestrians wear the hat part for good; the player's is switched by the wardrobe
    vec3 hatColor = rgb(0xB03030);
};

// Joint name, parent name, offset from the parent at rest (metres, for a figure of scale 1).
struct JointDef {
    const char* name;
    const char* parent;
    vec3 offset;
};

// Parents come before children, because the constructor finds each parent by name among the nodes
// already added. The "Left" and "Right" prefixes are relied on by pair, leg and arm, which build
// joint names from them. The arms hang straight down at rest, and the foot joints lie at 0.95 -
// 0.04 - 0.42 - 0.41 = 0.08 above the origin.
const JointDef kJoints[] = {
    {"Hips", nullptr, {0, 0.95f, 0}},
    {"Spine", "Hips", {0, 0.10f, 0}},
    {"Chest", "Spine", {0, 0.17f, 0}},
    {"Neck", "Chest", {0, 0.23f, 0}},
    {"Head", "Neck", {0, 0.08f, 0}},
    {"LeftShoulder", "Chest", {0.07f, 0.17f, 0}},
    {"LeftUpperArm", "LeftShoulder", {0.13f, 0, 0}},
    {"LeftLowerArm", "LeftUpperArm", {0, -0.28f, 0}},
    {"LeftHand", "LeftLowerArm", {0, -0.25f, 0}},
    {"LeftHandTip", "LeftHand", {0, -0.10f, 0}},
    {"RightShoulder", "Chest", {-0.07f, 0.17f, 0}},
    {"RightUpperArm", "RightShoulder", {-0.13f, 0, 0}},
    {"RightLowerArm", "RightUpperArm", {0, -0.28f, 0}},
    {"RightHand", "RightLowerArm", {0, -0.25f, 0}},
    {"RightHandTip", "RightHand", {0, -0.10f, 0}},
    {"LeftUpperLeg", "Hips", {0.10f, -0.04f, 0}},
    {"LeftLowerLeg", "LeftUpperLeg", {0, -0.42f, 0}},
    {"LeftFoot", "LeftLowerLeg", {0, -0.41f, 0}},
    {"LeftToes", "LeftFoot", {0, -0.05f, 0.13f}},
    {"RightUpperLeg", "Hips", {-0.10f, -0.04f, 0}},
    {"RightLowerLeg", "RightUpperLeg", {0, -0.42f, 0}},
    {"RightFoot", "RightLowerLeg", {0, -0.41f, 0}},
    {"RightToes", "RightFoot", {0, -0.05f, 0.13f}},
};

// Ties a Look to the Model it is built into. It keeps a reference to the model, which must outlive
// it, and its own copy of the look.
class Figure {
  public:
    Figure(Model& m, const Look& look) : m_(m), look_(look) {
        std::vector<int> skin;
        for (const JointDef& j : kJoints) {
            int parent = j.parent ? m.find(j.parent) : -1;
            int n = m.addNode(j.name, parent, j.offset * look.scale);
            // Stores the slot in the skin list, which is what bindTo takes; at() goes back through
            // the model's skin to reach the node.
            index_[j.name] = static_cast<int>(skin.size());
            skin.push_back(n);
        }
        m.setSkin(skin);
    }

    vec3 at(const std::string& joint) const {
        // The fourth column of the rest matrix is the joint's position. The offsets were scaled
        // when the nodes were added, so this must not be scaled again.
        return vec3(m_.restWorld(m_.skin()[static_cast<size_t>(index_.at(joint))])[3]);
    }

    // A box around a joint: `centre` relative to the joint's rest position, sizes scaled with the figure.
    void part(Mesh& mesh, const std::string& joint, vec3 centre, vec3 size, vec3 color,
              quat rot = {1, 0, 0, 0}) {
        float s = look_.scale;
        // build widens x and z but not the height, and it leaves the joints where they are: at 1.1
        // a 0.34 wide chest becomes 0.374, while the shoulders stay the same distance apart.
        vec3 sz = size * vec3(look_.build, 1, look_.build) * s;
        mesh.bindTo(index_.at(joint));
        box(mesh, {at(joint) + centre * s, rot}, sz, color);
    }
    // Both sides: the left one at +x, the right one mirrored.
    void pair(Mesh& mesh, const std::string& joint, vec3 centre, vec3 size, vec3 color) {
        part(mesh, "Left" + joint, centre, size, color);
        // Only the centre is mirrored, as a box is the same on both sides. The distance between
        // left and right comes from the joints themselves.
        part(mesh, "Right" + joint, centre * vec3(-1, 1, 1), size, color);
    }

    // Fills `body` first and hands it to the model last, because a pedestrian's garments are
    // appended to it on the way. A new garment for pedestrians has to come before the `!player`
    // return.
    void build(bool player) {
        const vec3 white(1);
        const Look& l = look_;
        const float armLow = -0.14f, foreLow = -0.125f;

        Mesh body;
        part(body, "Head", {0, 0.12f, 0.01f}, {0.19f, 0.23f, 0.21f}, l.skin);
        part(body, "Head", {0, 0.10f, 0.12f}, {0.035f, 0.05f, 0.04f}, l.skin * 0.92f);  // nose
        part(body, "Head", {0.045f, 0.15f, 0.112f}, {0.03f, 0.025f, 0.01f}, rgb(0x1A1A1A));
        part(body, "Head", {-0.045f, 0.15f, 0.112f}, {0.03f, 0.025f, 0.01f}, rgb(0x1A1A1A));
        part(body, "Head", {0, 0.055f, 0.112f}, {0.06f, 0.012f, 0.01f}, rgb(0x8A4A3A));  // mouth
        part(body, "Neck", {0, 0.03f, 0}, {0.09f, 0.12f, 0.09f}, l.skin);
        part(body, "Chest", {0, 0.1f, 0}, {0.31f, 0.26f, 0.17f}, l.skin);
        part(body, "Spine", {0, 0.07f, 0}, {0.27f, 0.2f, 0.15f}, l.skin);
        pair(body, "UpperArm", {0, armLow, 0}, {0.08f, 0.30f, 0.08f}, l.skin);
        pair(body, "LowerArm", {0, foreLow, 0}, {0.07f, 0.27f, 0.07f}, l.skin);
        pair(body, "Hand", {0, -0.05f, 0.005f}, {0.07f, 0.11f, 0.045f}, l.skin);
        pair(body, "Foot", {0, -0.02f, 0.05f}, {0.085f, 0.055f, 0.21f}, l.skin);
        // The player's garments are meshes of their own with their own materials, for the wardrobe to show,
        // hide and recolour; a pedestrian's are baked into its body, so it is drawn in one call.
        auto garment = [&](const char* name, Mesh mesh, vec3 color) {
            if (player) {
                m_.addSkinnedMesh(name, std::move(mesh), m_.addMaterial(name, vec4(color, 1)));
                return;
            }
            // Garments are modelled in white or grey and tinted here, in the vertices, as the
            // material colour does for the player. The tights at 0.85 thus come out as a darker
            // shade of the bottom's colour.
            for (vec3& c : mesh.colors) c *= color;
            body.append(mesh);
        };

        Mesh top;
        // Garment boxes are a little larger than the skin under them, here 0.34 by 0.285 by 0.195
        // over 0.31 by 0.26 by 0.17, so that the skin does not show through or flicker in the same
        // plane.
        part(top, "Chest", {0, 0.1f, 0}, {0.34f, 0.285f, 0.195f}, white);
        part(top, "Spine", {0, 0.07f, 0}, {0.30f, 0.22f, 0.175f}, white);
        pair(top, "UpperArm", {0, -0.06f, 0}, {0.10f, 0.16f, 0.10f}, white);
        garment("Top", std::move(top), l.top);

        // The body has no boxes for hips and legs, so both branches below have to supply them.
        Mesh bottom;
        part(bottom, "Hips", {0, -0.02f, 0}, {0.30f, 0.17f, 0.185f}, white);
        if (l.skirt) {
            part(bottom, "Hips", {0, -0.22f, 0}, {0.38f, 0.28f, 0.26f}, white);
            pair(bottom, "UpperLeg", {0, -0.2f, 0}, {0.11f, 0.46f, 0.115f}, vec3(0.85f));  // tights
            pair(bottom, "LowerLeg", {0, -0.2f, 0}, {0.095f, 0.42f, 0.095f}, vec3(0.85f));
        } else {
            pair(bottom, "UpperLeg", {0, -0.2f, 0}, {0.13f, 0.48f, 0.14f}, white);
            pair(bottom, "LowerLeg", {0, -0.2f, 0}, {0.11f, 0.44f, 0.115f}, white);
        }
        garment("Bottom", std::move(bottom), l.bottom);

        Mesh shoes;
        pair(shoes, "Foot", {0, -0.025f, 0.05f}, {0.10f, 0.075f, 0.25f}, white);
        garment("Shoes", std::move(shoes), l.shoes);

        Mesh hair;
        part(hair, "Head", {0, 0.245f, -0.005f}, {0.205f, 0.05f, 0.225f}, white);
        part(hair, "Head", {0, l.longHair ? 0.10f : 0.16f, -0.1f},
             {0.205f, l.longHair ? 0.32f : 0.17f, 0.04f}, white);
        garment("Hair", std::move(hair), l.hair);

        // The player gets the hat mesh whatever its look says, so that there is something to
        // switch on.
        if (player || l.hat) {
            Mesh hat;
            part(hat, "Head", {0, 0.26f, 0}, {0.215f, 0.08f, 0.235f}, white);
            part(hat, "Head", {0, 0.225f, 0.15f}, {0.2f, 0.02f, 0.12f}, white);
            garment("Hat", std::move(hat), l.hatColor);
        }
        if (!player) {
            // The body moves into the model here, after the last append; its material is white
            // because the vertices carry the colours.
            m_.addSkinnedMesh("Body", std::move(body), m_.addMaterial("Skin", vec4(1)));
            return;
        }
        Mesh gloves;
        pair(gloves, "Hand", {0, -0.05f, 0.005f}, {0.085f, 0.12f, 0.06f}, white);
        garment("Gloves", std::move(gloves), rgb(0x303030));
        Mesh eyes;
        // Centred 6 mm in front of the eyes drawn on the body and larger than they are, so it
        // covers them.
        part(eyes, "Head", {0.045f, 0.15f, 0.118f}, {0.065f, 0.045f, 0.015f}, white);
        part(eyes, "Head", {-0.045f, 0.15f, 0.118f}, {0.065f, 0.045f, 0.015f}, white);
        part(eyes, "Head", {0, 0.155f, 0.118f}, {0.04f, 0.012f, 0.012f}, white);
        garment("Eyes", std::move(eyes), rgb(0x101010));
        Mesh mask;
        part(mask, "Head", {0, 0.07f, 0.105f}, {0.2f, 0.1f, 0.03f}, white);
        garment("Mask", std::move(mask), rgb(0xE8E8E8));
        m_.addSkinnedMesh("Body", std::move(body), m_.addMaterial("Skin", vec4(1)));
    }

  private:
    Model& m_;
    Look look_;
    std::map<std::string, int> index_;
};

// ------------------------------------------------------------------------------------------------ poses
// Angles: a negative x turns a limb forward (thigh, upper arm) or bends the elbow; a positive x bends the
// knee and leans the spine or head forward; z spreads a left limb outward (mirrored on the right).

void leg(Pose& p, const char* side, float thigh, float knee, float foot, float spread = 0) {
    // Mirrors the spread so that one positive number opens either leg outward. Only the first
    // letter of `side` is tested, but the full word is needed for the joint names. The entries are
    // assigned, so a later call replaces the leg set by an earlier one, which many clips depend
    // on.
    float s = side[0] == 'L' ? 1.0f : -1.0f;
    p[std::string(side) + "UpperLeg"] = {thigh, 0, spread * s};
    p[std::string(side) + "LowerLeg"] = {knee, 0, 0};
    p[std::string(side) + "Foot"] = {foot, 0, 0};
}

void arm(Pose& p, const char* side, float shoulder, float spread, float elbow, float twist = 0) {
    float s = side[0] == 'L' ? 1.0f : -1.0f;
    p[std::string(side) + "UpperArm"] = {shoulder, twist * s, spread * s};
    p[std::string(side) + "LowerArm"] = {elbow, 0, 0};
}

Pose standing() {
    Pose p;
    arm(p, "Left", 0, 6, -8);
    arm(p, "Right", 0, 6, -8);
    return p;
}

Pose gait(float u, float legSwing, float kneeLift, float armSwing, float elbow, float lean, float bob) {
    float ph = kTau * u;
    Pose p;
    float s = std::sin(ph), c = std::cos(ph);
    // At u = 0 the left thigh is at the middle of its forward swing and the knee is bent most, 8 +
    // 35 = 43 in the walk. At u = 0.25 the thigh is furthest forward, -25 - 0.9 = -25.9, with the
    // knee back at 8. The right leg does the same half a cycle later.
    leg(p, "Left", -legSwing * s - lean * 0.3f, 8 + kneeLift * std::max(0.0f, c), legSwing * s * 0.3f);
    leg(p, "Right", legSwing * s - lean * 0.3f, 8 + kneeLift * std::max(0.0f, -c), -legSwing * s * 0.3f);
    // Each arm swings against the leg on its own side.
    arm(p, "Left", armSwing * s, 7, elbow);
    arm(p, "Right", -armSwing * s, 7, elbow);
    p["Spine"] = {lean, 5 * s, 0};
    p["Head"] = {-lean * 0.6f, -4 * s, 0};
    // Subtracting bob keeps the hips at or below their rest height: 0 as the legs pass each other
    // and -2 * bob when they are furthest apart, which is -0.04 in the walk.
    p.rootOffset = {0, bob * std::cos(2 * ph) - bob, 0};
    return p;
}

// The game puts a driver's origin on the vehicle's `Seat`, so a seated figure drops its hips to rest just
// above it (its feet go under the seat, into the body's footwell).
constexpr float kSeatedDrop = 0.85f;

// The knee undoes the turn of the thigh, -88 + 88 = 0, so the shins hang straight down. The drop
// is a parameter because sit and get_out pass through half of it and ride uses none. With the full
// 0.85 the hips are 0.10 above the origin.
Pose seated(float seatDrop) {
    Pose p;
    leg(p, "Left", -88, 88, 0, 4);
    leg(p, "Right", -88, 88, 0, 4);
    arm(p, "Left", -10, 8, -20);
    arm(p, "Right", -10, 8, -20);
    p["Spine"] = {-6, 0, 0};
    p.rootOffset = {0, -seatDrop, 0};
    return p;
}

Pose lyingOnBack() {
    Pose p;
    // Turning the hips takes the whole figure with them, as they are the root joint. The root then
    // has to come down as well, to 0.95 - 0.82 = 0.13 above the ground.
    p["Hips"] = {-90, 0, 0};
    p.rootOffset = {0, -0.82f, 0};
    leg(p, "Left", 0, 5, 20, 10);
    leg(p, "Right", 0, 5, 20, 10);
    arm(p, "Left", 0, 20, -5);
    arm(p, "Right", 0, 20, -5);
    return p;
}

Pose crouching() {
    Pose p;
    // Thigh, knee and foot add up to 0 (-80 + 125 - 45), which keeps the soles level. Change one
    // and the others must make up for it.
    leg(p, "Left", -80, 125, -45, 6);
    leg(p, "Right", -80, 125, -45, 6);
    arm(p, "Left", -35, 12, -45);
    arm(p, "Right", -35, 12, -45);
    p["Spine"] = {25, 0, 0};
    p["Head"] = {-20, 0, 0};
    p.rootOffset = {0, -0.38f, 0};
    return p;
}

Pose rideBike() {
    // Taken for its root drop: the limbs, spine and head are all set anew below.
    Pose p = seated(kSeatedDrop);
    leg(p, "Left", -55, 85, -15, 10);
    leg(p, "Right", -55, 85, -15, 10);
    arm(p, "Left", -62, 14, -22);
    arm(p, "Right", -62, 14, -22);
    p["Spine"] = {28, 0, 0};
    p["Head"] = {-24, 0, 0};
    return p;
}

void humanClips(Model& m, float scale, bool player) {
    auto scaled = [scale](std::function<Pose(float)> f) {
        return [f, scale](float u) {
            Pose p = f(u);
            // Runs outside travel, so forward motion shrinks or grows with the figure: at scale
            // 0.95 a walking cycle covers 1.5 * 0.95 = 1.425 m. Angles need no scaling.
            p.rootOffset *= scale;
            return p;
        };
    };
    auto clip = [&](const char* name, float seconds, std::function<Pose(float)> f) {
        addClip(m, name, seconds, scaled(std::move(f)));
    };
    // A gait that carries the hips forward at `speed` (m/s, for a figure of scale 1): the root motion.
    auto travel = [](float speed, float seconds, std::function<Pose(float)> f) {
        return [=](float u) {
            Pose p = f(u);
            p.rootOffset.z += speed * seconds * u;
            return p;
        };
    };

    // One walking cycle long: a blend of idle, walk and run takes its first clip's length, and each clip
    // plays over it, so idle must not slow the others down.
    clip("idle", 1.0f, [](float u) {
        Pose p = standing();
        float s = std::sin(kTau * u);
        p["Chest"] = {2 * s, 0, 0};
        p["Head"] = {-1.5f * s, 4 * s, 0};
        arm(p, "Left", 1.5f * s, 6 + s, -8);
        arm(p, "Right", 1.5f * s, 6 + s, -8);
        return p;
    });
    clip("walk", 1.0f, travel(1.5f, 1.0f, [](float u) { return gait(u, 25, 35, 20, -15, 3, 0.02f); }));
    // The length is given twice and both must agree: 4.0 m/s over 0.7 s is 2.8 m per cycle.
    clip("run", 0.7f, travel(4.0f, 0.7f, [](float u) { return gait(u, 42, 85, 45, -85, 12, 0.04f); }));
    clip("jump", 0.8f, [](float u) {
        Pose crouch = crouching(), up = standing(), tuck = standing(), land = standing();
        // Shallower than the usual crouch of -0.38, so the legs are set again to match. No key
        // lifts the root above its rest height; the clip holds only the body's shape, not the
        // height of the jump.
        crouch.rootOffset.y = -0.22f;
        leg(crouch, "Left", -45, 80, -35);
        leg(crouch, "Right", -45, 80, -35);
        arm(crouch, "Left", 35, 10, -20);
        arm(crouch, "Right", 35, 10, -20);
        arm(up, "Left", -150, 20, -10);
        arm(up, "Right", -150, 20, -10);
        leg(tuck, "Left", -60, 75, -10);
        leg(tuck, "Right", -40, 90, -10);
        arm(tuck, "Left", -120, 25, -30);
        arm(tuck, "Right", -120, 25, -30);
        return keyed({{0, standing()}, {0.2f, crouch}, {0.4f, up}, {0.7f, tuck}, {1, land}}, u);
    });
    clip("fall", 1.0f, [](float u) {
        float s = std::sin(kTau * u), c = std::cos(kTau * u);
        Pose p;
        arm(p, "Left", -130 + 20 * s, 45, -30);
        arm(p, "Right", -130 - 20 * s, 45, -30);
        leg(p, "Left", -30 + 15 * s, 45, 10);
        leg(p, "Right", -30 - 15 * s, 45, 10);
        p["Spine"] = {-10, 0, 0};
        p["Head"] = {-15 + 5 * c, 0, 0};
        return p;
    });
    // A still pose that ignores u. It starts from lying on the back and replaces the limbs with
    // uneven angles.
    clip("ragdoll", 1.0f, [](float) {
        Pose p = lyingOnBack();
        arm(p, "Left", -10, 70, -25);
        arm(p, "Right", 15, 60, -10);
        leg(p, "Left", -15, 25, 20, 18);
        leg(p, "Right", 5, 10, 25, 10);
        p["Head"] = {0, 30, 10};
        return p;
    });
    clip("getup", 1.6f, [](float u) {
        Pose sit;
        sit.rootOffset = {0, -0.80f, 0};
        leg(sit, "Left", -90, 70, 0, 6);
        leg(sit, "Right", -90, 70, 0, 6);
        arm(sit, "Left", 20, 25, -10);
        arm(sit, "Right", 20, 25, -10);
        sit["Spine"] = {30, 0, 0};
        // Begins in the plain lying pose and ends standing, with the sitting and crouching keys
        // leading the hips up from 0.13 through 0.15 and 0.57.
        return keyed({{0, lyingOnBack()}, {0.35f, sit}, {0.65f, crouching()}, {1, standing()}}, u);
    });
    clip("crouch", 1.0f, [](float u) {
        Pose p = crouching();
        p["Chest"] = {2 * std::sin(kTau * u), 0, 0};
        return p;
    });
    clip("crouch_walk", 1.2f, travel(0.8f, 1.2f, [](float u) {
             Pose p = crouching();
             float s = std::sin(kTau * u), c = std::cos(kTau * u);
             leg(p, "Left", -80 - 22 * s, 120 + 15 * std::max(0.0f, c), -45 + 10 * s, 6);
             leg(p, "Right", -80 + 22 * s, 120 + 15 * std::max(0.0f, -c), -45 - 10 * s, 6);
             arm(p, "Left", -35 + 15 * s, 12, -45);
             arm(p, "Right", -35 - 15 * s, 12, -45);
             // Added to the crouch's own drop of -0.38; an assignment here would stand the figure
             // up.
             p.rootOffset.y += 0.015f * std::cos(2 * kTau * u);
             return p;
         }));
    // Stepping on the spot while the motor turns the body; the torso leads into the turn (+y turns left).
    for (auto [name, sign] : {std::pair{"turn_left", 1.0f}, std::pair{"turn_right", -1.0f}})
        clip(name, 1.0f, [sign](float u) {
            Pose p = standing();
            float s = std::sin(kTau * u);
            // The clamped sine lifts the left foot in the first half of the cycle and the right in
            // the second, so one foot is down at any moment.
            leg(p, "Left", -15 * std::max(0.0f, s), 30 * std::max(0.0f, s), 0);
            leg(p, "Right", -15 * std::max(0.0f, -s), 30 * std::max(0.0f, -s), 0);
            p["Spine"] = {0, 8 * sign, 0};
            p["Head"] = {0, 15 * sign, 0};
            p.rootOffset = {0, -0.01f * std::abs(s), 0};
            return p;
        });
    // Pedestrians get only the clips above this line; one that they need has to be added before
    // it.
    if (!player) return;

    clip("door_open", 1.0f, [](float u) {
        Pose reach = standing(), pull = standing();
        arm(reach, "Left", -70, 10, -25);
        reach["Spine"] = {8, 10, 0};
        arm(pull, "Left", -45, 55, -15);
        pull["Spine"] = {4, 25, 0};
        leg(pull, "Left", 10, 10, 0);
        // Ends in the pulling pose and not in standing, so the clip does not loop cleanly.
        return keyed({{0, standing()}, {0.4f, reach}, {1, pull}}, u);
    });
    clip("sit", 1.0f, [](float u) {
        Pose mid = seated(kSeatedDrop / 2);
        mid["Spine"] = {25, 0, 0};
        // The end is the pose get_out starts from, and drive sits at the same depth, so the hips
        // stay level from one clip to the next.
        return keyed({{0, standing()}, {0.5f, mid}, {1, seated(kSeatedDrop)}}, u);
    });
    clip("drive", 2.0f, [](float u) {
        Pose p = seated(kSeatedDrop);
        float s = std::sin(kTau * u);
        // The hands move against each other, as on a wheel: at u = 0.25 the left is at -51 and the
        // right at -59.
        arm(p, "Left", -55 + 4 * s, 12, -45);
        arm(p, "Right", -55 - 4 * s, 12, -45);
        p["Spine"] = {-12, 3 * s, 0};  // leaning back keeps the head under a low roof
        return p;
    });
    clip("get_out", 1.0f, [](float u) {
        Pose mid = seated(kSeatedDrop / 2);
        mid["Spine"] = {30, 0, 0};
        leg(mid, "Left", -60, 60, 0, 15);
        return keyed({{0, seated(kSeatedDrop)}, {0.5f, mid}, {1, standing()}}, u);
    });
    clip("bike_mount", 1.0f, [](float u) {
        Pose swing = standing();
        // The right leg goes over the seat, spread by 55 at the middle key. The last key is
        // rideBike(), which is also bike_ride at u = 0, so the two clips join.
        leg(swing, "Right", -70, 60, 0, 55);
        arm(swing, "Left", -60, 14, -20);
        arm(swing, "Right", -60, 14, -20);
        swing["Spine"] = {15, 0, -8};
        swing.rootOffset = {0, -0.05f, 0};
        return keyed({{0, standing()}, {0.5f, swing}, {1, rideBike()}}, u);
    });
    clip("bike_ride", 1.0f, [](float u) {
        Pose p = rideBike();
        p.rootOffset.y += 0.01f * std::sin(2 * kTau * u);
        return p;
    });
    clip("swim", 1.2f, travel(1.2f, 1.2f, [](float u) {
             Pose p;
             p["Hips"] = {80, 0, 0};
             p.rootOffset = {0, -0.5f, 0};
             float stroke = 360 * u;
             // Each arm makes one full turn per cycle, the right one half a turn apart from the
             // left. At u = 1 the angle is -360, the same direction as 0, so the loop closes.
             arm(p, "Left", -stroke, 15, -20);
             arm(p, "Right", -stroke - 180, 15, -20);
             float kick = 15 * std::sin(2 * kTau * u);
             leg(p, "Left", kick, 15, 30);
             leg(p, "Right", -kick, 15, 30);
             // The hips pitch the body face down by 80, and the head bends back to look ahead.
             p["Head"] = {-55, 20 * std::sin(kTau * u), 0};
             p["Spine"] = {0, 8 * std::sin(kTau * u), 0};
             return p;
         }));
    clip("fit1", 2.4f, [](float u) {  // barbell curls with both hands
        // Runs from 0 to 1 and back to 0 with no sudden start or stop, so the elbow goes from -10
        // to -130 at u = 0.5 and returns. The other exercises with both sides moving together use
        // the same curve.
        float lift = 0.5f - 0.5f * std::cos(kTau * u);
        Pose p = standing();
        arm(p, "Left", -12, 10, -10 - 120 * lift);
        arm(p, "Right", -12, 10, -10 - 120 * lift);
        leg(p, "Left", -5, 10, 0, 6);
        leg(p, "Right", -5, 10, 0, 6);
        p["Spine"] = {-4 * lift, 0, 0};
        return p;
    });
    clip("fit2", 2.0f, [](float u) {  // dumbbell curls, one hand after the other
        // The two halves of the sine are split between the hands: while one curls, the other is
        // held at 0 and its elbow rests at -10.
        float l = std::max(0.0f, std::sin(kTau * u)), r = std::max(0.0f, -std::sin(kTau * u));
        Pose p = standing();
        arm(p, "Left", -8, 10, -10 - 125 * l);
        arm(p, "Right", -8, 10, -10 - 125 * r);
        leg(p, "Left", 0, 0, 0, 8);
        leg(p, "Right", 0, 0, 0, 8);
        return p;
    });
    clip("fit3", 1.6f, [](float u) {  // push-ups
        float down = 0.5f - 0.5f * std::cos(kTau * u);
        Pose p;
        p["Hips"] = {74 + 8 * down, 0, 0};
        // The hips sink from 0.95 - 0.58 = 0.37 to 0.21 above the ground while the elbows fold to
        // -85; the two have to change together to keep the hands near the floor.
        p.rootOffset = {0, -0.58f - 0.16f * down, 0.2f};
        arm(p, "Left", -95 + 50 * down, 20, -85 * down);
        arm(p, "Right", -95 + 50 * down, 20, -85 * down);
        leg(p, "Left", 0, 0, 60);
        leg(p, "Right", 0, 0, 60);
        p["Head"] = {-40, 0, 0};
        return p;
    });
    clip("fit4", 2.0f, [](float u) {  // sit-ups
        float up = 0.5f - 0.5f * std::cos(kTau * u);
        Pose p = lyingOnBack();
        leg(p, "Left", -55, 100, 20, 5);
        leg(p, "Right", -55, 100, 20, 5);
        // The chest is a child of the spine, so the two bends add up to 65 degrees at the top.
        p["Spine"] = {35 * up, 0, 0};
        p["Chest"] = {30 * up, 0, 0};
        arm(p, "Left", -50, 30, -120);
        arm(p, "Right", -50, 30, -120);
        return p;
    });
    clip("fit5", 2.0f, [](float u) {  // squats
        float down = 0.5f - 0.5f * std::cos(kTau * u);
        Pose p;
        // All three angles grow with the same factor and sum to 0 (-85 + 110 - 25), so the soles
        // stay level at every depth.
        leg(p, "Left", -85 * down, 110 * down, -25 * down, 8);
        leg(p, "Right", -85 * down, 110 * down, -25 * down, 8);
        arm(p, "Left", -90 * down, 8, -5);
        arm(p, "Right", -90 * down, 8, -5);
        p["Spine"] = {25 * down, 0, 0};
        p["Head"] = {-20 * down, 0, 0};
        p.rootOffset = {0, -0.36f * down, 0};
        return p;
    });
    clip("box", 0.8f, [](float u) {
        float jabL = std::max(0.0f, std::sin(kTau * u)), jabR = std::max(0.0f, -std::sin(kTau * u));
        Pose p;
        arm(p, "Left", -50 - 35 * jabL, 20 - 10 * jabL, -115 + 105 * jabL);
        arm(p, "Right", -50 - 35 * jabR, 20 - 10 * jabR, -115 + 105 * jabR);
        leg(p, "Left", -12, 15, 0, 5);
        leg(p, "Right", 12, 15, 0, 5);
        // A left jab turns the torso by -15, to the right, which brings the left shoulder forward;
        // the head turns 10 the other way to stay on target.
        p["Spine"] = {8, 15 * (jabR - jabL), 0};
        p["Head"] = {-5, 10 * (jabL - jabR), 0};
        p.rootOffset = {0, -0.03f + 0.015f * std::cos(2 * kTau * u), 0};
        return p;
    });
    // The two gaits here skip travel, so the figure runs and walks on the spot.
    clip("treadmill", 0.7f, [](float u) { return gait(u, 40, 80, 40, -85, 10, 0.04f); });
    clip("walk_track", 1.0f, [](float u) { return gait(u, 28, 38, 32, -60, 4, 0.02f); });
    clip("salto", 1.2f, [](float u) {
        Pose tuck;
        leg(tuck, "Left", -100, 130, -20);
        leg(tuck, "Right", -100, 130, -20);
        arm(tuck, "Left", -60, 20, -90);
        arm(tuck, "Right", -60, 20, -90);
        Pose p = keyed({{0, standing()},
                        {0.15f, crouching()},
                        {0.3f, tuck},
                        {0.75f, tuck},
                        {0.9f, crouching()},
                        {1, standing()}},
                       u);
        // Set after keyed, so that the full turn replaces whatever the keys give for the hips. The
        // turn begins after the take-off crouch.
        p["Hips"] = {360 * smooth(0.2f, 0.85f, u), 0, 0};
        float air = std::sin(std::numbers::pi_v<float> * smooth(0.18f, 0.88f, u));
        // The half sine is 0 before and after the flight and 1 at its middle, so it adds up to 0.9
        // m on top of the root drop that the crouch keys give.
        p.rootOffset.y += 0.9f * air;
        return p;
    });
    clip("ride", 1.0f, [](float u) {
        Pose p = seated(0.0f);
        // Spread by 28 where a car seat needs 4, to leave room for the horse between the knees.
        leg(p, "Left", -55, 70, -10, 28);
        leg(p, "Right", -55, 70, -10, 28);
        arm(p, "Left", -38, 10, -50);
        arm(p, "Right", -38, 10, -50);
        float s = std::sin(2 * kTau * u);
        p["Spine"] = {10 + 3 * s, 0, 0};
        p.rootOffset = {0, 0.02f * s, 0};
        return p;
    });
}

Model human(const Look& look, bool player) {
    Model m;
    // Must come first: the constructor adds the joints that both the boxes and the clips refer to
    // by name.
    Figure f(m, look);
    f.build(player);
    humanClips(m, look.scale, player);
    return m;
}

}  // namespace

// Each entry is a function that captures nothing, so a figure is built anew whenever its entry is
// made and does not depend on the others.
void addHumans(Catalogue& c) {
    c.add("Humans/Player", [] { return human(Look{}, true); });
    c.add("Humans/Businessman", [] {
        Look l;
        // Scales the skeleton, the boxes and the root motion together: the hips rest at 0.95 *
        // 1.03, about 0.98.
        l.scale = 1.03f;
        l.top = rgb(0x2B2F3A);
        l.bottom = rgb(0x23262E);
        l.hair = rgb(0x1A1410);
        l.skin = rgb(0xC68E6A);
        return human(l, false);
    });
    c.add("Humans/Woman", [] {
        Look l;
        l.scale = 0.95f;
        l.build = 0.9f;
        l.top = rgb(0xC0485A);
        l.bottom = rgb(0x2E2E5E);
        l.shoes = rgb(0x5A1E28);
        l.hair = rgb(0x8A5A2A);
        l.longHair = true;
        l.skirt = true;
        return human(l, false);
    });
    c.add("Humans/Worker", [] {
        Look l;
        l.build = 1.1f;
        l.top = rgb(0xE8A020);
        l.bottom = rgb(0x34506E);
        l.shoes = rgb(0x4A3420);
        l.hat = true;
        l.hatColor = rgb(0xF0D020);
        l.skin = rgb(0x9A6A48);
        return human(l, false);
    });
    c.add("Humans/Student", [] {
        Look l;
        l.scale = 0.97f;
        l.top = rgb(0x4C9A5A);
        l.bottom = rgb(0x5A6E8A);
        l.shoes = rgb(0xE0E0E0);
        l.hair = rgb(0x101010);
        l.skin = rgb(0x6E4A32);
        return human(l, false);
    });
}

}  // namespace assets
