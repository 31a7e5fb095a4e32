// Cars, bikes, the truck, traffic cars, the helicopter, the balloon and the ship. Every vehicle faces +z with
// its origin on the ground under its middle; wheels, doors, rotors and the wheel the driver holds are nodes
// of their own with their origin on the axis they turn about.
#include <cmath>
#include <numbers>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/shapes.h"

namespace assets {

namespace {

// Glass is opaque and tinted, drawn with the body: no sorting of see-through faces, and one draw fewer.
const vec3 kTyre = rgb(0x1C1C1C), kHub = rgb(0xB8B8B8), kTrim = rgb(0x262626), kGlass = rgb(0x6E8FA6);
const vec3 kHeadlight = rgb(0xFFF4C8), kTaillight = rgb(0xC81E1E), kSeat = rgb(0x303030);

// The defaults make up a complete car, so a catalogue entry sets just the values in which it
// differs. car() derives each position from these numbers, measured from the ground under the
// car's middle.
struct CarSpec {
    float length = 4.4f, width = 1.8f;
    // The hull spans y from clearance to clearance + bodyHeight, 0.3 to 0.9 by default. The
    // cabin's glass stands on that upper edge, so raising either value lifts the roof, the lamps
    // and a light bar with it.
    float clearance = 0.3f, bodyHeight = 0.6f;
    // cabinLength is the glass's length at its foot and cabinTop the length at the roof; cabinZ is
    // the foot's middle and cabinShift moves the top against it. By default the foot runs from z =
    // -1.2 to 1.0 and the top from -1.0 to 0.4, so the windscreen slopes 0.6 and the rear window
    // 0.2.
    float cabinLength = 2.2f, cabinTop = 1.4f, cabinHeight = 0.55f, cabinShift = -0.2f, cabinZ = -0.1f;
    // The track runs between wheel centres, so the tyre's own width comes on top: 1.55 / 2 + 0.24
    // / 2 = 0.895, just inside the half width of 0.9. Change width and track together or the
    // wheels stick out.
    float wheelRadius = 0.34f, wheelbase = 2.6f, track = 1.55f;
    vec3 paint = rgb(0x2F5FA8);
    vec3 roof = vec3(-1);  // paint unless set
    bool pickupBed = false;
};

// One white material serves all painted parts, because their colours come with the shapes. The
// returned index is what addMeshNode wants.
int flatMaterial(Model& m) { return m.addMaterial("Flat", vec4(1)); }

// Sets the four turning wheels at axle height, which equals the radius, so the tyres just touch y
// = 0.
void addWheels(Model& m, int mat, float radius, float width, float track, float wheelbase) {
    struct W {
        const char* name;
        float x, z;
    };
    // Facing +z with y up, the left side is +x, hence x = 1 for the L names. The signs scale half
    // the track and half the wheelbase: the default car's WheelFL lands at (0.775, 0.34, 1.3).
    for (W w : {W{"WheelFL", 1, 1}, W{"WheelFR", -1, 1}, W{"WheelBL", 1, -1}, W{"WheelBR", -1, -1}}) {
        Mesh mesh;
        // The wheel is built round the mesh's own origin and moved into place by the node alone.
        // An offset here would make it wobble instead of spin.
        wheel(mesh, {}, radius, width, kTyre, kHub);
        m.addMeshNode(w.name, std::move(mesh), mat, -1, {w.x * track / 2, radius, w.z * wheelbase / 2});
    }
}

// The driver's seat on the left and the steering wheel before it; the wheel turns about its own y axis. The
// seat is drawn with the body and its node only marks the place; so is the wheel of a closed cabin, where
// nobody sees it through the tinted glass.
enum class Cabin { Closed, Open };
// The \"Body\" mesh node has to be in the model before this is called, since the seat is added to
// its mesh. The position given is the cushion's base, and the wheel is placed from it.
void addCockpit(Model& m, int mat, vec3 seat, Cabin cabin, float wheelReach = 0.45f,
                float wheelRadius = 0.17f) {
    Mesh& body = m.meshOf("Body");
    box(body, {seat + vec3(0, 0.05f, 0)}, {0.5f, 0.12f, 0.5f}, kSeat);
    box(body, {seat + vec3(0, 0.35f, -0.25f), euler(-10, 0, 0)}, {0.5f, 0.6f, 0.1f}, kSeat);
    m.addNode("Seat", -1, seat);
    // Measured from the seat, so moving the seat moves the wheel too. In the default car the seat
    // at (0.38, 0.4, -0.2) puts it at (0.38, 0.85, 0.25).
    vec3 at = seat + vec3(0, 0.45f, wheelReach);
    // The tilt belongs to the node and not to the mesh, so the ring stays flat about its own y
    // axis and can be turned about that axis whatever the slant.
    quat tilt = euler(65, 0, 0);
    // A closed cabin still gets a node of the same name, place and tilt, so whoever looks it up
    // finds it in both cases. wheelRadius has no effect on this path.
    if (cabin == Cabin::Closed) {
        m.addNode("SteeringWheel", -1, at, tilt);
        return;
    }
    Mesh w;
    torus(w, {}, wheelRadius, 0.02f, 12, 4, kTrim);
    // A single bar across the ring; without it the turning of a plain ring would hardly show.
    box(w, {}, {wheelRadius * 2, 0.03f, 0.03f}, kTrim);
    m.addMeshNode("SteeringWheel", std::move(w), mat, -1, at, tilt);
}

// Doors hang on their front edge: the node sits on the hinge and the door swings about its y axis.
void addDoors(Model& m, int mat, const CarSpec& c, float doorLength, float doorZ) {
    // Side 0 is the left door at +x; sx mirrors the offsets so that panel and handle lie outward
    // on both sides.
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.0f : -1.0f;
        // The mesh starts at the hinge and runs back to z = -doorLength. At 0.92 of the body's
        // height, centred, the panel leaves a gap of 4 percent above and below.
        Mesh d;
        box(d, {{0.02f * sx, c.bodyHeight / 2, -doorLength / 2}}, {0.05f, c.bodyHeight * 0.92f, doorLength},
            c.paint);
        // The handle sits three quarters of the way back from the hinge. It reaches 0.065 outward
        // against the panel's 0.045, so it stands out by 0.02.
        box(d, {{0.05f * sx, c.bodyHeight * 0.7f, -doorLength * 0.75f}}, {0.03f, 0.04f, 0.14f}, kTrim);
        // doorZ is the middle of the closed door, so half a door length ahead of it is the hinge.
        // The node's height is the hull's underside, which is why the mesh measures y from there.
        m.addMeshNode(side == 0 ? "DoorL" : "DoorR", std::move(d), mat, -1,
                      {sx * c.width / 2, c.clearance, doorZ + doorLength / 2});
    }
}

// Collects the painted parts in a local mesh, hands it to `extra`, moves it into the \"Body\" node
// and only then adds glass, wheels, doors and cockpit. `extra` therefore has to draw into the mesh
// it is given: there is no \"Body\" node to ask for yet, though it may add nodes and materials of
// its own.
Model car(const CarSpec& c, const std::function<void(Model&, Mesh& body, int mat)>& extra = {}) {
    Model m;
    int mat = flatMaterial(m);
    // A negative red component marks a roof colour that was not set; the other two components are
    // not looked at.
    vec3 roof = c.roof.x < 0 ? c.paint : c.roof;
    Mesh body;
    float y0 = c.clearance, y1 = c.clearance + c.bodyHeight;
    // The hull is a little narrower where the doors sit, so the door panels close it flush.
    box(body, {{0, (y0 + y1) / 2, 0}}, {c.width - 0.06f, c.bodyHeight, c.length}, c.paint);
    // The hood panel covers 0.12 to 0.48 of the length ahead of the middle. Its top lies 0.005
    // above the hull's, so the two faces don't coincide and flicker.
    box(body, {{0, y1 - 0.02f, c.length * 0.3f}}, {c.width - 0.1f, 0.05f, c.length * 0.36f}, c.paint * 0.9f);
    // Each bumper starts 0.01 inside the hull and ends 0.09 beyond it, so a car is 0.18 longer
    // than its `length`: 4.58 for the default 4.4.
    box(body, {{0, y0 + 0.12f, c.length / 2 + 0.04f}}, {c.width, 0.22f, 0.1f}, kTrim);   // front bumper
    box(body, {{0, y0 + 0.12f, -c.length / 2 - 0.04f}}, {c.width, 0.22f, 0.1f}, kTrim);  // rear bumper
    for (float sx : {1.0f, -1.0f}) {
        // Lamps are thin boxes sunk 0.005 into the hull and standing 0.015 out of it, which keeps
        // their faces off the hull's own plane.
        box(body, {{sx * c.width * 0.34f, y1 - 0.14f, c.length / 2 + 0.005f}}, {0.32f, 0.12f, 0.02f},
            kHeadlight);
        box(body, {{sx * c.width * 0.36f, y1 - 0.14f, -c.length / 2 - 0.005f}}, {0.28f, 0.12f, 0.02f},
            kTaillight);
        // arches: dark boxes over the wheels read as wheel wells from the side
        for (float sz : {1.0f, -1.0f})
            box(body, {{sx * (c.width / 2 - 0.02f), y0 + 0.05f, sz * c.wheelbase / 2}},
                {0.04f, 0.3f, c.wheelRadius * 2.3f}, kTrim);
    }
    box(body, {{0, y0 + 0.28f, c.length / 2 + 0.01f}}, {c.width * 0.4f, 0.12f, 0.03f}, kTrim);  // grille
    if (c.pickupBed) {
        // The side walls are 1.6 long and centred here, so they run from the tail forward. With a
        // length of 5 that is z = -2.5 to -0.9; the cabin's foot, cabinZ - cabinLength / 2, has to
        // stay ahead of it, and the pickup's lies at -0.2.
        float bedZ = -c.length / 2 + 0.8f;
        // This is the tailgate, 0.05 in from the tail.
        box(body, {{0, y1 + 0.2f, bedZ - 0.75f}}, {c.width - 0.06f, 0.4f, 0.08f}, c.paint);
        for (float sx : {1.0f, -1.0f})
            box(body, {{sx * (c.width / 2 - 0.05f), y1 + 0.2f, bedZ}}, {0.08f, 0.4f, 1.6f}, c.paint);
        // The hull below is solid, so the bed's floor is a dark sheet on top of it and all of the
        // depth comes from the walls.
        box(body, {{0, y1 + 0.01f, bedZ}}, {c.width - 0.2f, 0.02f, 1.5f}, kTrim);
    }
    // Roof slab over the glass cabin.
    float cabinY = y1 + c.cabinHeight / 2;
    // The slab's underside is exactly the top of the glass, and it has the same width, length and
    // shift as the glass's upper face. Change one and the other has to follow.
    box(body, {{0, y1 + c.cabinHeight + 0.025f, c.cabinZ + c.cabinShift}},
        {c.width * 0.8f, 0.05f, c.cabinTop}, roof);
    // An empty function is skipped. This is the last moment at which `body` can be drawn into, as
    // the next step moves it away.
    if (extra) extra(m, body, mat);
    m.addMeshNode("Body", std::move(body), mat);

    Mesh glass;
    // Centred halfway up the cabin, so it fills y1 to y1 + cabinHeight, narrowing from 0.86 to 0.8
    // of the car's width.
    frustum(glass, {{0, cabinY, c.cabinZ}}, {c.width * 0.86f, c.cabinLength}, {c.width * 0.8f, c.cabinTop},
            c.cabinHeight, kGlass, c.cabinShift);
    m.meshOf("Body").append(glass);

    addWheels(m, mat, c.wheelRadius, 0.24f, c.track, c.wheelbase);
    // The door is half as long as the cabin and centred a tenth of the cabin ahead of its middle.
    // By default that is 1.1 long about z = 0.12, so the hinge is at 0.67 and the rear edge at
    // -0.43.
    addDoors(m, mat, c, c.cabinLength * 0.5f, c.cabinZ + c.cabinLength * 0.1f);
    addCockpit(m, mat, {0.38f, y0 + 0.1f, c.cabinZ - 0.1f}, Cabin::Closed);
    return m;
}

// The bar's base is drawn with the body; the two lamps are nodes of their own with their own materials, so
// the game can flash them.
void lightBar(Model& m, Mesh& body, vec3 at, float width) {
    // Drawn into the mesh passed in and not through meshOf, because car() calls this before the
    // \"Body\" node exists.
    box(body, {at}, {width, 0.08f, 0.22f}, kTrim);
    // An empty parent for both lamps: their positions are relative to it, so they follow when it
    // moves.
    int node = m.addNode("LightBar", -1, at);
    Mesh red, blue;
    // The lamp meshes are white, leaving the colour to the material of each.
    box(red, {}, {width * 0.45f, 0.1f, 0.2f}, vec3(1));
    box(blue, {}, {width * 0.45f, 0.1f, 0.2f}, vec3(1));
    // Each lamp is 0.45 of the width, centred a quarter out. For a bar of 1.1 they are 0.495 wide
    // at x = ±0.275, which leaves a gap of 0.055 between red on the left and blue on the right.
    m.addMeshNode("LightRed", std::move(red),
                  m.addMaterial("LightRed", vec4(0.9f, 0.1f, 0.1f, 1), {0.9f, 0.1f, 0.1f}), node,
                  {width * 0.25f, 0.06f, 0});
    m.addMeshNode("LightBlue", std::move(blue),
                  m.addMaterial("LightBlue", vec4(0.1f, 0.3f, 1, 1), {0.1f, 0.3f, 1}), node,
                  {-width * 0.25f, 0.06f, 0});
}

// Police livery: white doors and roof over a dark body, a light bar on the roof.
Model policeCar(CarSpec c, float barWidth) {
    // `c` is a copy, so the caller's spec stays as it was, but whatever paint and roof it carried
    // are replaced here.
    c.paint = rgb(0x1A1E2A);
    c.roof = rgb(0xF0F0F0);
    // Capturing `c` by reference holds because car() runs the function before it returns and
    // doesn't keep it.
    Model m = car(c, [&](Model& model, Mesh& body, int) {
        for (float sx : {1.0f, -1.0f})
            box(body, {{sx * (c.width / 2 - 0.025f), c.clearance + c.bodyHeight * 0.55f, c.length * 0.3f}},
                {0.02f, c.bodyHeight * 0.35f, c.length * 0.25f}, rgb(0xF0F0F0));
        // The roof slab ends 0.05 above the cabin, and the bar's base, 0.08 high and centred at
        // 0.09, begins right there. For the default sizes the slab's top and the base's underside
        // are both at y = 1.5.
        lightBar(model, body,
                 {0, c.clearance + c.bodyHeight + c.cabinHeight + 0.09f, c.cabinZ + c.cabinShift}, barWidth);
    });
    return m;
}

// Sets its own seat and handlebar nodes instead of calling addCockpit, which would draw a car seat
// with a backrest. The node names \"Seat\" and \"SteeringWheel\" are the same as in the other
// vehicles.
Model bike() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 paint = rgb(0xC02020), frame = rgb(0x303030);
    const float r = 0.32f;
    Mesh body;
    frustum(body, {{0, 0.78f, 0.15f}, euler(0, 0, 0)}, {0.26f, 0.6f}, {0.22f, 0.4f}, 0.22f, paint);  // tank
    frustum(body, {{0, 0.72f, 0.52f}, euler(-25, 0, 0)}, {0.32f, 0.3f}, {0.16f, 0.2f}, 0.45f,
            paint);                                                                // fairing
    box(body, {{0, 0.55f, -0.05f}}, {0.22f, 0.3f, 0.7f}, frame);                   // engine
    box(body, {{0, 0.78f, -0.42f}, euler(-12, 0, 0)}, {0.2f, 0.1f, 0.5f}, paint);  // tail
    box(body, {{0, 0.55f, 0.62f}, euler(-25, 0, 0)}, {0.06f, 0.6f, 0.06f}, kHub);  // fork
    box(body, {{0, 0.45f, -0.45f}, euler(10, 0, 0)}, {0.06f, 0.06f, 0.6f}, kHub);  // swingarm
    box(body, {{0, 0.92f, 0.64f}}, {0.12f, 0.08f, 0.02f}, kHeadlight);
    box(body, {{0, 0.8f, -0.68f}}, {0.1f, 0.05f, 0.02f}, kTaillight);
    m.addMeshNode("Body", std::move(body), mat);
    // Two wheels on the centre line, 1.4 apart. As with the cars the node is at the height of the
    // radius, so the mesh needs no offset.
    for (auto [name, z] : {std::pair{"WheelFront", 0.72f}, std::pair{"WheelBack", -0.68f}}) {
        Mesh w;
        wheel(w, {}, r, 0.14f, kTyre, kHub);
        m.addMeshNode(name, std::move(w), mat, -1, {0, r, z});
    }
    // The body mesh was moved into its node above, so later parts have to go through meshOf.
    box(m.meshOf("Body"), {{0, 0.83f, -0.22f}}, {0.24f, 0.06f, 0.4f}, kSeat);
    // The node marks the cushion's underside and not its top: the cushion fills y = 0.80 to 0.86.
    m.addNode("Seat", -1, {0, 0.8f, -0.22f});
    Mesh bar;
    // The bar is centred on the origin, so turning the node swings both grips by the same amount.
    box(bar, {}, {0.6f, 0.03f, 0.03f}, kTrim);
    box(bar, {{0.27f, 0, 0}}, {0.06f, 0.045f, 0.045f}, kSeat);
    box(bar, {{-0.27f, 0, 0}}, {0.06f, 0.045f, 0.045f}, kSeat);
    m.addMeshNode("SteeringWheel", std::move(bar), mat, -1, {0, 0.98f, 0.45f});
    return m;
}

Model quadBike() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 paint = rgb(0x3E8E3A);
    Mesh body;
    box(body, {{0, 0.55f, 0}}, {0.7f, 0.3f, 1.3f}, kTrim);
    frustum(body, {{0, 0.78f, 0.55f}}, {1.1f, 0.5f}, {0.9f, 0.35f}, 0.16f, paint);    // front fender
    frustum(body, {{0, 0.78f, -0.6f}}, {1.1f, 0.55f}, {0.95f, 0.45f}, 0.16f, paint);  // rear fender
    frustum(body, {{0, 0.82f, 0.15f}}, {0.45f, 0.5f}, {0.35f, 0.35f}, 0.2f, paint);   // tank
    box(body, {{0, 0.75f, 0.82f}}, {0.3f, 0.08f, 0.04f}, kHeadlight);
    box(body, {{0, 0.48f, -0.9f}}, {0.5f, 0.08f, 0.04f}, kTaillight);
    m.addMeshNode("Body", std::move(body), mat);
    // The shared wheel helper needs no CarSpec, so the quad passes its sizes directly; the wheels
    // end up at x = ±0.5 and z = ±0.575.
    addWheels(m, mat, 0.27f, 0.22f, 1.0f, 1.15f);
    box(m.meshOf("Body"), {{0, 0.87f, -0.28f}}, {0.34f, 0.1f, 0.55f}, kSeat);
    m.addNode("Seat", -1, {0, 0.82f, -0.28f});
    Mesh bar;
    box(bar, {}, {0.7f, 0.035f, 0.035f}, kTrim);
    // The stem is part of the bar's mesh and turns with it. It reaches down to y = 0.805, below
    // the tank's top at 0.92, so no gap shows between them.
    box(bar, {{0, -0.12f, 0}}, {0.05f, 0.25f, 0.05f}, kTrim);
    m.addMeshNode("SteeringWheel", std::move(bar), mat, -1, {0, 1.05f, 0.3f});
    return m;
}

// The angular pickup: a steel wedge with a covered bed.
Model wedgeTruck() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 steel = rgb(0xA8ACB0);
    // The spec only carries measures and paint here, for the hull and for addDoors. The cabin
    // fields keep their defaults and play no part, as the wedge is built by hand.
    CarSpec c;
    c.length = 5.6f;
    c.width = 2.0f;
    c.clearance = 0.4f;
    c.bodyHeight = 0.55f;
    c.wheelRadius = 0.42f;
    c.wheelbase = 3.6f;
    c.track = 1.75f;
    c.paint = steel;
    // The hull's top, 0.95. The hood wedge adds 0.8, which puts the peak at y = 1.75.
    float y1 = c.clearance + c.bodyHeight;
    Mesh body;
    box(body, {{0, (c.clearance + y1) / 2, 0}}, {c.width - 0.06f, c.bodyHeight, c.length}, steel);
    // Two sloped planes meeting at the roof's peak: the hood rises to it, the bed cover falls from it.
    frustum(body, {{0, y1 + 0.4f, 1.3f}}, {c.width - 0.06f, 3.0f}, {c.width - 0.3f, 0.02f}, 0.8f, steel,
            -1.5f);
    // The foot spans z = -2.8 to 0 and the shorter top, shifted 0.9 forward, -1 to 0. The front
    // face therefore stays upright and just the tail slopes.
    frustum(body, {{0, y1 + 0.2f, -1.4f}}, {c.width - 0.06f, 2.8f}, {c.width - 0.1f, 1.0f}, 0.4f, steel,
            0.9f);
    box(body, {{0, y1 - 0.1f, c.length / 2 + 0.005f}}, {c.width * 0.9f, 0.04f, 0.02f}, kHeadlight);
    box(body, {{0, y1 - 0.1f, -c.length / 2 - 0.005f}}, {c.width * 0.9f, 0.04f, 0.02f}, kTaillight);
    for (float sx : {1.0f, -1.0f})
        for (float sz : {1.0f, -1.0f})
            box(body, {{sx * (c.width / 2 - 0.02f), c.clearance + 0.1f, sz * c.wheelbase / 2}},
                {0.05f, 0.4f, c.wheelRadius * 2.4f}, kTrim);
    m.addMeshNode("Body", std::move(body), mat);
    Mesh glass;
    // The glass is a little narrower and lower than the steel wedge and overlaps it. Its lower
    // front is buried in the hood and breaks through roughly 0.62 above the hull's top, where it
    // reads as the windscreen.
    frustum(glass, {{0, y1 + 0.42f, 0.3f}}, {c.width - 0.1f, 1.6f}, {c.width - 0.32f, 0.6f}, 0.74f, kGlass,
            -0.3f);
    m.meshOf("Body").append(glass);
    addWheels(m, mat, c.wheelRadius, 0.3f, c.track, c.wheelbase);
    addDoors(m, mat, c, 1.2f, 0.1f);
    addCockpit(m, mat, {0.42f, c.clearance + 0.15f, -0.1f}, Cabin::Closed);
    return m;
}

// Built from fixed numbers instead of by car(); when changing a part, check its neighbours by
// hand, since nothing is derived from a common height.
Model truck() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 cab = rgb(0xD06A1A);
    CarSpec c;
    c.width = 2.3f;
    c.clearance = 0.55f;
    c.bodyHeight = 1.2f;
    float wheelR = 0.5f;
    Mesh body;
    box(body, {{0, 0.7f, 0}}, {1.2f, 0.3f, 7.4f}, kTrim);                     // chassis
    box(body, {{0, 1.45f, 2.75f}}, {c.width - 0.06f, 1.5f, 1.9f}, cab);       // cab
    box(body, {{0, 2.3f, 2.65f}}, {c.width - 0.1f, 0.2f, 1.7f}, cab * 0.9f);  // cab roof
    box(body, {{0, 0.75f, 3.75f}}, {c.width, 0.3f, 0.12f}, kTrim);            // bumper
    box(body, {{0, 1.3f, 3.72f}}, {1.2f, 0.5f, 0.04f}, rgb(0x505050));        // grille
    for (float sx : {1.0f, -1.0f}) {
        box(body, {{sx * 0.85f, 0.95f, 3.72f}}, {0.3f, 0.16f, 0.04f}, kHeadlight);
        box(body, {{sx * 1.0f, 1.0f, -3.72f}}, {0.2f, 0.12f, 0.04f}, kTaillight);
        box(body, {{sx * 1.25f, 2.0f, 3.45f}}, {0.05f, 0.25f, 0.15f}, kTrim);  // mirrors
    }
    // The bed's top is at y = 1.025 and it runs from z = -3.7 to 1.7. The headboard, the
    // sideboards and the cargo places below all depend on these figures.
    box(body, {{0, 0.95f, -1.0f}}, {c.width, 0.15f, 5.4f}, rgb(0x6A4A2A));  // flatbed
    for (float sx : {1.0f, -1.0f})
        box(body, {{sx * 1.12f, 1.2f, -1.0f}}, {0.06f, 0.35f, 5.4f}, rgb(0x505050));
    box(body, {{0, 1.5f, 1.65f}}, {c.width, 1.1f, 0.1f}, rgb(0x505050));  // headboard
    // dual rear axle, fixed; the driven wheels are nodes
    for (float sx : {1.0f, -1.0f}) wheel(body, {{sx * 0.95f, wheelR, -3.0f}}, wheelR, 0.4f, kTyre, kHub);
    m.addMeshNode("Body", std::move(body), mat);
    Mesh glass;
    // The box reaches z = 3.725, just past the cab's front at 3.7, but is narrower than the cab.
    // So it shows as a windscreen and not at the sides.
    box(glass, {{0, 1.95f, 3.4f}}, {c.width - 0.2f, 0.6f, 0.65f}, kGlass);
    m.meshOf("Body").append(glass);
    // The rear pair of nodes stands at z = -2.1, ahead of the fixed axle at -3.0.
    addWheels(m, mat, wheelR, 0.4f, 1.9f, 4.2f);
    // Same scheme as addDoors, but with the cab's own height: hinge at z = 3.6, the panel 1.0 long
    // behind it and y from 0.9 to 2.0.
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? 1.0f : -1.0f;
        Mesh d;
        box(d, {{0.02f * sx, 0.55f, -0.5f}}, {0.05f, 1.1f, 1.0f}, cab);
        box(d, {{0.05f * sx, 0.6f, -0.8f}}, {0.03f, 0.05f, 0.16f}, kTrim);
        m.addMeshNode(side == 0 ? "DoorL" : "DoorR", std::move(d), mat, -1, {sx * c.width / 2, 0.9f, 3.6f});
    }
    addCockpit(m, mat, {0.5f, 1.3f, 2.7f}, Cabin::Closed, 0.5f, 0.22f);
    // Where the cargo sits on the bed, front to back: a pallet drawn with the body, and a holder node on it.
    for (int i = 0; i < 3; ++i) {
        // The places are at z = 0.6, -1.1 and -2.8. Pallets 1.4 deep at steps of 1.7 leave gaps of
        // 0.3, and the last one ends at -3.5, short of the bed's end at -3.7.
        vec3 at(0, 1.03f, 0.6f - 1.7f * static_cast<float>(i));
        box(m.meshOf("Body"), {at + vec3(0, 0.06f, 0)}, {1.8f, 0.12f, 1.4f}, rgb(0xB08850));
        // Names count from 1, and the node lies on the pallet's upper face at y = 1.15, so cargo
        // can be put there without an offset.
        m.addNode("CargoHolder" + std::to_string(i + 1), -1, at + vec3(0, 0.12f, 0));
    }
    return m;
}

Model helicopter() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 paint = rgb(0x2E4A2E), belly = rgb(0x243824);
    Mesh body;
    sphere(body, {{0, 1.45f, 0.4f}}, {0.95f, 0.85f, 1.7f}, 5, 10, paint);                            // cabin
    // The turn of -90 degrees lays the frustum's height along z, with the thick end at the cabin
    // (z = -0.8) and the thin one at the tail (-4.0).
    frustum(body, {{0, 1.6f, -2.4f}, euler(-90, 0, 0)}, {0.5f, 0.4f}, {0.18f, 0.16f}, 3.2f, paint);  // boom
    box(body, {{0, 2.1f, -4.0f}, euler(-20, 0, 0)}, {0.08f, 0.9f, 0.5f}, paint);                     // fin
    box(body, {{0, 1.6f, -3.6f}}, {1.2f, 0.06f, 0.35f}, paint);  // stabiliser
    box(body, {{0, 2.35f, 0.2f}}, {0.6f, 0.35f, 1.3f}, belly);   // engine
    box(body, {{0, 2.6f, 0.2f}}, {0.12f, 0.3f, 0.12f}, kTrim);   // mast
    for (float sx : {1.0f, -1.0f}) {
        box(body, {{sx * 0.75f, 0.1f, 0.3f}}, {0.08f, 0.08f, 2.8f}, kTrim);  // skids
        // Multiplying the tilt by sx mirrors it, so the struts spread at the foot on both sides:
        // 0.65 + 0.35 sin 20° is about 0.77, which meets the skid at 0.75.
        box(body, {{sx * 0.65f, 0.45f, 1.0f}, euler(0, 0, sx * 20)}, {0.06f, 0.7f, 0.06f}, kTrim);
        box(body, {{sx * 0.65f, 0.45f, -0.5f}, euler(0, 0, sx * 20)}, {0.06f, 0.7f, 0.06f}, kTrim);
    }
    box(body, {{0, 0.72f, 1.4f}}, {0.22f, 0.22f, 0.6f}, kTrim);                  // gun housing
    cylinder(body, {{0, 0.72f, 2.0f}, euler(90, 0, 0)}, 0.05f, 0.8f, 6, kTrim);  // barrel
    m.addMeshNode("Body", std::move(body), mat);
    Mesh glass;
    // This ellipsoid ends at z = 2.2 and the cabin at 2.1, so the glass bulges out at the nose and
    // disappears into the hull further back.
    sphere(glass, {{0, 1.55f, 1.25f}}, {0.8f, 0.62f, 0.95f}, 4, 10, kGlass);
    m.meshOf("Body").append(glass);
    Mesh rotor;
    cylinder(rotor, {}, 0.18f, 0.12f, 8, kTrim);
    for (int b = 0; b < 4; ++b) {
        // The blade's centre has to be turned as well as the blade, since the box's rotation alone
        // would spin it in place. Each blade then reaches from 0.1 to 5.1 off the axis, starting
        // inside the hub's radius of 0.18.
        quat yaw = euler(0, 45.0f + 90.0f * static_cast<float>(b), 0);
        box(rotor, {yaw * vec3(0, 0.02f, 2.6f), yaw}, {0.28f, 0.03f, 5.0f}, rgb(0x181818));
    }
    // The node shares x and z with the mast, whose top at 2.75 just enters the hub's underside at
    // 2.74.
    m.addMeshNode("Rotor", std::move(rotor), mat, -1, {0, 2.8f, 0.2f});
    Mesh tail;
    // The tail rotor spins about x, so the hub is laid along that axis and the two crossed bars,
    // four blades in effect, lie in the yz plane.
    cylinder(tail, {{0, 0, 0}, euler(0, 0, 90)}, 0.07f, 0.1f, 6, kTrim);
    box(tail, {{0.06f, 0, 0}}, {0.03f, 1.1f, 0.12f}, rgb(0x181818));
    box(tail, {{0.06f, 0, 0}}, {0.03f, 0.12f, 1.1f}, rgb(0x181818));
    m.addMeshNode("TailRotor", std::move(tail), mat, -1, {0.12f, 1.85f, -4.1f});
    // The barrel is 0.8 long about z = 2.0 and ends at 2.4, so this point is just in front of it.
    // Move the two together.
    m.addNode("Muzzle", -1, {0, 0.72f, 2.42f});
    addCockpit(m, mat, {0.35f, 0.85f, 0.8f}, Cabin::Closed, 0.45f, 0.05f);
    return m;
}

Model balloon() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 bands[] = {rgb(0xD83030), rgb(0xF0C020), rgb(0x2A60C0), rgb(0xF0F0F0)};
    Mesh env;
    // The last argument is the number of entries in `bands` and has to change with the array.
    stripedSphere(env, {{0, 9.0f, 0}}, {4.2f, 4.6f, 4.2f}, 10, 16, bands, 4);
    cone(env, {{0, 4.0f, 0}, euler(180, 0, 0)}, 2.6f, 2.2f, 16, bands[0] * 0.8f);
    // The balloon has no \"Body\" node: envelope and basket are separate meshes. addCockpit could
    // not be used on it as it stands.
    m.addMeshNode("Envelope", std::move(env), mat);
    Mesh basket;
    const vec3 wicker = rgb(0x9A6A3A);
    box(basket, {{0, 0.5f, 0}}, {1.4f, 1.0f, 1.4f}, wicker);
    box(basket, {{0, 1.02f, 0}}, {1.5f, 0.08f, 1.5f}, wicker * 0.7f);
    // The signs of both tilts follow the corner, so all four ropes lean inward on their way up to
    // the burner.
    for (float sx : {1.0f, -1.0f})
        for (float sz : {1.0f, -1.0f})
            box(basket, {{sx * 0.65f, 2.0f, sz * 0.65f}, euler(-sz * 18, 0, sx * 18)}, {0.03f, 2.2f, 0.03f},
                rgb(0x3A3A3A));
    cylinder(basket, {{0, 2.9f, 0}}, 0.25f, 0.3f, 8, rgb(0x707070));  // the burner
    m.addMeshNode("Basket", std::move(basket), mat);
    // The node is at the centre of the burner drawn into the basket, and the flame hangs from it,
    // so its offset of 0.35 counts from there.
    int b = m.addNode("Burner", -1, {0, 2.9f, 0});
    Mesh flame;
    cone(flame, {{0, 0.35f, 0}}, 0.18f, 0.6f, 6, vec3(1));
    m.addMeshNode("Flame", std::move(flame), m.addMaterial("Flame", vec4(1, 0.6f, 0.1f, 1), {1, 0.55f, 0.1f}),
                  b);
    return m;
}

Model ship() {
    Model m;
    int mat = flatMaterial(m);
    const vec3 hull = rgb(0xF2F2F2), stripe = rgb(0x1E4E8E), deck = rgb(0xB08A5A), bottom = rgb(0x8A2020);
    Mesh body;
    // Hull: a tapered box for the stern half and a wedge for the bow.
    frustum(body, {{0, 0.55f, -1.5f}}, {2.4f, 5.0f}, {3.0f, 5.0f}, 1.1f, hull);
    // (turned so the frustum's height runs forward and its depth upward)
    frustum(body, {{0, 0.55f, 2.6f}, euler(90, 0, 0)}, {2.9f, 1.1f}, {0.1f, 0.9f}, 3.2f, hull);
    box(body, {{0, 0.15f, -1.5f}}, {2.3f, 0.3f, 4.9f}, bottom);
    box(body, {{0, 1.12f, -1.5f}}, {2.9f, 0.05f, 5.0f}, deck);
    // Turned like the bow, so the 3.2 of height runs along z from 1.0 to 4.2. It begins where the
    // stern's deck ends, -1.5 + 2.5 = 1.0.
    frustum(body, {{0, 1.12f, 2.6f}, euler(90, 0, 0)}, {2.8f, 0.05f}, {0.1f, 0.05f}, 3.2f, deck);
    // Made 0.02 wider and longer than the hull's top, so the stripe shows on the outside instead
    // of sharing the hull's faces.
    box(body, {{0, 0.95f, -1.5f}}, {3.02f, 0.12f, 5.02f}, stripe);
    box(body, {{0, 1.7f, -0.8f}}, {2.0f, 1.1f, 2.6f}, hull);    // cabin
    box(body, {{0, 2.3f, -0.9f}}, {2.2f, 0.1f, 3.0f}, stripe);  // cabin roof
    box(body, {{0, 1.35f, -3.9f}}, {3.0f, 0.4f, 0.1f}, hull);   // transom rail
    cylinder(body, {{0, 2.9f, -1.3f}}, 0.05f, 1.2f, 6, kTrim);  // mast
    m.addMeshNode("Body", std::move(body), mat);
    Mesh glass;
    box(glass, {{0, 1.85f, 0.52f}}, {1.9f, 0.5f, 0.05f}, kGlass);
    for (float sx : {1.0f, -1.0f}) box(glass, {{sx * 1.0f, 1.85f, -0.8f}}, {0.04f, 0.45f, 2.2f}, kGlass);
    m.meshOf("Body").append(glass);
    Mesh prop;
    // Each box passes through the axis and sticks out on both sides, so three of them at 0, 120
    // and 240 degrees give six evenly spaced tips.
    for (int b = 0; b < 3; ++b)
        box(prop, {{0, 0, 0}, euler(0, 0, 120.0f * static_cast<float>(b))}, {0.08f, 0.5f, 0.03f}, kHub);
    m.addMeshNode("Propeller", std::move(prop), mat, -1, {0, 0.1f, -4.1f});
    // The one open cockpit among the vehicles, so here the steering wheel gets a mesh. The seat
    // stands on the deck, whose top is at 1.145, in front of the cabin.
    addCockpit(m, mat, {0.4f, 1.15f, 0.9f}, Cabin::Open, 0.4f, 0.22f);
    return m;
}

}  // namespace

// Registers a name and a function for each vehicle, so the catalogue gets builders and not
// finished models. Vehicles with the common car shape fill in a CarSpec; the others have a
// function of their own.
void addVehicles(Catalogue& c) {
    c.add("Car/Chevrolet", [] {
        CarSpec s;
        s.length = 4.8f;
        s.paint = rgb(0xB02A2A);
        s.roof = rgb(0xEEEEEE);
        s.bodyHeight = 0.55f;
        s.cabinHeight = 0.5f;
        s.wheelbase = 2.8f;
        return car(s);
    });
    c.add("Car/SportBike2", bike);
    c.add("Car/Quadrobike2", quadBike);
    c.add("Car/Cybertruck", wedgeTruck);
    c.add("Car/Truck03", truck);
    // Paint and roof are left alone because policeCar sets them. The low clearance and cabin bring
    // the glass's top down to 0.18 + 0.5 + 0.42 = 1.1.
    c.add("Car/Lamba (police)", [] {
        CarSpec s;
        s.length = 4.5f;
        s.width = 2.0f;
        s.clearance = 0.18f;
        s.bodyHeight = 0.5f;
        s.cabinLength = 2.0f;
        s.cabinTop = 0.9f;
        s.cabinHeight = 0.42f;
        s.cabinShift = -0.25f;
        s.cabinZ = -0.3f;
        s.wheelRadius = 0.33f;
        s.track = 1.7f;
        return policeCar(s, 0.9f);
    });
    c.add("CarsAI/Sedan", [] {
        CarSpec s;
        s.paint = rgb(0x3068B8);
        return car(s);
    });
    c.add("CarsAI/Hatchback", [] {
        CarSpec s;
        s.length = 3.7f;
        s.paint = rgb(0x48A048);
        s.cabinLength = 2.0f;
        s.cabinTop = 1.5f;
        s.cabinShift = -0.2f;
        s.cabinZ = -0.35f;
        s.wheelbase = 2.35f;
        s.wheelRadius = 0.31f;
        return car(s);
    });
    c.add("CarsAI/Taxi", [] {
        CarSpec s;
        s.paint = rgb(0xF0C020);
        // The sign's underside is 0.04 above the cabin and the roof slab's top 0.05, so it is sunk
        // in by 0.01 and doesn't float.
        return car(s, [s](Model&, Mesh& body, int) {
            box(body, {{0, s.clearance + s.bodyHeight + s.cabinHeight + 0.12f, s.cabinZ + s.cabinShift}},
                {0.5f, 0.16f, 0.2f}, rgb(0x202020));
        });
    });
    c.add("CarsAI/Van", [] {
        CarSpec s;
        s.length = 4.9f;
        s.width = 1.95f;
        s.bodyHeight = 0.8f;
        s.paint = rgb(0xE8E8E8);
        // Foot and top are almost equally long, which makes a box: both end at z = -2.3, so the
        // back is upright, and only the windscreen slopes, from 1.6 to 1.4.
        s.cabinLength = 3.9f;
        s.cabinTop = 3.7f;
        s.cabinHeight = 0.85f;
        s.cabinShift = -0.1f;
        s.cabinZ = -0.35f;
        s.wheelbase = 3.0f;
        s.wheelRadius = 0.36f;
        s.track = 1.7f;
        return car(s);
    });
    c.add("CarsAI/Pickup", [] {
        CarSpec s;
        s.length = 5.0f;
        s.paint = rgb(0x6A4A8A);
        s.cabinLength = 1.6f;
        s.cabinTop = 1.1f;
        s.cabinShift = 0;
        // The short cabin is moved forward to leave room for the bed, whose walls take up the last
        // 1.6 of the length.
        s.cabinZ = 0.6f;
        s.wheelbase = 3.0f;
        s.pickupBed = true;
        s.clearance = 0.38f;
        s.wheelRadius = 0.38f;
        return car(s);
    });
    c.add("CarsAI/Police", [] { return policeCar(CarSpec{}, 1.1f); });
    c.add("Vehicles/Helicopter", helicopter);
    c.add("Vehicles/Balloon", balloon);
    c.add("Vehicles/Ship", ship);
}

}  // namespace assets
