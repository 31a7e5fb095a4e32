#include "tools/citygen/road_graph.h"

#include <fmt/format.h>

#include <algorithm>

namespace citygen {

namespace {

// Node spacing: more than the traffic's reach distance (10 m) so a car never counts two nodes at once.
float spacing(const Road& r) { return r.speed == "avenue" ? 26.0f : 20.0f; }

float bearing(Vec2 d) { return std::atan2(d.x, d.y); }

}  // namespace

RoadGraph buildRoadGraph(const Layout& l) {
    RoadGraph g;
    // A junction's crossing reaches past the widest road that meets it.
    std::map<std::string, float> clearance;
    for (const auto& r : l.roads)
        for (const auto* j : {&r.from, &r.to}) clearance[*j] = std::max(clearance[*j], roadWidth(r) / 2 + 5);

    std::map<std::string, size_t> junctionIndex;
    for (const auto& j : l.junctions) {
        junctionIndex[j.id] = g.junctions.size();
        g.junctions.push_back({"J_" + j.id, j.id, j.at, {}, {}});
    }
    for (const auto& r : l.roads) {
        Vec2 a = l.junction(r.from)->at, b = l.junction(r.to)->at, d = glm::normalize(b - a);
        Vec2 s0 = a + d * clearance[r.from], s1 = b - d * clearance[r.to];
        g.spans[r.id] = {s0, s1};
        float len = glm::length(s1 - s0) - 4;
        int n = std::max(3, static_cast<int>(std::round(len / spacing(r))) + 1);
        GraphPath p;
        p.name = "Path_" + r.id;
        p.twoWay = r.twoWay;
        // Two-way traffic keeps right of the centre line up to this offset; one-way traffic spreads either
        // side.
        p.widthDistance = roadWidth(r) / 2 - 1.5f;
        for (int i = 0; i < n; ++i) {
            GraphNode node;
            node.id = fmt::format("{}_{}", r.id, i);
            node.at = s0 + d * (2 + len * static_cast<float>(i) / static_cast<float>(n - 1));
            node.previous =
                i == 0 ? g.junctions[junctionIndex[r.from]].id : fmt::format("{}_{}", r.id, i - 1);
            node.next = i == n - 1 ? g.junctions[junctionIndex[r.to]].id : fmt::format("{}_{}", r.id, i + 1);
            p.nodes.push_back(node);
        }
        float half = roadWidth(r) / 2;
        g.junctions[junctionIndex[r.from]].ways.push_back(
            {p.nodes.front().id, p.nodes.front().at, r.twoWay, half});
        if (r.twoWay)
            g.junctions[junctionIndex[r.to]].ways.push_back(
                {p.nodes.back().id, p.nodes.back().at, true, half});
        g.paths.push_back(std::move(p));
    }
    for (auto& j : g.junctions) {
        std::sort(j.ways.begin(), j.ways.end(), [&](const GraphWay& x, const GraphWay& y) {
            return bearing(x.at - j.at) < bearing(y.at - j.at);
        });
        if (j.ways.size() < 3) continue;  // a bend or a plain join needs no lights
        // Opposite ways share a green; the rest get one each.
        std::vector<bool> taken(j.ways.size());
        for (size_t k = 0; k < j.ways.size(); ++k) {
            if (taken[k]) continue;
            taken[k] = true;
            int mask = 1 << k;
            for (size_t o = k + 1; o < j.ways.size(); ++o) {
                if (taken[o]) continue;
                float diff = std::abs(bearing(j.ways[k].at - j.at) - bearing(j.ways[o].at - j.at));
                if (std::abs(diff - platform::kPi) < 0.5f) {
                    taken[o] = true;
                    mask |= 1 << o;
                    break;
                }
            }
            j.groups.push_back(mask);
        }
    }
    return g;
}

}  // namespace citygen
