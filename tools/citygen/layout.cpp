/*
 * Reads a city layout from JSON text and checks it, so that the rest of the generator can rely on
 * it. parseLayout goes through the lists in a fixed order, because roads look up junctions and
 * missions look up roads; a Reader checks the shape of the values it fetches and names the element
 * in its complaints. Once the lists are in, lots and buildings are tested against the road
 * surfaces, and checkGraph makes sure traffic can circulate. The first problem found ends the
 * reading with an exception, so a Layout is returned whole or not at all.
 */
#include "tools/citygen/layout.h"

#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace citygen {

using Json = nlohmann::json;

// A linear search that gives nullptr for an unknown id. The pointer goes into the vector, so it
// holds only until junctions are added or removed.
const Junction* Layout::junction(const std::string& id) const {
    for (const auto& j : junctions)
        if (j.id == id) return &j;
    return nullptr;
}

// Works like junction(), with the same limit on how long the pointer lasts.
const Road* Layout::road(const std::string& id) const {
    for (const auto& r : roads)
        if (r.id == id) return &r;
    return nullptr;
}

// Borders belong to the district east of them: with districts 0 to 100 and 100 to 200, x = 100
// gives the second. There has to be at least one district, which parseLayout enforces.
const District& Layout::districtAt(float x) const {
    for (const auto& d : districts)
        if (x >= d.minX && x < d.maxX) return d;
    // Districts adjoin without gaps, so getting here means x is west of the first or at or beyond
    // the last one's end; the nearest district answers.
    return x < districts.front().minX ? districts.front() : districts.back();
}

// `lanes` counts both directions together, so a two-way road with 2 lanes is 7 wide and not 14.
float roadWidth(const Road& r) { return 3.5f * static_cast<float>(r.lanes); }

namespace {

// Reading with the element's name at hand, so every complaint says where it is.
struct Reader {
    // A reference, so the string has to outlive the Reader.
    const std::string& file;

    // Never returns, which is why the checks below simply carry on after calling it.
    [[noreturn]] void fail(const std::string& element, const std::string& problem) const {
        throw LayoutError(fmt::format("{}: {}: {}", file, element, problem));
    }
    // The result refers into `j` and lasts as long as it does. The key is looked for first because
    // operator[] on a const Json must not be given an absent one.
    const Json& need(const Json& j, const char* key, const std::string& element) const {
        if (!j.is_object() || !j.contains(key)) fail(element, fmt::format("missing \"{}\"", key));
        return j[key];
    }
    float number(const Json& j, const std::string& element) const {
        if (!j.is_number()) fail(element, "expected a number");
        return j.get<float>();
    }
    // An empty string is refused like a missing one, since names are what elements are found by.
    std::string text(const Json& j, const std::string& element) const {
        if (!j.is_string() || j.get<std::string>().empty()) fail(element, "expected a name");
        return j.get<std::string>();
    }
    // The second number is a z, but it is kept in the Vec2's y. Code that uses these points has to
    // read y as z.
    Vec2 point(const Json& j, const std::string& element) const {
        if (!j.is_array() || j.size() != 2) fail(element, "expected [x, z]");
        return {number(j[0], element), number(j[1], element)};
    }
    Vec3 point3(const Json& j, const std::string& element) const {
        if (!j.is_array() || j.size() != 3) fail(element, "expected [x, y, z]");
        return {number(j[0], element), number(j[1], element), number(j[2], element)};
    }
    Rect rect(const Json& j, const std::string& element) const {
        if (!j.is_array() || j.size() != 2) fail(element, "expected [[x0, z0], [x1, z1]]");
        Rect r{point(j[0], element), point(j[1], element)};
        // Equal coordinates fail too, so a rectangle always has an area: [[0, 0], [10, 0]] is
        // refused.
        if (r.min.x >= r.max.x || r.min.y >= r.max.y) fail(element, "the first corner must be the lower one");
        return r;
    }
    Color color(const Json& j, const std::string& element) const {
        if (!j.is_array() || j.size() != 3) fail(element, "expected [r, g, b]");
        return {number(j[0], element), number(j[1], element), number(j[2], element), 1};
    }
    // A missing list counts as empty, which makes the lists optional; a key that holds something
    // other than a list is an error.
    const Json& list(const Json& root, const char* key) const {
        // Static, because a reference to it is returned and has to stay valid after the call.
        static const Json empty = Json::array();
        if (!root.contains(key)) return empty;
        if (!root[key].is_array()) fail(key, "expected a list");
        return root[key];
    }
};

// Builds the label used in complaints, such as roads[3] before the id has been read and roads[3]
// \"main\" after.
std::string element(const char* list, size_t i, const std::string& id = {}) {
    return id.empty() ? fmt::format("{}[{}]", list, i) : fmt::format("{}[{}] \"{}\"", list, i, id);
}

// Whether a road's surface (from junction centre to junction centre, its width across) covers part of `r`.
bool roadOverlaps(Vec2 a, Vec2 b, float halfWidth, const Rect& r) {
    Rect box{glm::min(a, b) - Vec2(halfWidth), glm::max(a, b) + Vec2(halfWidth)};
    // A cheap test with the road's bounding box first; only roads that come near the rectangle are
    // sampled. For a slanted road the box is much larger than the surface, so a hit here decides
    // nothing yet.
    if (!box.overlaps(r)) return false;
    // Needs a and b to differ, or normalising divides by zero. parseLayout has refused roads under
    // 60 m by then.
    Vec2 d = glm::normalize(b - a), side{d.y, -d.x};
    float len = glm::length(b - a);
    // Points strictly inside the road; blocks are far larger than the steps, so none slips between them.
    const Rect inner{r.min + Vec2(0.01f), r.max - Vec2(0.01f)};
    // Samples lie 1 m apart along the road and 0.5 m across, so a 60 m road of two lanes takes 60
    // by 14 points. The rectangle was shrunk by 1 cm, so one that merely touches the road passes.
    for (float t = 0.5f; t < len; t += 1)
        for (float s = -halfWidth + 0.05f; s < halfWidth; s += 0.5f)
            if (inner.contains(a + d * t + side * s)) return true;
    return false;
}

// Two conditions: each junction has 2 to 4 ways out, and each can be reached from the first one
// and can get back to it.
void checkGraph(const Reader& rd, const Layout& l) {
    // Ways of a junction: two-way roads touching it and one-way roads leaving it.
    std::map<std::string, int> ways;
    // The same roads seen along and against the direction of travel; a two-way road puts an edge
    // for each direction into both maps.
    std::map<std::string, std::vector<std::string>> forward, backward;
    for (const auto& r : l.roads) {
        // A one-way road counts only where it starts. A junction with one two-way road and one
        // one-way road leaving has 2 ways; if the one-way road arrives instead, it has 1 and
        // fails.
        ++ways[r.from];
        forward[r.from].push_back(r.to);
        backward[r.to].push_back(r.from);
        if (r.twoWay) {
            ++ways[r.to];
            forward[r.to].push_back(r.from);
            backward[r.from].push_back(r.to);
        }
    }
    for (size_t i = 0; i < l.junctions.size(); ++i) {
        const auto& j = l.junctions[i];
        // A junction without roads isn't in the map yet; operator[] adds it with 0, which the next
        // test refuses.
        int n = ways[j.id];
        if (n < 2)
            rd.fail(element("junctions", i, j.id),
                    fmt::format("{} way{} out: a dead end a car cannot leave (a junction takes 2 to 4)", n,
                                n == 1 ? "" : "s"));
        if (n > 4)
            rd.fail(element("junctions", i, j.id), fmt::format("{} ways out; a junction takes 2 to 4", n));
    }
    // Without junctions there is no starting point, and front() on an empty vector is not allowed.
    if (l.junctions.empty()) return;
    // Collects what can be reached from the first junction over the given edges. The map is not
    // const because operator[] adds an empty list for a junction without edges.
    auto reach = [&](std::map<std::string, std::vector<std::string>>& edges) {
        std::set<std::string> seen{l.junctions.front().id};
        std::vector<std::string> todo{l.junctions.front().id};
        while (!todo.empty()) {
            // Copied, since pop_back destroys the element.
            std::string j = todo.back();
            todo.pop_back();
            // A junction is queued only when it is new to `seen`, so loops in the road network
            // don't keep the search going.
            for (const auto& n : edges[j])
                if (seen.insert(n).second) todo.push_back(n);
        }
        return seen;
    };
    // Walking the reversed edges finds the junctions from which the first one can be reached.
    // Being in both sets for each junction means any of them can be reached from any other, by way
    // of the first.
    auto there = reach(forward), back = reach(backward);
    for (size_t i = 0; i < l.junctions.size(); ++i) {
        const auto& j = l.junctions[i];
        if (!there.count(j.id))
            rd.fail(element("junctions", i, j.id),
                    fmt::format("no car from \"{}\" can reach it", l.junctions.front().id));
        if (!back.count(j.id))
            rd.fail(element("junctions", i, j.id), "a car that reaches it cannot get back: a dead end");
    }
}

}  // namespace

// The order of the sections matters: roads need the junctions, checkpoints need the roads, and the
// checks at the end need all of them.
Layout parseLayout(const std::string& text, const std::string& file) {
    Reader rd{file};
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw LayoutError(fmt::format("{}: not JSON: {}", file, e.what()));
    }
    // Tested before the contents, so a file of another format is refused for that reason and not
    // for some missing key.
    if (root.value("format", "") != "marrowvale-city/1") rd.fail("format", "expected \"marrowvale-city/1\"");
    Layout l;
    l.file = file;
    l.seed = root.value("seed", 1u);
    l.groundHeight = rd.number(rd.need(root, "groundHeight", "layout"), "groundHeight");
    l.bounds = rd.rect(rd.need(root, "bounds", "layout"), "bounds");

    std::set<std::string> names;  // every named element shares one namespace: objects are named after them
    // Called once per named element, whatever its kind, so a road and a block can't share a name
    // either. Water areas and the money and gem points have no name and don't take part.
    auto unique = [&](const std::string& name, const std::string& where) {
        if (!names.insert(name).second) rd.fail(where, fmt::format("the name \"{}\" is used twice", name));
    };

    const Json& districts = rd.list(root, "districts");
    for (size_t i = 0; i < districts.size(); ++i) {
        std::string where = element("districts", i);
        District d;
        d.name = rd.text(rd.need(districts[i], "name", where), where + "/name");
        where = element("districts", i, d.name);
        unique(d.name, where);
        Vec2 x = rd.point(rd.need(districts[i], "x", where), where + "/x");
        d.minX = x.x, d.maxX = x.y;
        if (d.minX >= d.maxX) rd.fail(where, "x must run from west to east");
        // An exact comparison is enough, as the same number in the file gives the same float. It
        // forces the list to run from west to east without gaps or overlaps, which districtAt
        // counts on.
        if (!l.districts.empty() && d.minX != l.districts.back().maxX)
            rd.fail(where, "must start where the district before it ends");
        l.districts.push_back(d);
    }
    if (l.districts.empty()) rd.fail("districts", "the city needs at least one district");

    const Json& junctions = rd.list(root, "junctions");
    for (size_t i = 0; i < junctions.size(); ++i) {
        std::string where = element("junctions", i);
        Junction j;
        j.id = rd.text(rd.need(junctions[i], "id", where), where + "/id");
        where = element("junctions", i, j.id);
        unique(j.id, where);
        j.at = rd.point(rd.need(junctions[i], "at", where), where + "/at");
        if (!l.bounds.contains(j.at)) rd.fail(where, "lies outside the city's bounds");
        l.junctions.push_back(j);
    }

    const Json& roads = rd.list(root, "roads");
    for (size_t i = 0; i < roads.size(); ++i) {
        std::string where = element("roads", i);
        Road r;
        r.id = rd.text(rd.need(roads[i], "id", where), where + "/id");
        where = element("roads", i, r.id);
        unique(r.id, where);
        r.from = rd.text(rd.need(roads[i], "from", where), where + "/from");
        r.to = rd.text(rd.need(roads[i], "to", where), where + "/to");
        // Both ends have to exist, because the length check below and the road tests at the end
        // use the result of junction() without looking for nullptr.
        for (const auto* end : {&r.from, &r.to})
            if (!l.junction(*end)) rd.fail(where, fmt::format("no junction \"{}\"", *end));
        if (r.from == r.to) rd.fail(where, "starts and ends at the same junction");
        r.lanes = roads[i].value("lanes", 2);
        if (r.lanes < 1 || r.lanes > 6) rd.fail(where + "/lanes", "1 to 6 lanes");
        r.twoWay = roads[i].value("twoWay", true);
        // twoWay defaults to true, so a road with one lane has to say \"twoWay\": false.
        if (r.twoWay && r.lanes < 2) rd.fail(where + "/lanes", "a two-way road needs a lane each way");
        r.speed = roads[i].value("speed", std::string("street"));
        if (r.speed != "street" && r.speed != "avenue") rd.fail(where + "/speed", "\"street\" or \"avenue\"");
        // Measured in a straight line between the junction centres.
        if (glm::length(l.junction(r.to)->at - l.junction(r.from)->at) < 60)
            rd.fail(where, "shorter than 60 m: too short for its lane nodes between the junctions");
        l.roads.push_back(r);
    }

    const Json& blocks = rd.list(root, "blocks");
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::string where = element("blocks", i);
        Block b;
        b.id = rd.text(rd.need(blocks[i], "id", where), where + "/id");
        where = element("blocks", i, b.id);
        unique(b.id, where);
        b.rect = rd.rect(rd.need(blocks[i], "rect", where), where + "/rect");
        b.kind = blocks[i].value("kind", std::string("buildings"));
        if (b.kind != "buildings" && b.kind != "park" && b.kind != "plaza")
            rd.fail(where + "/kind", "\"buildings\", \"park\" or \"plaza\"");
        // Without this key the block keeps the heights its type starts with. The pair is read as a
        // point, x being the low and y the high value.
        if (blocks[i].contains("heights")) {
            Vec2 h = rd.point(blocks[i]["heights"], where + "/heights");
            b.minHeight = h.x, b.maxHeight = h.y;
            if (b.minHeight < 4 || b.maxHeight < b.minHeight)
                rd.fail(where + "/heights", "expected [low, high], low ≥ 4");
        }
        l.blocks.push_back(b);
    }

    const Json& landmarks = rd.list(root, "landmarks");
    for (size_t i = 0; i < landmarks.size(); ++i) {
        std::string where = element("landmarks", i);
        Landmark m;
        m.name = rd.text(rd.need(landmarks[i], "name", where), where + "/name");
        where = element("landmarks", i, m.name);
        unique(m.name, where);
        m.rect = rd.rect(rd.need(landmarks[i], "rect", where), where + "/rect");
        m.height = rd.number(rd.need(landmarks[i], "height", where), where + "/height");
        m.door = rd.point(rd.need(landmarks[i], "door", where), where + "/door");
        if (landmarks[i].contains("color")) m.color = rd.color(landmarks[i]["color"], where + "/color");
        Vec2 d = m.door;
        // Being within 1 cm of a wall's line is not enough, since the line goes on past the
        // corners: for a building from [0, 0] to [10, 10], the door [0, 50] lies on the line x = 0
        // and only contains() refuses it.
        bool onWall = (std::abs(d.x - m.rect.min.x) < 0.01f || std::abs(d.x - m.rect.max.x) < 0.01f ||
                       std::abs(d.y - m.rect.min.y) < 0.01f || std::abs(d.y - m.rect.max.y) < 0.01f) &&
                      m.rect.contains(d);
        if (!onWall) rd.fail(where + "/door", "must lie on one of the building's walls");
        l.landmarks.push_back(m);
    }

    const Json& terraces = rd.list(root, "terraces");
    for (size_t i = 0; i < terraces.size(); ++i) {
        std::string where = element("terraces", i);
        Terrace t;
        t.id = rd.text(rd.need(terraces[i], "id", where), where + "/id");
        where = element("terraces", i, t.id);
        unique(t.id, where);
        t.rect = rd.rect(rd.need(terraces[i], "rect", where), where + "/rect");
        t.height = rd.number(rd.need(terraces[i], "height", where), where + "/height");
        l.terraces.push_back(t);
    }
    const Json& ramps = rd.list(root, "ramps");
    for (size_t i = 0; i < ramps.size(); ++i) {
        std::string where = element("ramps", i);
        Ramp r;
        r.id = rd.text(rd.need(ramps[i], "id", where), where + "/id");
        where = element("ramps", i, r.id);
        unique(r.id, where);
        r.from = rd.point3(rd.need(ramps[i], "from", where), where + "/from");
        r.to = rd.point3(rd.need(ramps[i], "to", where), where + "/to");
        r.width = ramps[i].value("width", 8.0f);
        // The horizontal length alone. Runs under 1 m are refused first, so the division that
        // follows can't be by zero; a rise of 3 over a run of 10 still passes, 3.5 doesn't, and
        // the same goes for descents.
        float run = glm::length(Vec2(r.to.x - r.from.x, r.to.z - r.from.z));
        if (run < 1 || std::abs(r.to.y - r.from.y) / run > 0.3f) rd.fail(where, "steeper than 3 in 10");
        l.ramps.push_back(r);
    }
    const Json& water = rd.list(root, "water");
    for (size_t i = 0; i < water.size(); ++i) {
        std::string where = element("water", i);
        Water w;
        w.rect = rd.rect(rd.need(water[i], "rect", where), where + "/rect");
        w.surface = rd.number(rd.need(water[i], "surface", where), where + "/surface");
        w.floor = rd.number(rd.need(water[i], "floor", where), where + "/floor");
        if (w.floor >= w.surface) rd.fail(where + "/floor", "must lie below the surface");
        l.water.push_back(w);
    }

    const Json& anchors = rd.list(root, "anchors");
    for (size_t i = 0; i < anchors.size(); ++i) {
        std::string where = element("anchors", i);
        Anchor a;
        a.name = rd.text(rd.need(anchors[i], "name", where), where + "/name");
        where = element("anchors", i, a.name);
        unique(a.name, where);
        a.group = rd.text(rd.need(anchors[i], "group", where), where + "/group");
        a.at = rd.point3(rd.need(anchors[i], "at", where), where + "/at");
        a.yaw = anchors[i].value("yaw", 0.0f);
        l.anchors.push_back(a);
    }

    const Json& missions = rd.list(root, "missions");
    for (size_t i = 0; i < missions.size(); ++i) {
        std::string where = element("missions", i);
        Mission m;
        m.name = rd.text(rd.need(missions[i], "name", where), where + "/name");
        where = element("missions", i, m.name);
        unique(m.name, where);
        m.marker = rd.point(rd.need(missions[i], "marker", where), where + "/marker");
        const Json& cps = rd.need(missions[i], "checkpoints", where);
        if (!cps.is_array() || cps.empty()) rd.fail(where + "/checkpoints", "expected a list of road points");
        for (size_t k = 0; k < cps.size(); ++k) {
            std::string cw = fmt::format("{}/checkpoints[{}]", where, k);
            Checkpoint c;
            c.road = rd.text(rd.need(cps[k], "road", cw), cw + "/road");
            if (!l.road(c.road)) rd.fail(cw, fmt::format("no road \"{}\"", c.road));
            // A fraction of the way along the road from its `from` end, not a distance, so it
            // stays valid when a junction is moved.
            c.at = rd.number(rd.need(cps[k], "at", cw), cw + "/at");
            if (c.at < 0 || c.at > 1) rd.fail(cw + "/at", "0 (the road's start) to 1 (its end)");
            m.checkpoints.push_back(c);
        }
        l.missions.push_back(m);
    }
    // Both lists hold bare points and share this loop; the key picks the target and labels the
    // complaint, as in gems[2].
    for (const char* key : {"money", "gems"}) {
        const Json& pts = rd.list(root, key);
        for (size_t i = 0; i < pts.size(); ++i)
            (std::string(key) == "money" ? l.money : l.gems).push_back(rd.point(pts[i], element(key, i)));
    }

    // Lots and named buildings stand clear of every road surface.
    auto clearOfRoads = [&](const Rect& r, const std::string& where) {
        // Each road is tried against the rectangle, and the first overlap is reported with the
        // road's id.
        for (const auto& road : l.roads) {
            Vec2 a = l.junction(road.from)->at, b = l.junction(road.to)->at;
            if (roadOverlaps(a, b, roadWidth(road) / 2, r))
                rd.fail(where, fmt::format("overlaps road \"{}\"", road.id));
        }
    };
    // Blocks are tested as they stand, without a margin, so a lot may border directly on the
    // road's edge.
    for (size_t i = 0; i < l.blocks.size(); ++i)
        clearOfRoads(l.blocks[i].rect, element("blocks", i, l.blocks[i].id));
    for (size_t i = 0; i < l.landmarks.size(); ++i) {
        // With the pavement apron around it.
        Rect apron{l.landmarks[i].rect.min - Vec2(kApron), l.landmarks[i].rect.max + Vec2(kApron)};
        clearOfRoads(apron, element("landmarks", i, l.landmarks[i].name));
    }
    // Comes last because it needs the complete network, and its complaints make sense only once
    // each road's ends are known to exist.
    checkGraph(rd, l);
    return l;
}

}  // namespace citygen
