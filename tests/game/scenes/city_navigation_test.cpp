// The city's walkable surface ships with the content: loading the city builds no tile, and walkers find the
// pavements and parks but never the inside of a building.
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

}  // namespace
