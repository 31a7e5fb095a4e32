// The city generator: the shipped layout makes exactly the shipped files, buildings stand on their blocks,
// and a layout with a broken link or a dead end is refused with its file and element named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/citygen/generate.h"

namespace {

// A layout file that cannot be opened gives an empty string here; the trouble then surfaces in the
// parser's hands.
std::string shippedLayout() {
    std::ifstream in(std::string(MARROWVALE_CONTENT_DIR) + "/city/layout.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CityGenerator, TheShippedCityIsWhatTheLayoutMakes) {
    // The second argument is only a label for the source, the one that error messages begin with.
    citygen::Layout layout = citygen::parseLayout(shippedLayout(), "content/city/layout.json");
    citygen::Files files = citygen::generateCity(layout);
    // One file of each kind, so that an output dropped altogether is named directly. Keys are
    // paths relative to the content directory.
    for (const char* f : {"resources/city/Core.json", "scenes/CityDistrictWest.scene.json",
                          "meshes/city_West_facade.obj", "textures/city/facade.png"})
        EXPECT_TRUE(files.count(f)) << f;
    std::vector<std::string> stale = citygen::staleFiles(files, MARROWVALE_CONTENT_DIR);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(stale.empty()) << stale.size() << " generated files differ from the layout, the first "
                               << stale.front() << ": run build/dev/citygen to regenerate the city";
    // Generating twice from one layout catches state left over from the first run, or an order
    // that varies between runs.
    EXPECT_EQ(citygen::generateCity(layout), files) << "the same layout and seed make the same city";
}

// A triangle of two-way streets, each junction with two ways out; each case breaks one thing.
constexpr const char* kValid = R"({"format": "marrowvale-city/1", "seed": 3, "groundHeight": 20,
 "bounds": [[-200, -200], [200, 200]],
 "districts": [{"name": "All", "x": [-200, 200]}],
 "junctions": [{"id": "A", "at": [-100, -100]}, {"id": "B", "at": [100, -100]}, {"id": "C", "at": [0, 100]}
   /*JUNCTIONS*/],
 "roads": [{"id": "AB", "from": "A", "to": "B"}, {"id": "BC", "from": "B", "to": "C"},
           {"id": "CA", "from": "C", "to": "A"} /*ROADS*/],
 "blocks": [{"id": "Inner", "rect": [[-20, -60], [20, 0]]} /*BLOCKS*/],
 "missions": [{"name": "Run", "marker": [0, -80], "checkpoints": [{"road": "AB", "at": 0.5} /*CHECKPOINTS*/]}]
})";

// Fills one slot of kValid and uses the slot up. The slot must be present, since replace() throws
// when find() comes back empty-handed. Slots follow the last element of a list, so added text
// starts with a comma.
std::string with(std::string text, const std::string& slot, const std::string& add) {
    text.replace(text.find(slot), slot.size(), add);
    return text;
}

std::string strip(std::string text) {
    // Standard JSON has no comments, so unused slots must go before parsing. The check is needed
    // because a slot that was already filled is gone, and with() would throw on it. Call this
    // last: no slot can be filled afterwards.
    for (std::string slot : {"/*JUNCTIONS*/", "/*ROADS*/", "/*BLOCKS*/", "/*CHECKPOINTS*/"})
        if (text.find(slot) != std::string::npos) text = with(text, slot, "");
    return text;
}

TEST(CityGenerator, BuildingsStayOnTheirBlockHoweverShallow) {
    // Beside the deep block, one too shallow for two facing rows of lots at their usual depth, either way.
    const citygen::Layout layout = citygen::parseLayout(
        strip(with(kValid, "/*BLOCKS*/", R"(, {"id": "Shallow", "rect": [[-15, 10], [15, 33]]})")),
        "town.json");
    // Buildings are read back from the generated scene, so this covers the positions and sizes
    // actually written out.
    const auto core = nlohmann::json::parse(citygen::generateCity(layout).at("resources/city/Core.json"));
    int buildings = 0;
    for (const auto& group : core["children"]) {
        if (group["name"] != "Buildings") continue;
        for (const auto& district : group["children"])
            for (const auto& b : district["children"]) {
                // The layout is flat: its second coordinate is the scene's z, and index 1, the
                // height, is skipped.
                const citygen::Vec2 at{b["position"][0].get<float>(), b["position"][2].get<float>()};
                const auto& size = b["components"][0]["size"];
                const citygen::Vec2 half{size[0].get<float>() / 2, size[2].get<float>() / 2};
                const citygen::Block* on = nullptr;
                for (const auto& block : layout.blocks)
                    if (block.rect.contains(at)) on = &block;
                // Has to stop the test, because the block is dereferenced next.
                ASSERT_TRUE(on) << "a building off every block at " << at.x << ", " << at.y;
                // Two opposite corners settle it for upright rectangles. Each is drawn in by 0.01
                // so rounding cannot fail a building flush with its block: centred at x = 10 and
                // 10 wide, it reaches 15 and is tested at 14.99.
                EXPECT_TRUE(on->rect.contains(at - half + 0.01f) && on->rect.contains(at + half - 0.01f))
                    << on->id << ": a building reaches out of its block at " << at.x << ", " << at.y;
                ++buildings;
            }
    }
    // If the group were renamed or left empty, the loops would check nothing and the test would
    // pass without this.
    EXPECT_GT(buildings, 0);
}

TEST(CityGenerator, RefusesABrokenLayoutNamingFileAndElement) {
    // The unbroken layout must go through first; otherwise the refusals below could come from
    // kValid itself and not from the added element.
    ASSERT_NO_THROW(citygen::generateCity(citygen::parseLayout(strip(kValid), "town.json")));
    struct Case {
        const char* slot;
        const char* add;
        const char* message;
    };
    // Indices in messages count from 0, so an element added after the three valid roads is
    // roads[3]. In the last case A already has two ways out, by AB and CA; AB2, AC2 and AC3 make
    // 5.
    const Case cases[] = {
        {"/*ROADS*/", R"(, {"id": "AX", "from": "A", "to": "X"})",
         R"(town.json: roads[3] "AX": no junction "X")"},
        {"/*JUNCTIONS*/", R"(, {"id": "D", "at": [0, 180]})",
         R"(town.json: junctions[3] "D": 0 ways out: a dead end a car cannot leave)"},
        {"/*BLOCKS*/", R"(, {"id": "OnTheRoad", "rect": [[-10, -110], [10, -90]]})",
         R"(town.json: blocks[1] "OnTheRoad": overlaps road "AB")"},
        {"/*CHECKPOINTS*/", R"(, {"road": "AZ", "at": 0.2})",
         R"(town.json: missions[0] "Run"/checkpoints[1]: no road "AZ")"},
        {"/*ROADS*/", R"(, {"id": "AB", "from": "B", "to": "A"})",
         R"(roads[3] "AB": the name "AB" is used twice)"},
        {"/*ROADS*/",
         R"(, {"id": "AB2", "from": "A", "to": "B", "twoWay": false, "lanes": 1}, {"id": "AC2", "from": "A", "to": "C"}, {"id": "AC3", "from": "A", "to": "C"})",
         R"(town.json: junctions[0] "A": 5 ways out; a junction takes 2 to 4)"},
    };
    for (const Case& c : cases) {
        std::string text = strip(with(kValid, c.slot, c.add));
        try {
            citygen::parseLayout(text, "town.json");
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted: " << c.add;
        } catch (const citygen::LayoutError& e) {
            // Looks for the message anywhere in the text, so a case may leave out the file name.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // D and E reach each other both ways, but the only road in from the city is one-way.
    std::string trap =
        with(kValid, "/*JUNCTIONS*/", R"(, {"id": "D", "at": [150, 150]}, {"id": "E", "at": [150, 20]})");
    // DE and ED are both two-way, so D and E have two ways out each and the dead-end rule lets
    // them pass; C, with three, is within the limit. Only the check for a way back can refuse this
    // layout.
    trap = strip(with(trap, "/*ROADS*/",
                      R"(, {"id": "CD", "from": "C", "to": "D", "twoWay": false, "lanes": 1},
                          {"id": "DE", "from": "D", "to": "E"}, {"id": "ED", "from": "E", "to": "D"})"));
    try {
        citygen::parseLayout(trap, "town.json");
        ADD_FAILURE() << "accepted a trap";
    } catch (const citygen::LayoutError& e) {
        EXPECT_NE(std::string(e.what()).find(R"(junctions[3] "D": a car that reaches it cannot get back)"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
