// The walkable surfaces of the city and the interiors ship with the content: loading one builds no tile; in
// the city walkers find the pavements and parks but never the inside of a building, and keep off the roads
// but for the crossings.
#include <gtest/gtest.h>

#include "platform/nav/nav_system.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

class CityNavigation : public game_testing::GameTest {};

TEST_F(CityNavigation, TheShippedSurfaceLoadsWithoutBuildingATile) {
    NavSystem::clearMemoryCache();
    load("City");
    frames(2);
    auto& nav = engine().requireSystem<NavSystem>();
    ASSERT_TRUE(nav.hasSurface());
    const NavBuildStats& st = nav.lastBuild();
    EXPECT_EQ(st.built, 0) << "content/navcache is stale: run tools/bake_navigation.sh after citygen";
    EXPECT_EQ(st.fromFile, st.tiles);
    struct Spot {
        const char* what;
        Vec3 at;
        bool walkable;
    };
    const Spot spots[] = {
        {"the pavement at the garage exit", {-737.65f, 20.2f, 229.37f}, true},
        {"the central park", {-75, 20.2f, 400}, true},
        {"the meadow below the cliff", {900, 1.3f, 300}, true},
        {"inside the police station", {694, 25, 590}, false},
    };
    for (const Spot& s : spots) {
        NavHit hit = nav.nearestPoint(s.at, 1.5f);
        EXPECT_EQ(hit.found, s.walkable) << s.what;
    }
}

// Metres of a path that run over the area, sampled every half metre.
float metresOn(NavSystem& nav, const std::vector<Vec3>& path, int area) {
    float on = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const float len = distance(path[i - 1], path[i]);
        for (float t = 0.25f; t < len; t += 0.5f) {
            NavHit hit = nav.nearestPoint(glm::mix(path[i - 1], path[i], t / len), 0.5f);
            if (hit.found && hit.area == area) on += std::min(0.5f, len - t + 0.25f);
        }
    }
    return on;
}

float length(const std::vector<Vec3>& path) {
    float l = 0;
    for (size_t i = 1; i < path.size(); ++i) l += distance(path[i - 1], path[i]);
    return l;
}

TEST_F(CityNavigation, TheInteriorsSurfacesShipToo) {
    for (const char* scene : {"ToGarage", "ToHome", "ToPolice", "ToExam"}) {
        NavSystem::clearMemoryCache();
        load(scene);
        frames(2);
        auto& nav = engine().requireSystem<NavSystem>();
        ASSERT_TRUE(nav.hasSurface()) << scene;
        const NavBuildStats& st = nav.lastBuild();
        EXPECT_EQ(st.built, 0) << scene << ": content/navcache is stale: run tools/bake_navigation.sh";
    }
}

TEST_F(CityNavigation, WalkersKeepToPavementsAndCrossAtCrossings) {
    load("City");
    frames(2);
    auto& nav = engine().requireSystem<NavSystem>();
    const int road = nav.settings().areaIndex("Road"), crossing = nav.settings().areaIndex("Crossing");
    ASSERT_GT(road, 0);
    ASSERT_GT(crossing, 0);
    EXPECT_EQ(nav.nearestPoint({-780, 20, 245}, 1).area, road);
    EXPECT_EQ(nav.nearestPoint({-807, 20, 245}, 1).area, crossing);
    EXPECT_EQ(nav.nearestPoint({-780, 20.12f, 239}, 1).area, 0);

    // Across Forge Street 12 m from the crossing at its west end: the 7 m of road straight over cost more
    // than the walk round by the crossing.
    std::vector<Vec3> over = nav.findPath({-795, 20.12f, 239}, {-795, 20.12f, 251});
    ASSERT_GE(over.size(), 3u);
    EXPECT_LT(metresOn(nav, over, road), 1);
    EXPECT_GT(metresOn(nav, over, crossing), 6);
    EXPECT_GT(length(over), 25);  // not the 12 m straight over

    // Across town, from the garage to the home: pavements nearly all the way.
    std::vector<Vec3> town = nav.findPath({-737.65f, 20.2f, 229.37f}, {510, 20.2f, 298.43f});
    ASSERT_GE(town.size(), 2u);
    EXPECT_NEAR(distance(town.back(), Vec3(510, 20.2f, 298.43f)), 0, 1);
    const float all = length(town), onRoad = metresOn(nav, town, road);
    EXPECT_LT(onRoad, 0.02f * all);
}

}  // namespace
