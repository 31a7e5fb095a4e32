// The shipped city's road graph: every link resolves to a node with ground under it, every junction's ways
// are path ends, and every lit junction's light groups cycle red, green, amber, with the lamps showing it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/police/junctions.h"
#include "game/police/road_graph.h"
#include "platform/physics/physics_world.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// Loads the whole city template and checks its road data as it stands after two frames, first as a
// static graph and then with the lights running. `all` gathers the paths, junctions and lights
// from the entire scene, and the tests walk those lists rather than named objects. The link test
// follows each path's nodes to their neighbours and each junction's ways back to path ends. The
// light test moves the camera, records the colours of the junctions in reach and judges each
// junction once.
class CityRoadGraph : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Town", R"({"name": "City", "template": "city/Core"},
            {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 22, 380],
             "components": [{"type": "Camera"}]})");
        load("Town");
        frames(2);
    }
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        for (auto* root : engine().allRoots())
            for (T* c : root->getComponentsInChildren<T>(true)) out.push_back(c);
        return out;
    }
};

TEST_F(CityRoadGraph, EveryLinkResolvesAndEveryNodeHasGroundUnderIt) {
    auto paths = all<game::VehiclePath>();
    auto junctions = all<game::WaysControl>();
    // The minimum counts keep the loops below from passing on an empty list if the city did not
    // load.
    ASSERT_GT(paths.size(), 100u);
    ASSERT_GT(junctions.size(), 50u);
    for (auto* path : paths) {
        const auto& nodes = path->transform().children();
        ASSERT_GE(nodes.size(), 3u) << path->object().name << ": a way's end must read as the path's end";
        EXPECT_EQ(path->firstNode.get(), nodes.front());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const std::string where = path->object().name + "/" + nodes[i]->object().name;
            // A node's name has to equal its index among the children, so the first is "0" and the
            // order in the hierarchy is the driving order.
            EXPECT_EQ(nodes[i]->object().name, std::to_string(i)) << where;
            auto* n = nodes[i]->object().getComponent<game::Node>();
            ASSERT_TRUE(n) << where;
            // This has to stop the test on failure, since the next lines dereference both links.
            ASSERT_TRUE(n->previousNode && n->nextNode) << where;
            // Path ends link to junctions, so a junction must carry a Node as well as its
            // WaysControl.
            EXPECT_TRUE(n->previousNode->object().getComponent<game::Node>()) << where;
            EXPECT_TRUE(n->nextNode->object().getComponent<game::Node>()) << where;
            EXPECT_TRUE(n->mode == "TwoWay" || n->mode == "OnWay")
                << where << " got no road kind: " << n->mode;
            EXPECT_EQ(n->mode, path->nodeComponent->mode) << where;
            // Interior links run along the path; the ends lead into junctions.
            if (i > 0) {
                EXPECT_EQ(n->previousNode.get(), nodes[i - 1]) << where;
            }
            if (i + 1 < nodes.size()) {
                EXPECT_EQ(n->nextNode.get(), nodes[i + 1]) << where;
            }
            // In a path of three nodes, node 0 must come from a junction and lead to node 1, and
            // node 2 must come from node 1 and lead to a junction.
            if (i == 0) {
                EXPECT_TRUE(n->previousNode->object().getComponent<game::WaysControl>()) << where;
            }
            if (i + 1 == nodes.size()) {
                EXPECT_TRUE(n->nextNode->object().getComponent<game::WaysControl>()) << where;
            }
            // Only the last node of a path reads "NextPoint"; in a path of three the states are
            // PreviousPoint, PreviousPoint, NextPoint.
            EXPECT_EQ(n->nodeState, i + 1 == nodes.size() ? "NextPoint" : "PreviousPoint") << where;
            EXPECT_EQ(nodes[i]->object().layer(), 18) << where << " must sit on the node layer";
            LayerMask ground;
            // The mask holds layer 15 alone, so an object on another layer below the node does not
            // count as ground; the ray reaches 5 down.
            ground.value = 1u << 15;
            EXPECT_TRUE(raycast(nodes[i]->position(), {0, -1, 0}, 5, ground))
                << where << " at " << nodes[i]->position().x << ", " << nodes[i]->position().z
                << " has no ground under it";
        }
    }
    for (auto* j : junctions) {
        const std::string where = j->object().name;
        int set = 0;
        // The four slots are visited by address so that unset ones can be skipped, and the number
        // of set ones must match `ways`.
        for (auto* w : {&j->way1, &j->way2, &j->way3, &j->way4}) {
            if (!*w) continue;
            ++set;
            auto* n = (*w)->object().getComponent<game::Node>();
            ASSERT_TRUE(n) << where;
            // A way is a path's first node ("0", driven away along nextNode) or its last.
            auto& siblings = (*w)->parent()->children();
            EXPECT_TRUE(*w == siblings.front() || *w == siblings.back()) << where;
        }
        EXPECT_EQ(set, j->ways) << where;
        EXPECT_GE(j->ways, 2) << where;
        EXPECT_LE(j->ways, 4) << where;
        // The first `ways` entries must be filled without a gap, because the array is separate
        // from the four slots counted above.
        for (int k = 0; k < j->ways; ++k) EXPECT_TRUE(j->waysConnected[static_cast<size_t>(k)]) << where;
    }
    EXPECT_FALSE(logged("is missing on")) << "a node without a neighbour";
}

TEST_F(CityRoadGraph, EveryJunctionsLightGroupsCycleRedGreenAmber) {
    using game::TrafficMode;
    auto junctions = all<game::WaysControl>();
    auto lights = all<game::TrafficLight>();
    int lit = 0;
    std::set<game::WaysControl*> checked;
    auto& cam = object("Main Camera").transform();
    // Only the lights are watched: coarse physics steps keep the city's half-second frames cheap.
    engine().time().fixedDeltaTime = 0.25f;
    for (auto* j : junctions) {  // shorter greens keep the watch short; the amber stays 3 s
        j->TrafficTime = 3;
        // A timer already running on a longer green is cut as well, or the first phase could
        // outlast the watch.
        j->TrafficTimer = std::min(j->TrafficTimer, 3.0f);
    }
    // The lights run near the player only: sweep the camera along the city and watch the junctions in reach.
    for (float x = -760; x <= 900; x += 200) {
        cam.setPosition({x, 22, 370});
        // The histories start afresh at each camera stop, so colours seen at two stops are never
        // joined into one sequence.
        std::map<game::Node*, std::vector<TrafficMode>> seen;
        // Three groups with 3 s of green and 3 s of amber each need 18 s, which fits into these
        // 20.
        for (int f = 0; f < 40; ++f) {  // 20 s: each of up to three groups gets its green and amber
            frames(1, 0.5f);
            for (auto* j : junctions)
                if (j->TCActive && glm::length(j->transform().position() - cam.position()) < 280)
                    for (auto& n : j->waysConnected)
                        if (n) {
                            auto& s = seen[n.get()];
                            // Only changes are stored: red, red, green, amber, amber becomes red,
                            // green, amber.
                            if (s.empty() || s.back() != n->trafficMode) s.push_back(n->trafficMode);
                        }
            for (auto* l : lights) {
                if (!l->nodeComponent) continue;
                // Between 190 and 210 neither flag is set, so a lamp close to the switching
                // distance may be on or off.
                bool near = glm::length(l->transform().position() - cam.position()) < 190;
                bool far = glm::length(l->transform().position() - cam.position()) > 210;
                int on =
                    l->redLight->activeSelf() + l->yellowLight->activeSelf() + l->greenLight->activeSelf();
                if (far) {
                    EXPECT_EQ(on, 0) << l->object().name << ": far lights are dark";
                }
                if (!near) continue;
                // With exactly one lamp on, red only at Stop and green only at Go, the yellow lamp
                // is left for Wait without a check of its own.
                ASSERT_EQ(on, 1) << l->object().name;
                TrafficMode m = l->nodeComponent->trafficMode;
                EXPECT_EQ(l->redLight->activeSelf(), m == TrafficMode::Stop);
                EXPECT_EQ(l->greenLight->activeSelf(), m == TrafficMode::Go);
            }
        }
        for (auto* j : junctions) {
            if (!j->TCActive || glm::length(j->transform().position() - cam.position()) >= 280) continue;
            // The stops are 200 apart and the reach is 280, so a junction can be in range at more
            // than one of them; it is judged at the first.
            if (!checked.insert(j).second) continue;
            ++lit;
            for (auto& n : j->waysConnected) {
                if (!n) continue;
                const auto& s = seen[n.get()];
                const std::string where = j->object().name + " way " + n->object().name;
                // Three entries mean at least two changes, so a light that switched once and then
                // stuck fails.
                ASSERT_GE(s.size(), 3u) << where << " never changed colour";
                EXPECT_TRUE(n->trafficNode) << where;
                // A history may begin at any colour, so each neighbouring pair is checked instead
                // of a fixed sequence; red straight to amber, for instance, fails.
                for (size_t i = 1; i < s.size(); ++i) {
                    auto a = s[i - 1], b = s[i];
                    bool next = (a == TrafficMode::Stop && b == TrafficMode::Go) ||
                                (a == TrafficMode::Go && b == TrafficMode::Wait) ||
                                (a == TrafficMode::Wait && b == TrafficMode::Stop);
                    EXPECT_TRUE(next)
                        << where << ": " << static_cast<int>(a) << " then " << static_cast<int>(b);
                }
            }
        }
    }
    int active = 0;
    for (auto* j : junctions) active += j->TCActive;
    // A lit junction that no camera stop came within 280 of would be missing from `lit` and show
    // up here.
    EXPECT_EQ(lit, active) << "every lit junction was watched";
    EXPECT_GT(lit, 30);
}

}  // namespace
