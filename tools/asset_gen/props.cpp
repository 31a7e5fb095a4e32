// Street furniture, gym equipment, the ball and goal, and the pickups. Origins sit on the ground (pickups
// and hand-held things at their middle).
#include <cmath>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/shapes.h"

namespace assets {

namespace {

const vec3 kMetal = rgb(0x6A6E72), kDark = rgb(0x2A2A2A), kWood = rgb(0x8A5A30);

// For models that are one rigid piece. The material is plain white because the colours are in the
// vertices, and a tinted one would multiply them.
Model single(const char* name, Mesh mesh) {
    Model m;
    m.addMeshNode(name, std::move(mesh), m.addMaterial("Flat", vec4(1)));
    return m;
}

// Stacked from the ground up: the base ends at 0.1, the body runs from there to 0.7, and the cap
// and dome close it.
Model hydrant() {
    Mesh h;
    const vec3 red = rgb(0xC82020);
    cylinder(h, {{0, 0.05f, 0}}, 0.16f, 0.1f, 8, red * 0.8f);
    cylinder(h, {{0, 0.4f, 0}}, 0.12f, 0.6f, 8, red);
    cylinder(h, {{0, 0.74f, 0}}, 0.13f, 0.08f, 8, red * 0.85f);
    sphere(h, {{0, 0.8f, 0}}, {0.11f, 0.1f, 0.11f}, 3, 8, red);
    // Rolled about z, the cylinder lies along x. At 0.4 long through a body 0.24 wide, it sticks
    // out 0.08 on each side as two outlets.
    cylinder(h, {{0, 0.5f, 0}, euler(0, 0, 90)}, 0.05f, 0.4f, 6, kMetal);
    // Turned about x, this one lies along z and reaches from 0.06 to 0.18, so its inner end is
    // buried in the body.
    cylinder(h, {{0, 0.5f, 0.12f}, euler(90, 0, 0)}, 0.06f, 0.12f, 6, kMetal);
    return single("Hydrant", std::move(h));
}

// The sitter faces +z. Seat slats 0.12 deep are placed every 0.15, which leaves gaps of 0.03, and
// the back leans towards -z by 12 degrees.
Model bench() {
    Mesh b;
    for (int i = 0; i < 3; ++i)
        box(b, {{0, 0.45f, -0.15f + 0.15f * static_cast<float>(i)}}, {1.8f, 0.04f, 0.12f}, kWood);
    for (int i = 0; i < 2; ++i)
        box(b, {{0, 0.62f + 0.16f * static_cast<float>(i), -0.27f}, euler(-12, 0, 0)}, {1.8f, 0.12f, 0.04f},
            kWood);
    // Legs run from the ground to 0.44, just into the slats, whose undersides are at 0.43. The
    // back supports share the back's angle; change both together.
    for (float sx : {0.75f, -0.75f}) {
        box(b, {{sx, 0.22f, 0}}, {0.06f, 0.44f, 0.45f}, kDark);
        box(b, {{sx, 0.65f, -0.28f}, euler(-12, 0, 0)}, {0.06f, 0.45f, 0.05f}, kDark);
    }
    return single("Bench", std::move(b));
}

// The light is a node and material of its own, so it can change without touching the pole.
Model lampPost() {
    Model m;
    int mat = m.addMaterial("Flat", vec4(1));
    Mesh pole;
    cylinder(pole, {{0, 0.15f, 0}}, 0.14f, 0.3f, 8, kDark);
    // Narrows from 0.07 at the foot to 0.05 at the top.
    cylinder(pole, {{0, 2.6f, 0}}, 0.07f, 5.0f, 8, kDark, 0.05f);
    box(pole, {{0, 5.1f, 0.55f}}, {0.08f, 0.08f, 1.2f}, kDark);
    box(pole, {{0, 5.05f, 1.15f}}, {0.35f, 0.12f, 0.5f}, kDark);
    m.addMeshNode("Pole", std::move(pole), mat);
    Mesh lamp;
    box(lamp, {}, {0.3f, 0.04f, 0.44f}, vec3(1));
    // The lamp box is built around zero and placed by its node. It spans heights 4.96 to 5.0 while
    // the head's underside is at 4.99, so it shows below without a gap.
    m.addMeshNode("Lamp", std::move(lamp), m.addMaterial("Lamp", vec4(1, 0.95f, 0.8f, 1), {1, 0.9f, 0.6f}),
                  -1, {0, 4.98f, 1.15f});
    return m;
}

// Three overlapping crowns in different greens keep the flat colours from merging into one blob.
// The trunk ends at 2.4, well inside the largest crown, which starts at 1.7.
Model tree() {
    Mesh t;
    const vec3 bark = rgb(0x5A3A20), leaf = rgb(0x3C7A30);
    cylinder(t, {{0, 1.2f, 0}}, 0.18f, 2.4f, 6, bark, 0.12f);
    sphere(t, {{0, 3.0f, 0}}, {1.5f, 1.3f, 1.5f}, 4, 7, leaf);
    sphere(t, {{0.6f, 3.7f, 0.3f}}, {1.0f, 0.9f, 1.0f}, 3, 6, leaf * 1.12f);
    sphere(t, {{-0.5f, 3.5f, -0.4f}}, {0.9f, 0.8f, 0.9f}, 3, 6, leaf * 0.9f);
    return single("Tree", std::move(t));
}

// Three lamps a controller can switch one by one; each has its own material.
Model trafficLight() {
    Model m;
    int mat = m.addMaterial("Flat", vec4(1));
    Mesh pole;
    cylinder(pole, {{0, 1.6f, 0}}, 0.07f, 3.2f, 8, kDark);
    box(pole, {{0, 3.55f, 0}}, {0.35f, 0.95f, 0.3f}, rgb(0x1E1E1E));
    for (int i = 0; i < 3; ++i)
        box(pole, {{0, 3.85f - 0.3f * static_cast<float>(i), 0.2f}}, {0.3f, 0.03f, 0.12f}, kDark);
    m.addMeshNode("Pole", std::move(pole), mat);
    struct L {
        const char* name;
        vec3 color;
        float y;
    };
    for (L l : {L{"LampRed", rgb(0xE82020), 3.82f}, L{"LampYellow", rgb(0xF0B020), 3.55f},
                L{"LampGreen", rgb(0x20C040), 3.28f}}) {
        Mesh lamp;
        // Turned to face z. The vertices are white so that the lamp's colour comes from its
        // material alone.
        cylinder(lamp, {{0, 0, 0}, euler(90, 0, 0)}, 0.1f, 0.04f, 10, vec3(1));
        // The housing's front is at z = 0.15, so a disc 0.04 thick centred at 0.16 is sunk into it
        // and stands 0.03 proud.
        m.addMeshNode(l.name, std::move(lamp), m.addMaterial(l.name, vec4(l.color, 1), l.color), -1,
                      {0, l.y, 0.16f});
    }
    return m;
}

Model trafficCone() {
    Mesh c;
    const vec3 orange = rgb(0xF06010);
    box(c, {{0, 0.02f, 0}}, {0.4f, 0.04f, 0.4f}, orange * 0.8f);
    // Centred at 0.37 with a height of 0.66, so it rises from the top of the base at 0.04 to a tip
    // at 0.70.
    cone(c, {{0, 0.37f, 0}}, 0.15f, 0.66f, 10, orange);
    // The band covers heights 0.35 to 0.45, where the cone's radius falls from about 0.080 to
    // 0.057. Its own radii are larger and taper too, so the orange does not poke through.
    cylinder(c, {{0, 0.4f, 0}}, 0.098f, 0.1f, 10, vec3(0.95f), 0.083f);
    return single("Cone", std::move(c));
}

Model barrier() {
    Mesh b;
    // Five boards 0.4 wide with centres 0.4 apart join into one 2-unit panel. Even ones are red,
    // so both ends are red.
    for (int i = 0; i < 5; ++i)
        box(b, {{-0.8f + 0.4f * static_cast<float>(i), 0.8f, 0}}, {0.4f, 0.25f, 0.06f},
            i % 2 ? rgb(0xF0F0F0) : rgb(0xD02020));
    for (float sx : {0.85f, -0.85f}) {
        box(b, {{sx, 0.45f, 0}}, {0.06f, 0.9f, 0.06f}, kMetal);
        box(b, {{sx, 0.03f, 0}}, {0.1f, 0.06f, 0.6f}, kMetal);
    }
    return single("Barrier", std::move(b));
}

Model crate() {
    Mesh b;
    const vec3 board = rgb(0xB88A50);
    // The core's faces are at 0.48 from the middle. The trim is centred at 0.47 and 0.08 thick, so
    // it reaches 0.51 and stands out by 0.03.
    box(b, {{0, 0.5f, 0}}, {0.96f, 0.96f, 0.96f}, board);
    for (float sx : {1.0f, -1.0f})
        for (float sz : {1.0f, -1.0f})
            box(b, {{sx * 0.47f, 0.5f, sz * 0.47f}}, {0.08f, 1.0f, 0.08f}, board * 0.7f);
    for (float sy : {0.03f, 0.97f})
        for (float sz : {1.0f, -1.0f}) box(b, {{0, sy, sz * 0.47f}}, {1.0f, 0.08f, 0.08f}, board * 0.7f);
    return single("Box", std::move(b));
}

// The bar runs along x through the origin (where hands hold it).
Model barbell() {
    Mesh b;
    // Rolled 90 degrees about z, because cylinders are built along y.
    cylinder(b, {{0, 0, 0}, euler(0, 0, 90)}, 0.018f, 1.9f, 6, kMetal);
    // The large plates begin at 0.67 from the middle, which leaves the bar between them free for
    // hands.
    for (float sx : {1.0f, -1.0f}) {
        cylinder(b, {{sx * 0.7f, 0, 0}, euler(0, 0, 90)}, 0.22f, 0.06f, 12, kDark);
        cylinder(b, {{sx * 0.77f, 0, 0}, euler(0, 0, 90)}, 0.17f, 0.05f, 12, rgb(0x8A1A1A));
    }
    return single("Barbell", std::move(b));
}

Model dumbbell() {
    Mesh b;
    cylinder(b, {{0, 0, 0}, euler(0, 0, 90)}, 0.017f, 0.32f, 6, kMetal);
    // The heads begin at 0.085 from the middle, leaving a grip 0.17 long.
    for (float sx : {1.0f, -1.0f}) cylinder(b, {{sx * 0.12f, 0, 0}, euler(0, 0, 90)}, 0.06f, 0.07f, 8, kDark);
    return single("Dumbbell", std::move(b));
}

// The bag hangs from the top of its stand; its node's origin is the hook, so it swings about it.
Model boxingBag() {
    Model m;
    int mat = m.addMaterial("Flat", vec4(1));
    Mesh stand;
    box(stand, {{-0.5f, 1.25f, 0}}, {0.08f, 2.5f, 0.08f}, kMetal);
    box(stand, {{-0.1f, 2.5f, 0}}, {0.9f, 0.08f, 0.08f}, kMetal);
    box(stand, {{-0.5f, 0.03f, 0}}, {0.8f, 0.06f, 0.8f}, kDark);
    m.addMeshNode("Stand", std::move(stand), mat);
    // Built downwards from zero: strap to -0.4, bag to -1.5. Keep the top at zero, or the bag will
    // not turn about its hook.
    Mesh bag;
    box(bag, {{0, -0.2f, 0}}, {0.02f, 0.4f, 0.02f}, kMetal);
    cylinder(bag, {{0, -0.95f, 0}}, 0.2f, 1.1f, 10, rgb(0x902020));
    // Slightly wider than the bag, so the collar's side does not coincide with the bag's surface.
    cylinder(bag, {{0, -0.42f, 0}}, 0.205f, 0.06f, 10, kDark);
    // The boom is centred at 2.5 and 0.08 thick, so 2.46 is its underside. The bag's bottom then
    // hangs 0.96 above the ground.
    m.addMeshNode("Bag", std::move(bag), mat, -1, {0.2f, 2.46f, 0});
    return m;
}

// The belt carries texture coordinates (v along the running direction) so a scrolling offset moves it.
Model treadmill() {
    Model m;
    int mat = m.addMaterial("Flat", vec4(1));
    Mesh frame;
    box(frame, {{0, 0.1f, 0}}, {0.8f, 0.2f, 1.9f}, kDark);
    for (float sx : {1.0f, -1.0f}) {
        box(frame, {{sx * 0.37f, 0.75f, 0.8f}, euler(-10, 0, 0)}, {0.05f, 1.1f, 0.05f}, kMetal);
        box(frame, {{sx * 0.37f, 1.05f, 0.55f}}, {0.05f, 0.05f, 0.5f}, kMetal);
    }
    box(frame, {{0, 1.3f, 0.88f}, euler(-30, 0, 0)}, {0.6f, 0.3f, 0.06f}, rgb(0x404850));
    m.addMeshNode("Frame", std::move(frame), mat);
    Mesh belt;
    belt.textured = true;
    // The belt lies 0.005 above the frame's top at 0.2, so the two surfaces do not fight for the
    // same depth.
    vec3 a(-0.3f, 0.205f, -0.9f), b(0.3f, 0.205f, -0.9f), c(0.3f, 0.205f, 0.85f), d(-0.3f, 0.205f, 0.85f);
    const vec3 rubber = vec3(1);
    // The corner order makes both triangles face up. v goes from 0 to 6 over a length of 1.75, so
    // one unit of v covers about 0.29.
    belt.triangle(a, c, b, rubber, {0, 0}, {1, 6}, {1, 0});
    belt.triangle(a, d, c, rubber, {0, 0}, {0, 6}, {1, 6});
    m.addMeshNode("Belt", std::move(belt), m.addMaterial("Belt", vec4(0.25f, 0.25f, 0.27f, 1)));
    return m;
}

Model ball() {
    Mesh b;
    // Alternating light and dark faces read as panels when it rolls.
    Mesh s;
    // Built into a scratch mesh first, then copied triangle by triangle with new colours. It is
    // centred on the origin, so it turns about its middle.
    sphere(s, {}, vec3(0.11f), 6, 10, vec3(1));
    for (size_t i = 0; i + 2 < s.positions.size(); i += 3) {
        // i / 3 is the triangle's number: 0, 5, 10 and so on are dark.
        bool dark = (i / 3) % 5 == 0;
        b.triangle(s.positions[i], s.positions[i + 1], s.positions[i + 2], dark ? kDark : vec3(0.95f));
    }
    return single("Ball", std::move(b));
}

// The mouth faces +z; a trigger volume behind it is the level designer's.
Model goal() {
    Mesh g;
    const vec3 post = rgb(0xF4F4F4), net = rgb(0xC8C8C8);
    for (float sx : {1.0f, -1.0f}) box(g, {{sx * 2.5f, 1.0f, 0}}, {0.1f, 2.0f, 0.1f}, post);
    // 5.1 wide, so it ends flush with the outer sides of the posts, at 2.5 + 0.05.
    box(g, {{0, 2.0f, 0}}, {5.1f, 0.1f, 0.1f}, post);
    for (float sx : {1.0f, -1.0f})
        box(g, {{sx * 2.5f, 1.0f, -1.0f}, euler(-26, 0, 0)}, {0.05f, 2.2f, 0.05f}, net);
    for (int i = 0; i <= 10; ++i)
        box(g, {{-2.5f + 0.5f * static_cast<float>(i), 1.0f, -1.0f}, euler(-26, 0, 0)}, {0.02f, 2.2f, 0.02f},
            net);
    for (int i = 0; i <= 4; ++i)
        box(g, {{0, 0.2f + 0.4f * static_cast<float>(i), -0.1f - 0.9f * (1 - 0.2f * static_cast<float>(i))}},
            {5.0f, 0.02f, 0.02f}, net);
    return single("Goal", std::move(g));
}

Model money() {
    Mesh b;
    const vec3 note = rgb(0x4AA050), band = rgb(0xE8D8A0);
    // Layers are 0.045 thick and 0.05 apart, which leaves a thin gap. Each is turned 8 degrees
    // further and is 6% darker than the one below, so the stack's edges stay visible.
    for (int i = 0; i < 3; ++i)
        box(b, {{0, -0.06f + 0.05f * static_cast<float>(i), 0}, euler(0, 8.0f * static_cast<float>(i), 0)},
            {0.5f, 0.045f, 0.24f}, note * (1.0f - 0.06f * static_cast<float>(i)));
    box(b, {{0, 0, 0}}, {0.08f, 0.16f, 0.25f}, band);
    return single("Money", std::move(b));
}

Model gem() {
    Mesh g;
    const vec3 blue = rgb(0x30C8F0);
    cone(g, {{0, 0.12f, 0}}, 0.2f, 0.16f, 6, blue * 1.1f);
    // Turned upside down, with its tip at -0.28 and its base at 0.04, where the upper cone begins.
    // All three parts have six sides and radius 0.2, so their rims line up; change those together.
    cone(g, {{0, -0.12f, 0}, euler(180, 0, 0)}, 0.2f, 0.32f, 6, blue * 0.8f);
    cylinder(g, {{0, 0.02f, 0}}, 0.2f, 0.04f, 6, blue);
    return single("Gem", std::move(g));
}

}  // namespace

// Registers the build functions without running them; a model is made when the catalogue's user
// calls one. The names also serve as file paths below the output folder, and they need not match
// the function names, as with crate and Box.
void addProps(Catalogue& c) {
    c.add("objects/Hydrant", hydrant);
    c.add("objects/Bench", bench);
    c.add("objects/LampPost", lampPost);
    c.add("objects/Tree", tree);
    c.add("objects/TrafficLight", trafficLight);
    c.add("objects/Cone", trafficCone);
    c.add("objects/Barrier", barrier);
    c.add("objects/Box", crate);
    c.add("objects/Barbell", barbell);
    c.add("objects/Dumbbell", dumbbell);
    c.add("objects/BoxingBag", boxingBag);
    c.add("objects/Treadmill", treadmill);
    c.add("objects/Ball", ball);
    c.add("objects/Goal", goal);
    c.add("objects/Money", money);
    c.add("objects/Gem", gem);
}

}  // namespace assets
