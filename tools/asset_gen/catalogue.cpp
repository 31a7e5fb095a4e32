#include "tools/asset_gen/catalogue.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace assets {

void Catalogue::add(const std::string& modelName, std::function<Model()> build) {
    models_.emplace_back(modelName, build);
    entries_.push_back(
        {"models/" + modelName + ".glb", [build = std::move(build)] { return build().toGlb(); }});
}

void Catalogue::addFile(const std::string& path, std::function<Bytes()> make) {
    entries_.push_back({path, std::move(make)});
}

namespace {

const char* const kCatalogueHead = R"(# Model catalogue

Every model the generator makes, with its nodes and clips. Made by `tools/asset_gen` (`cmake --build --preset
dev --target assets` rewrites the models and this list); do not edit by hand. How a model file is used is in
`README.md`. `build/dev/tools/asset_gen/marrowvale_assets --preview DIR` draws each model at rest and its
clips at four instants into pictures. A model is named by its path without the extension:
`model:Car/Chevrolet` is `Car/Chevrolet.glb`, `model:Car/Lamba (police)` is `Car/Lamba (police).glb`.

## How they are made

- glTF 2.0 binary, one mesh primitive per node, flat-shaded (every triangle has its own three vertices), with
  indices. Metres; +Y up; the front faces +Z. The files are in the engine's own frame, where +X is right (a
  left-handed world: the renderer flips z), read as they are: a model's left side (`DoorL`, `WheelFL`,
  `LeftHand`) is at -X. A viewer that takes glTF's right-handed frame shows them mirrored.
- Colours come from a small palette texture embedded in each file (`Palette`, 4 x 4 texel cells, nearest
  sampling): each triangle's texture coordinates sit in the middle of its colour's cell, times the material's
  base colour. So a node is one primitive with one material, drawn in one call. Most nodes share a white
  material ("Flat"); parts the game recolours or lights have their own: the player's garments and hair (white
  in the palette, coloured by the material), lamps and light bars (with an emissive colour). Glass is
  opaque, a tinted colour of the body.
- Vehicles stand on the ground with their origin under their middle. Wheels turn about their node's x axis,
  doors about their hinge node's y axis, rotors about the y axis (main rotor) and x axis (tail rotor), the
  steering wheel and handlebars about their node's y axis. Nodes that only mark a place carry no mesh (their
  look is drawn with the body): `Seat` (where the driver sits), the `SteeringWheel` of a closed cabin,
  `Muzzle` (the gun's tip, pointing along +Z), `CargoHolder1`..`3` (on the truck's pallets), `LightBar` (its
  lamps `LightRed` and `LightBlue` are meshes with their own materials), the balloon's `Burner` (its `Flame`
  is a mesh of its own).
- Skinned models (the people and the horse) have one skin; every vertex follows one joint or blends two.
  Locomotion clips carry their top joint (`Hips`, the horse's `Pelvis`) forward at the gait's speed, for
  states with `"rootMotion": "clip"`: `walk` 1.5 m/s, `run` 4, `crouch_walk` 0.8, `swim` 1.2 (for a figure
  of 1.8 m; the others in proportion); the horse's `walk` 1.7, `trot` 3.5, `gallop` 8, `back` -1.2 (backward),
  `swim` 1.5, and its `jump` 3 m over the leap. Every other clip stays on the spot. Looping clips end on
  their first pose (and, for a gait, one stride ahead). The people share one humanoid skeleton whose joints carry the
  animator's humanoid bone names; each hand has a child joint (`LeftHandTip`, `RightHandTip`) so the palm is
  the midpoint of the hand and its child.
- The player's garments are separate skinned meshes named after the wardrobe's parts (`Top`, `Bottom`,
  `Shoes`, `Hair`, `Hat`, `Gloves`, `Eyes`, `Mask`, over the skin `Body`), each with its own material so a
  colour change recolours only that part. A pedestrian is one skinned mesh, `Body`, drawn in one call.
- The horse's reins run from the bit to the joints `ReinHandleL` and `ReinHandleR` (children of `Chest`,
  resting on the withers): moving a handle stretches its rein into a rider's hand.
- The treadmill's `Belt` has texture coordinates running along the belt (v), for a scrolling offset;
  `textures/belt.png` suits it.

## What the clips show

Loops: `idle`, `walk`, `run`, `fall` (arms flailing in the air), `crouch`, `crouch_walk`, `turn_left` and
`turn_right` (stepping on the spot, torso leading into the turn), `drive` (seated, hands on the
wheel), `bike_ride`, `swim` (crawl, body flat at the surface), `fit1` (barbell curls), `fit2` (dumbbell curls,
one arm after the other), `fit3` (push-ups), `fit4` (sit-ups), `fit5` (squats), `box` (guard and jabs),
`treadmill` (running in place), `walk_track` (brisk walk in place), `ride` (seated astride, hands on the
reins), `ragdoll` (one limp pose lying on the back). One-shots: `jump`, `getup` (from lying on the back to
standing), `door_open` (left hand pulls a door outward), `sit` and `get_out` (standing to seated and back; seated,
the hips rest 0.1 m above the figure's origin, which the game puts on a vehicle's `Seat`), `bike_mount` (right leg swings over), `salto` (a forward somersault). Horse:
`idle`, `walk`, `trot`, `gallop`, `back` (walking backward), `swim` (loops) and `jump` (one-shot).

## The models

)";

// Names and, for clips, lengths in seconds, as they are written into the file.
std::string describe(const std::string& name, const Model& m) {
    std::ostringstream out;
    out << "### " << name << "\n\n";
    std::set<int> joints(m.skin().begin(), m.skin().end());
    std::string parts, bones;
    for (size_t i = 0; i < m.nodes().size(); ++i) {
        std::string& list = joints.count(static_cast<int>(i)) ? bones : parts;
        list += (list.empty() ? "`" : ", `") + m.nodes()[i].name + "`";
    }
    out << "- nodes: " << parts << "\n";
    if (!bones.empty()) out << "- skeleton: " << bones << "\n";
    if (!m.clips().empty()) {
        out << "- clips:";
        bool first = true;
        for (const Clip& c : m.clips()) {
            char len[16];
            std::snprintf(len, sizeof len, "%.1f", static_cast<double>(c.times.back()));
            out << (first ? " `" : ", `") << c.name << "` " << len << " s";
            first = false;
        }
        out << "\n";
    }
    out << "\n";
    return out.str();
}

}  // namespace

Catalogue everything() {
    Catalogue c;
    addVehicles(c);
    addHumans(c);
    addHorse(c);
    addProps(c);
    c.addFile("models/catalogue.md", [models = c.models()] {
        std::string text = kCatalogueHead;
        for (const auto& [name, build] : models) text += describe(name, build());
        text.pop_back();  // one newline at the end
        return Bytes(text.begin(), text.end());
    });
    addTextures(c);
    addSounds(c);
    return c;
}

int writeAll(const Catalogue& c, const std::filesystem::path& contentDir) {
    int n = 0;
    for (const auto& e : c.entries()) {
        std::filesystem::path file = contentDir / e.path;
        std::filesystem::create_directories(file.parent_path());
        Bytes bytes = e.make();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(file.string() + ": cannot write");
        ++n;
    }
    return n;
}

}  // namespace assets
