#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/register_nav.h"
#include "platform/physics/collider.h"
#include "platform/physics/register_physics.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

Mat4 at(const Vec3& p) { return glm::translate(Mat4{1}, p); }
// Across the ground: the surface lies within a voxel's height of the floor.
float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2{a.x - b.x, a.z - b.z}); }

// A 40 x 40 m floor with its top at y = 0, and a 16 m wall across the middle (x = 0, z from -8 to 8).
struct Yard {
    float wallHeight = 3;
    std::vector<NavGeometry::Box> extra;
    void operator()(Engine&, const NavBuildSettings&, NavGeometry& g) const {
        g.addBox(at({0, -0.1f, 0}), Vec3{0}, {40, 0.2f, 40});
        g.addBox(at({0, wallHeight / 2, 0}), Vec3{0}, {1, wallHeight, 16});
        for (auto& b : extra) g.boxes.push_back(b);
    }
};

class NavTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerNavTypes();
    }
    NavSystem& nav() { return engine().requireSystem<NavSystem>(); }
    NavSystem& yard(Yard y = {}) {
        NavSystem& n = nav();
        n.setGeometrySource(y);
        return n;
    }
    NavAgent& agent(const Vec3& pos) {
        SceneObject& o = engine().createObject("Walker");
        o.transform().setPosition(pos);
        return o.addComponent<NavAgent>();
    }
    // A fresh engine over the same data directory, as a second run or a second load of the scene.
    void restartEngine() {
        engine_.reset();
        engine_ = std::make_unique<Engine>();
    }
};

TEST_F(NavTest, NearestPointFindsTheFloorAndNeverTheInsideOfSolids) {
    Yard y;
    y.extra.push_back(
        {at({12, 5, 12}), Vec3{0}, {6, 10, 6}, NavGeometry::Kind::Walkable});  // a block with a roof
    y.extra.push_back({at({-12, 5, 12}), Vec3{0}, {6, 10, 6}, NavGeometry::Kind::Obstacle});  // cut out whole
    // A ramp 10 m long, tilted up by 15 degrees: a closed box too, but its top is the way up.
    y.extra.push_back({at({-12, 1.3f, -10}) * glm::mat4_cast(euler(-15, 0, 0)),
                       Vec3{0},
                       {3, 0.3f, 10},
                       NavGeometry::Kind::Walkable});
    NavSystem& n = yard(y);

    NavHit floor = n.nearestPoint({3, 1, 3}, 2);
    ASSERT_TRUE(floor.found);
    EXPECT_NEAR(floor.point.y, 0, 0.25f);
    EXPECT_NEAR(floor.point.x, 3, 0.05f);

    struct Case {
        Vec3 pos;
        float within;
        bool found;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.5f, false},      // inside the wall
        {{0, 0, 0}, 2.0f, true},       // beside it
        {{12, 0, 12}, 1.0f, false},    // the floor inside a closed block is no island
        {{12, 10, 12}, 1.0f, true},    // but its roof is walkable
        {{-12, 10, 12}, 1.0f, false},  // an obstacle has no roof
        {{-12, 0, 12}, 1.0f, false},    {{100, 0, 100}, 5.0f, false},  // off the yard
        {{-12, 1.7f, -10}, 0.5f, true},                                // halfway up the ramp
    };
    for (const Case& c : cases) {
        NavHit h = n.nearestPoint(c.pos, c.within);
        EXPECT_EQ(h.found, c.found) << c.pos.x << "," << c.pos.y << "," << c.pos.z << " within " << c.within;
        if (h.found) {
            EXPECT_LE(distance(h.point, c.pos), c.within);
            // Kept clear of the wall by the agent radius.
            if (h.point.y < 1) {
                EXPECT_FALSE(std::abs(h.point.x) < 0.5f + 0.3f && std::abs(h.point.z) < 8);
            }
        } else {
            EXPECT_EQ(h.point, c.pos);
        }
    }

    NavTriangulation tri = n.triangulation();
    ASSERT_GT(tri.indices.size(), 6u);
    EXPECT_EQ(tri.indices.size() % 3, 0u);
    Vec3 lo{INFINITY}, hi{-INFINITY};
    for (auto& v : tri.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    EXPECT_NEAR(lo.x, -19.3f, 0.35f);  // the floor's edge less the agent radius, in whole cells
    EXPECT_NEAR(hi.x, 19.3f, 0.35f);
    EXPECT_NEAR(hi.y, 10, 0.3f);  // the block's roof
    for (int i : tri.indices) ASSERT_LT(static_cast<size_t>(i), tri.vertices.size());
}

// Geometry beyond the bounded world (too far, too big, or not a number) is refused before any tile is
// built; carved volumes beyond it only carve nothing.
TEST_F(NavTest, GeometryOutsideTheBoundedWorldIsRefused) {
    struct Case {
        const char* what;
        NavGeometry::Box box;
        const char* says;  // nullptr: accepted
    };
    const Case cases[] = {
        {"a 10 km box", {at({0, -1, 0}), Vec3{0}, {10000, 2, 10000}}, "outside the 4096 m"},
        {"a box at -inf", {at({-INFINITY, 0, 0}), Vec3{0}, {2, 2, 2}}, "outside the 4096 m"},
        {"a box at NaN", {at({0, NAN, 0}), Vec3{0}, {2, 2, 2}}, "outside the 4096 m"},
        {"3 km across", {at({0, -1, 0}), Vec3{0}, {3000, 2, 3000}}, "more than 4096 tiles"},
        {"near the edge", {at({4000, -1, -4000}), Vec3{0}, {40, 2, 40}}, nullptr},
    };
    NavBuildSettings settings;
    for (const Case& c : cases) {
        NavGeometry g;
        g.boxes.push_back(c.box);
        g.cuts.push_back({at({INFINITY, 0, 0}), Vec3{0}, {2, 2, 2}});
        g.cuts.push_back({at({1e9f, 0, 0}), Vec3{0}, {2, 2, 2}, true});
        try {
            NavPrepared p = prepareNavGeometry(g, settings);
            EXPECT_EQ(c.says, nullptr) << c.what << ": accepted";
            EXPECT_FALSE(p.tiles.empty()) << c.what;
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.says, nullptr) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // In a running game the surface is just missing, and the log says why.
    Yard huge;
    huge.extra.push_back(cases[0].box);
    EXPECT_FALSE(yard(huge).nearestPoint({0, 0, 0}, 2).found);
    EXPECT_TRUE(logger().contains("outside the 4096 m"));
}

TEST_F(NavTest, AgentWalksAroundTheWallToItsGoalAndStops) {
    NavSystem& n = yard();
    NavAgent& a = agent({-8, 0, 0});
    a.speed = 4;
    ASSERT_TRUE(a.setDestination({8, 0, 0}));
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.hasPath());

    frames(2);
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    // The way round the wall's end, not the 16 m through it.
    EXPECT_GT(a.remainingDistance(), 20);
    EXPECT_GT(glm::length(a.desiredVelocity()), 3.5f);
    std::vector<Vec3> path = n.findPath({-8, 0, 0}, {8, 0, 0});
    ASSERT_GE(path.size(), 3u);

    Transform& t = a.transform();
    bool crossedWall = false;
    int framesTaken = 0;
    for (; framesTaken < 20 * 60 && flat(t.position(), Vec3{8, 0, 0}) > 0.1f; ++framesTaken) {
        frames(1);
        Vec3 p = t.position();
        if (std::abs(p.x) < 0.5f && std::abs(p.z) < 8) crossedWall = true;
    }
    EXPECT_FALSE(crossedWall);
    EXPECT_LT(flat(t.position(), Vec3{8, 0, 0}), 0.1f);
    EXPECT_GT(framesTaken, 5 * 60);  // 23 m or more at 4 m/s
    // Turned toward its way: last it walked toward -z or +x, never back.
    frames(60);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
    EXPECT_LT(glm::length(a.desiredVelocity()), 0.1f);
    EXPECT_LE(a.remainingDistance(), 0.1f);
    EXPECT_FALSE(a.pathPending());

    // A destination far from any surface is refused; stopping short keeps the stopping distance.
    EXPECT_FALSE(a.setDestination({200, 0, 200}));
    a.stoppingDistance = 2;
    ASSERT_TRUE(a.setDestination({8, 0, 10}));
    seconds(5);
    float left = flat(t.position(), Vec3{8, 0, 10});
    EXPECT_GT(left, 1.5f);
    EXPECT_LT(left, 2.3f);
}

// A street: 8 m of road (area 1) between two 12 m pavements 12 cm up, with a crossing (area 2) 20 m east of
// the middle.
struct Street {
    void operator()(Engine&, const NavBuildSettings&, NavGeometry& g) const {
        g.addBox(at({0, -0.1f, 0}), Vec3{0}, {60, 0.2f, 32}, NavGeometry::Kind::Walkable, 1);
        for (float z : {-10.0f, 10.0f}) g.addBox(at({0, 0.06f, z}), Vec3{0}, {60, 0.12f, 12});
        g.areaVolumes.push_back({at({20, 0, 0}), Vec3{0}, {3, 1, 8}, 2});
    }
};

TEST_F(NavTest, AreasCostWhatTheSettingsSayAndWalkersPreferTheCheaper) {
    NavSystem& n = nav();
    NavBuildSettings s;
    s.areas = {{"Road", 10}, {"Crossing", 1}};
    n.setSettings(s);
    n.setGeometrySource(Street{});
    EXPECT_EQ(s.areaIndex("Crossing"), 2);
    EXPECT_EQ(s.areaIndex("Lawn"), -1);
    const struct {
        Vec3 at;
        int area;
    } spots[] = {{{0, 0, 0}, 1}, {{20, 0, 0}, 2}, {{0, 0.12f, -8}, 0}, {{-25, 0.12f, 12}, 0}};
    for (auto& spot : spots) {
        NavHit hit = n.nearestPoint(spot.at, 0.5f);
        ASSERT_TRUE(hit.found);
        EXPECT_EQ(hit.area, spot.area) << spot.at.x << ", " << spot.at.z;
    }

    // Metres of a path over the road outside the crossing (half a metre clear of the kerbs, as corners round
    // to the voxels), sampled every 10 cm.
    auto jaywalked = [](const std::vector<Vec3>& path) {
        float m = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            const float len = distance(path[i - 1], path[i]);
            for (float t = 0.05f; t < len; t += 0.1f) {
                Vec3 p = glm::mix(path[i - 1], path[i], t / len);
                if (std::abs(p.z) < 3.5f && std::abs(p.x - 20) > 1.6f) m += 0.1f;
            }
        }
        return m;
    };
    auto length = [](const std::vector<Vec3>& path) {
        float l = 0;
        for (size_t i = 1; i < path.size(); ++i) l += distance(path[i - 1], path[i]);
        return l;
    };
    const Vec3 from{0, 0.12f, -6}, to{0, 0.12f, 6};
    std::vector<Vec3> byCrossing = n.findPath(from, to);
    EXPECT_EQ(jaywalked(byCrossing), 0);
    EXPECT_GT(length(byCrossing), 40);
    // The same road at the pavement's cost (no tile changes): straight over it.
    s.areas[0].cost = 1;
    n.setSettings(s);
    std::vector<Vec3> straight = n.findPath(from, to);
    EXPECT_NEAR(jaywalked(straight), 7, 0.5f);
    EXPECT_LT(length(straight), 13);
}

// A walk of more polygons than the crowd's path corridor holds (256, inside Detour, which asserts when a path
// fills it): a 720 m lane whose edges are split every metre, so it is cut into a polygon or two a metre.
TEST_F(NavTest, AgentWalksAPathLongerThanTheCrowdCorridorWithoutAStop) {
    NavSystem& n = nav();
    NavBuildSettings fine;
    fine.edgeMaxLength = 1;
    n.setSettings(fine);
    n.setGeometrySource([](Engine&, const NavBuildSettings&, NavGeometry& g) {
        g.addBox(at({0, -0.1f, 0}), Vec3{0}, {720, 0.2f, 4});
    });
    NavAgent& a = agent({-355, 0, 0});
    a.speed = 10;
    ASSERT_TRUE(a.setDestination({355, 0, 0}));
    frames(2);
    ASSERT_GT(n.lastBuild().polygons, 600);
    EXPECT_GT(a.remainingDistance(), 700);  // the whole walk, not the part the crowd sees
    float slowest = INFINITY;
    int framesTaken = 2;
    for (; framesTaken < 100 * 60 && flat(a.transform().position(), {355, 0, 0}) > 0.1f; ++framesTaken) {
        frames(1);
        EXPECT_TRUE(a.hasPath());
        EXPECT_FALSE(a.pathPending());
        if (std::abs(a.transform().position().x) < 340)
            slowest = std::min(slowest, glm::length(a.velocity()));
    }
    EXPECT_LT(flat(a.transform().position(), {355, 0, 0}), 0.1f);
    EXPECT_GT(slowest, 9.5f);  // under way, from one part of the walk to the next without slowing
    EXPECT_LT(framesTaken, 75 * 60);
}

TEST_F(NavTest, CrowdKeepsAgentsClearOfAStandingObstacle) {
    yard();
    SceneObject& post = engine().createObject("Post");
    post.transform().setPosition({-10, 1, 12});
    auto& obstacle = post.addComponent<NavObstacle>();
    obstacle.shape = NavObstacleShape::Capsule;
    obstacle.radius = 0.8f;
    NavAgent& a = agent({-16, 0, 12});
    a.setDestination({-4, 0, 12});
    float closest = INFINITY;
    for (int i = 0; i < 8 * 60; ++i) {
        frames(1);
        Vec3 p = a.transform().position();
        closest = std::min(closest, glm::length(Vec2{p.x + 10, p.z - 12}));
    }
    EXPECT_LT(flat(a.transform().position(), Vec3{-4, 0, 12}), 0.3f);
    EXPECT_GT(closest, 0.8f + 0.5f - 0.3f);  // the two radii, with a little give
    EXPECT_EQ(nav().crowdSize(), 2);

    // Moved, it stands in the way at its new place.
    post.transform().setPosition({-10, 1, -12});
    a.transform().setPosition({-16, 0, -12});
    a.warp({-16, 0, -12});
    a.setDestination({-4, 0, -12});
    closest = INFINITY;
    for (int i = 0; i < 8 * 60; ++i) {
        frames(1);
        Vec3 p = a.transform().position();
        closest = std::min(closest, glm::length(Vec2{p.x + 10, p.z + 12}));
    }
    EXPECT_LT(flat(a.transform().position(), Vec3{-4, 0, -12}), 0.3f);
    EXPECT_GT(closest, 0.8f + 0.5f - 0.3f);
}

TEST_F(NavTest, SecondLoadOfTheSameGeometryIsServedFromTheCaches) {
    Yard big;
    big.extra.push_back({at({0, -0.1f, 60}), Vec3{0}, {120, 0.2f, 80}, NavGeometry::Kind::Walkable});
    NavSystem& first = yard(big);
    first.build();
    const NavBuildStats one = first.lastBuild();
    ASSERT_GT(one.tiles, 4);
    EXPECT_EQ(one.built, one.tiles);
    Vec3 probe = first.nearestPoint({30, 0, 70}, 1).point;

    restartEngine();
    registerNavTypes();
    yard(big).build();
    EXPECT_EQ(nav().lastBuild().fromMemory, one.tiles);
    EXPECT_EQ(nav().lastBuild().built, 0);
    EXPECT_EQ(nav().lastBuild().hash, one.hash);

    // A new run: only the file in the data directory is left.
    NavSystem::clearMemoryCache();
    restartEngine();
    yard(big).build();
    EXPECT_EQ(nav().lastBuild().fromFile, one.tiles);
    EXPECT_EQ(nav().nearestPoint({30, 0, 70}, 1).point, probe);
    EXPECT_EQ(NavTileCache::instance().size(), 0u) << "the file's tiles are not held a second time";
    // A box put down then: the tiles it leaves as they were come from the file again, not rebuilt.
    Yard boxed = big;
    boxed.extra.push_back({at({40, 1, 40}), Vec3{0}, {2, 2, 2}, NavGeometry::Kind::Obstacle});
    nav().setGeometrySource(boxed);
    nav().build();
    EXPECT_GT(nav().lastBuild().built, 0);
    EXPECT_LT(nav().lastBuild().built, 5);
    EXPECT_EQ(nav().lastBuild().fromFile, one.tiles - nav().lastBuild().built);

    // A damaged file is built over, never trusted.
    auto file = nav().cacheDirectory() / fmt::format("{:016x}.navcache", one.hash);
    ASSERT_TRUE(std::filesystem::exists(file));
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.put('\x5a').put('\x5a').put('\x5a');
    }
    NavSystem::clearMemoryCache();
    restartEngine();
    yard(big).build();
    EXPECT_EQ(nav().lastBuild().built, one.tiles);

    // Moving one box rebuilds only the tiles it touches.
    Yard moved = big;
    moved.extra.push_back({at({50, 1, 90}), Vec3{0}, {2, 2, 2}, NavGeometry::Kind::Obstacle});
    nav().setGeometrySource(moved);
    nav().build();
    EXPECT_GT(nav().lastBuild().built, 0);
    EXPECT_LT(nav().lastBuild().built, 5);
    EXPECT_NE(nav().lastBuild().hash, one.hash);
}

TEST_F(NavTest, CarvingObstacleCutsItsTilesAndFollowsWhenMoved) {
    NavSystem& n = yard();
    SceneObject& crate = engine().createObject("Crate");
    crate.transform().setPosition({10, 1, -12});
    auto& o = crate.addComponent<NavObstacle>();
    o.size = {2, 2, 2};
    o.carve = true;
    EXPECT_FALSE(n.nearestPoint({10, 0, -12}, 1).found);
    EXPECT_TRUE(n.nearestPoint({10, 0, -6}, 0.5f).found);

    // Someone walks on the far side meanwhile; the crate's tiles are swapped under the crowd, not rebuilt
    // whole.
    NavAgent& a = agent({-15, 0, 15});
    a.setDestination({-15, 0, -15});
    frames(30);
    const int allTiles = n.lastBuild().tiles;
    crate.transform().setPosition({10, 1, -6});
    frames(1);
    EXPECT_TRUE(n.lastBuild().patched);
    EXPECT_LT(n.lastBuild().built, allTiles);
    EXPECT_TRUE(n.nearestPoint({10, 0, -12}, 0.5f).found);
    EXPECT_FALSE(n.nearestPoint({10, 0, -6}, 1).found);
    EXPECT_TRUE(a.hasPath());
    EXPECT_FALSE(a.pathPending());

    crate.setActive(false);
    frames(1);
    EXPECT_TRUE(n.nearestPoint({10, 0, -6}, 0.5f).found);
    seconds(10);
    EXPECT_LT(flat(a.transform().position(), {-15, 0, -15}), 0.1f);
}

TEST_F(NavTest, StaticCollidersAreTheDefaultWalkableGeometryAndSceneLoadsRebuild) {
    registerPhysicsTypes();
    auto box = [&](const char* name, Vec3 pos, Vec3 size, Transform* parent = nullptr) -> BoxCollider& {
        SceneObject& o = engine().createObject(name, parent);
        o.transform().setPosition(pos);
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        return b;
    };
    box("Ground", {0, -0.1f, 0}, {20, 0.2f, 20});
    box("Zone", {30, -0.1f, 0}, {10, 0.2f, 10}).isTrigger = true;
    SceneObject& car = engine().createObject("Car");
    car.addComponent<Rigidbody>().isKinematic = true;
    box("Body", {0, -0.1f, 30}, {10, 0.2f, 10}, &car.transform());
    // Triangle meshes count too: a 10 x 10 m plane.
    SceneObject& deck = engine().createObject("Deck");
    deck.transform().setPosition({-30, 0, 0});
    deck.addComponent<MeshCollider>().shape = BuiltinShape::Plane;
    // A loose prop's layer is left out.
    box("Crate", {0, -0.1f, 60}, {10, 0.2f, 10}).object().setLayer(23);

    NavSystem& n = nav();
    NavBuildSettings s = n.settings();
    s.ignoredLayers = LayerMask{1u << 23};
    n.setSettings(s);
    frames(1);
    EXPECT_TRUE(n.nearestPoint({0, 0, 0}, 1).found);
    EXPECT_FALSE(n.nearestPoint({30, 0, 0}, 1).found);
    EXPECT_FALSE(n.nearestPoint({0, 0, 30}, 1).found);
    EXPECT_TRUE(n.nearestPoint({-30, 0, 2}, 1).found);
    EXPECT_FALSE(n.nearestPoint({0, 0, 60}, 1).found);

    // New geometry counts once a scene comes in (or the surface is marked dirty).
    box("Pier", {0, -0.1f, -20}, {6, 0.2f, 10});
    frames(1);
    EXPECT_FALSE(n.nearestPoint({0, 0, -20}, 1).found);
    const uint64_t before = n.lastBuild().hash;
    engine().addScene("Harbour", "scenes/Harbour.scene.json");
    frames(1);
    EXPECT_NE(n.lastBuild().hash, before);  // built in the frame of the load, before anyone asks
    EXPECT_TRUE(n.nearestPoint({0, 0, -20}, 1).found);
}

TEST_F(NavTest, CacheFilesAreKeptToTheLatestFew) {
    auto dir = nav().cacheDirectory();
    std::filesystem::create_directories(dir);
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 20; ++i) {
        auto f = dir / fmt::format("{:016x}.navcache", i + 1);
        std::ofstream(f) << "stale";
        std::filesystem::last_write_time(f, old + std::chrono::seconds(i));
    }
    yard().build();
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) count += e.path().extension() == ".navcache";
    EXPECT_EQ(count, 16);
    EXPECT_TRUE(std::filesystem::exists(dir / fmt::format("{:016x}.navcache", nav().lastBuild().hash)));
    EXPECT_TRUE(std::filesystem::exists(dir / fmt::format("{:016x}.navcache", 20)));  // the newest stale one
    EXPECT_FALSE(std::filesystem::exists(dir / fmt::format("{:016x}.navcache", 1)));
}

}  // namespace
