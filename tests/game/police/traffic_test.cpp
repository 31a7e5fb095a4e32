// The traffic AI on a small road graph: the look-ahead rays, the junction choice and lights, the manager's
// limits and the count ledger that every way of removing a spawned car or pedestrian settles exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "game/police/ai_character_control.h"
#include "game/police/ai_vehicle.h"
#include "game/police/junctions.h"
#include "game/police/road_graph.h"
#include "game/police/traffic_spawner.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::AIContoller;
using game::AIVehicle;
using game::TrafficRay;

namespace {

TEST(TrafficRays, SixRaysByTheTable) {
    struct Row {
        int slot;
        float origin, x, z, length;
        TrafficRay::Side side;
    };
    // Angle factor 2 and length factor 3 show which factor scales which axis.
    const Row rows[] = {
        {0, -1, -2, 21, 21, TrafficRay::Left}, {1, 0, 0, 30, 30, TrafficRay::Centre},
        {2, 1, 2, 21, 21, TrafficRay::Right},  {3, -1, -6, 18, 18, TrafficRay::Left},
        {4, 0, 0, -1, 1.5f, TrafficRay::Back}, {5, 1, 6, 18, 18, TrafficRay::Right},
    };
    for (const Row& r : rows) {
        const TrafficRay ray = game::trafficRay(r.slot, 2, 3, 0.5f);
        EXPECT_EQ(ray.originOffset, r.origin) << r.slot;
        EXPECT_EQ(ray.direction, Vec3(r.x, 0, r.z)) << r.slot;
        EXPECT_FLOAT_EQ(ray.length, r.length) << r.slot;
        EXPECT_EQ(ray.side, r.side) << r.slot;
    }
}

TEST(TrafficLimits, TheDevicesMemoryClasses) {
    struct Row {
        int mb, vehicles, humans;
    };
    const Row rows[] = {{8000, 10, 9}, {3501, 10, 9}, {3500, 7, 6}, {2501, 7, 6},
                        {2500, 5, 4},  {1201, 5, 4},  {1200, 3, 2}, {0, 3, 2}};
    for (const Row& r : rows) {
        const auto l = AIContoller::limitsFor(r.mb);
        EXPECT_EQ(l.vehicles, r.vehicles) << r.mb;
        EXPECT_EQ(l.humans, r.humans) << r.mb;
    }
}

// A junction J at the origin with up to three path ends around it, each a node "0" of its own path.
class Junction : public game_testing::GameTest {
  protected:
    void build(int ways) {
        std::string objects = R"({"id": "mgr", "name": "Traffic", "components": [{"type": "AIContoller"}]},
            {"id": "J", "name": "J", "components": [{"type": "Node"}, {"type": "WaysControl", "ways": )" +
                              std::to_string(ways);
        for (int k = 1; k <= ways; ++k)
            objects += ", \"way" + std::to_string(k) + "\": \"#w" + std::to_string(k) + ":Transform\"";
        objects += "}]}";
        for (int k = 1; k <= ways; ++k) {
            const std::string id = "w" + std::to_string(k);
            objects += R"(, {"name": "P)" + std::to_string(k) + R"(", "components": [{"type": "VehiclePath"}],
                "position": [)" +
                       std::to_string(k * 20) + R"(, 0, 0], "children": [
                {"id": ")" +
                       id + R"(", "name": "0", "components": [{"type": "Node", "widthDistance": 4,
                  "previousNode": "#J:Transform", "nextNode": "#J:Transform"}]}]})";
        }
        objects +=
            R"(, {"id": "car", "name": "Car", "components": [{"type": "AIVehicle", "vehicleStatus": "AI"}]})";
        scene("Junction", objects);
        load("Junction");
        frames(1);
        car = &component<AIVehicle>("Car");
        car->currentNode = &object("J").transform();
    }
    Transform* way(int k) { return &object("P" + std::to_string(k) + "/0").transform(); }
    AIVehicle* car = nullptr;
};

TEST_F(Junction, ADeadEndKeepsTheNodeInsteadOfHanging) {
    build(1);
    car->lastNode = way(1);
    EXPECT_EQ(car->RandomWay(&object("J").transform(), 1).get(), &object("J").transform());
    // Two ways written but only the one the car came by is there: no way out, the node stays.
    object("J").getComponent<game::WaysControl>()->ways = 2;
    EXPECT_EQ(car->RandomWay(&object("J").transform(), 2).get(), &object("J").transform());
}

TEST_F(Junction, NeverTurnsBackAndChoosesEvenlyAmongTheRest) {
    build(3);
    car->lastNode = way(2);
    std::map<Transform*, int> chosen;
    for (int i = 0; i < 600; ++i) ++chosen[car->RandomWay(&object("J").transform(), 3).get()];
    EXPECT_EQ(chosen.count(way(2)), 0u) << "drove back the way it came";
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_NEAR(chosen[way(1)], 300, 60);
    EXPECT_NEAR(chosen[way(3)], 300, 60);
    // Node "0" is a path's start: the car drives along the nextNode links from it.
    EXPECT_EQ(car->wayMove, game::WayMove::Right);

    // A two-way bend: the one way that is not the way back, every time.
    car->lastNode = way(1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(car->RandomWay(&object("J").transform(), 2).get(), way(2));
}

TEST_F(Junction, ItsLightsRunOnFootAndAtTheWheel) {
    build(2);
    auto* j = object("J").getComponent<game::WaysControl>();
    j->TCActive = true;
    j->TrafficTimer = 10;
    // The follow camera is off while the player drives; the chase camera looks on instead.
    SceneObject& follow = engine().createObject("Main Camera");
    follow.tag = "MainCamera";
    follow.addComponent<Camera>();
    SceneObject& chase = engine().createObject("VehicleCamera");
    chase.addComponent<Camera>();
    component<AIContoller>("Traffic").vehicleCamera = &chase;
    for (bool driving : {false, true}) {
        follow.setActive(!driving);
        chase.setActive(driving);
        const float before = j->TrafficTimer;
        frames(30);
        EXPECT_NEAR(j->TrafficTimer, before - 0.5f, 0.05f) << (driving ? "at the wheel" : "on foot");
    }
}

TEST_F(Junction, ACarWithNothingToSteerAtBrakes) {
    build(1);
    car->currentNode.reset();
    car->nextNode.reset();
    frames(2);
    EXPECT_TRUE(car->AIBrake);
    EXPECT_EQ(car->AIAccel, 0);
}

// A straight lane on flat ground, a spawner and the manager with one car template.
class Ledger : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        engine().device().setMemoryMB(4000);
        scene("Lane", R"(
            {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0], "scale": [400, 1, 400],
             "components": [{"type": "BoxCollider"}]},
            {"id": "player", "name": "Player", "tag": "Player", "position": [0, 0, -30]},
            {"id": "mgr", "name": "Traffic", "components": [{"type": "AIContoller", "showStatus": false,
              "player": "#player:Transform", "vehiclesName": ["Sedan"]}]},
            {"id": "spawner", "name": "Spawner", "components": [{"type": "CreateAI", "createVehicles": false,
              "createHumans": false, "AICScript": "#mgr:AIContoller"}]},
            {"name": "Path", "components": [{"type": "VehiclePath"}], "children": [
              {"id": "n0", "name": "0", "position": [0, 0.5, 0], "components": [{"type": "Node",
                "previousNode": "#n1:Transform", "nextNode": "#n1:Transform", "widthDistance": 1}]},
              {"id": "n1", "name": "1", "position": [0, 0.5, 60], "components": [{"type": "Node",
                "previousNode": "#n0:Transform", "nextNode": "#n0:Transform", "widthDistance": 1}]}]},
            {"id": "parked", "name": "Parked", "tag": "Vehicle", "position": [100, 1, 0], "components": [
              {"type": "TrafficDespawner", "myRoot": "#parked", "vehicle": true}]})");
        load("Lane");
        frames(1);
        mgr = &component<AIContoller>("Traffic");
        spawner = &component<game::CreateAI>("Spawner");
    }
    SceneObject* spawnCar() {
        spawner->InstantiateVehicle(object("Path/0").getComponent<game::Node>());
        frames(1);
        return spawner->AiVehicleCreated.get();
    }
    AIContoller* mgr = nullptr;
    game::CreateAI* spawner = nullptr;
};

TEST_F(Ledger, NoCarAppearsInThePlayersViewOnFootOrAtTheWheel) {
    SceneObject& follow = engine().createObject("Main Camera");
    follow.tag = "MainCamera";
    SceneObject& chase = engine().createObject("VehicleCamera");
    for (SceneObject* cam : {&follow, &chase}) {
        cam->addComponent<Camera>();
        cam->transform().setPosition({0, 5, -20});
    }
    mgr->vehicleCamera = &chase;
    // As the city's nodes: a trigger the spawner's overlap finds.
    object("Path/1").addComponent<SphereCollider>().isTrigger = true;
    spawner->min = 10;
    spawner->max = 100;
    spawner->createVehicles = true;
    for (bool driving : {false, true}) {
        follow.setActive(!driving);
        chase.setActive(driving);
        const char* who = driving ? "at the wheel" : "on foot";
        spawner->vehicleTimer = 0;
        (driving ? chase : follow).transform().setEulerAngles({0, 0, 0});  // node "1" in plain view
        frames(5);
        EXPECT_EQ(mgr->currentVehicles, 0) << who;
        (driving ? chase : follow).transform().setEulerAngles({0, 180, 0});
        frames(5);
        EXPECT_EQ(mgr->currentVehicles, 1) << who << ": out of view, and still no car";
        engine().destroy(*spawner->AiVehicleCreated);
        frames(1);
    }
}

TEST_F(Ledger, EveryRemovalReleasesACountedObjectOnce) {
    EXPECT_EQ(mgr->maxVehicles, 10);
    struct Path {
        const char* name;
        std::function<void(SceneObject&)> remove;
    };
    const Path paths[] = {
        {"despawned far away",
         [this](SceneObject& car) {
             car.transform().setPosition({0, 1, 400});
             frames(3);
         }},
        {"chase leash",
         [this](SceneObject& car) {
             car.getComponent<AIVehicle>()->chepe = true;
             car.transform().setPosition({0, 1, 200});
             frames(3);
         }},
        {"released early, then destroyed",
         [this](SceneObject& car) {
             car.getComponent<game::TrafficDespawner>()->release();
             frames(1);
             engine().destroy(car);
             frames(1);
         }},
    };
    for (const Path& p : paths) {
        SceneObject* car = spawnCar();
        ASSERT_TRUE(car) << p.name;
        EXPECT_EQ(car->name, "AIVehicle");
        EXPECT_EQ(mgr->currentVehicles, 1) << p.name;
        p.remove(*car);
        EXPECT_FALSE(spawner->AiVehicleCreated) << p.name << ": the car is still there";
        EXPECT_EQ(mgr->currentVehicles, 0) << p.name;
    }
    // A car that was placed in the scene, never counted, leaves without taking a count with it.
    spawnCar();
    engine().destroy(object("Parked"));
    frames(2);
    EXPECT_EQ(mgr->currentVehicles, 1);
}

TEST_F(Ledger, TheSpawnerStopsAtTheLimitAndNeverNearAnotherCar) {
    mgr->maxVehicles = 1;
    ASSERT_TRUE(spawnCar());
    spawner->AiVehicleCreated.reset();
    // The limit is reached, and the first car stands within 25 of the node anyway: nothing more.
    spawner->InstantiateVehicle(object("Path/0").getComponent<game::Node>());
    mgr->maxVehicles = 5;
    spawner->InstantiateVehicle(object("Path/0").getComponent<game::Node>());
    EXPECT_FALSE(spawner->AiVehicleCreated);
    EXPECT_EQ(mgr->currentVehicles, 1);
    // A template that does not exist makes and counts nothing.
    mgr->vehiclesName = {"NoSuchCar"};
    spawner->InstantiateVehicle(object("Path/1").getComponent<game::Node>());
    EXPECT_EQ(mgr->currentVehicles, 1);
}

}  // namespace

// A traffic car from the shipped template on a straight lane of flat ground: node "1" carries the light.
class Lane : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Lane", R"(
            {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 100], "scale": [60, 1, 400],
             "components": [{"type": "BoxCollider"}]},
            {"id": "player", "name": "Player", "tag": "Player", "position": [40, 0, 0]},
            {"id": "mgr", "name": "Traffic", "components": [{"type": "AIContoller", "showStatus": false,
              "player": "#player:Transform"}]},
            {"name": "Path", "components": [{"type": "VehiclePath"}], "children": [
              {"id": "n0", "name": "0", "position": [0, 0.5, 0], "components": [{"type": "Node",
                "previousNode": "#n1:Transform", "nextNode": "#n1:Transform"}]},
              {"id": "n1", "name": "1", "position": [0, 0.5, 60], "components": [{"type": "Node",
                "previousNode": "#n0:Transform", "nextNode": "#n2:Transform"}]},
              {"id": "n2", "name": "2", "position": [0, 0.5, 250], "components": [{"type": "Node",
                "previousNode": "#n1:Transform", "nextNode": "#n1:Transform"}]}]})");
        load("Lane");
        car = &instantiate("CarsAI/Sedan", {0, 0.9f, 0});
        ai = car->getComponent<AIVehicle>();
        ai->wayMove = game::WayMove::Right;
        ai->myStatue = "PreviousPoint";
        ai->currentNode = &object("Path/0").transform();
        ai->nextNode = &object("Path/1").transform();
        light = object("Path/1").getComponent<game::Node>();
        light->nodeState = "NextPoint";  // as the node before a junction: its light faces this car
    }
    float z() const { return car->transform().position().z; }
    SceneObject* car = nullptr;
    AIVehicle* ai = nullptr;
    game::Node* light = nullptr;
};

TEST_F(Lane, StopsAtARedLightAndGoesOnGreen) {
    light->trafficMode = game::TrafficMode::Stop;
    frames(60 * 20);
    const float held = z();
    EXPECT_GT(held, 45) << "never reached the light";
    EXPECT_LT(held, 75) << "drove through the red light";
    EXPECT_TRUE(ai->trafficStop);
    frames(60 * 3);
    EXPECT_NEAR(z(), held, 1) << "crept on at red";
    light->trafficMode = game::TrafficMode::Go;
    frames(60 * 8);
    EXPECT_GT(z(), held + 10) << "stayed at green";
    // An offender drives through the red.
    light->trafficMode = game::TrafficMode::Stop;
    ai->paxa = true;
    ai->currentNode = &object("Path/1").transform();
    frames(2);
    EXPECT_FALSE(ai->trafficStop);
    EXPECT_FALSE(ai->AIBrake);
}

TEST_F(Lane, BlockedByAParkedCarItHonksWaitsBacksOffAndPasses) {
    // Parked right in front: too close to steer round at once.
    SceneObject& parked = instantiate("CarsAI/Sedan", {0, 0.9f, 8});
    parked.getComponent<AIVehicle>()->vehicleStatus = game::VehicleStatus::EmptyOff;
    parked.getComponent<AIVehicle>()->AIActive = false;
    auto* horn = car->transform().find("Horn")->object().getComponent<AudioSource>();
    bool honked = false, backed = false;
    float firstWait = 0;
    for (int f = 0; f < 60 * 90 && z() < 45; ++f) {
        frames(1);
        honked |= horn->isPlaying();
        if (firstWait == 0) firstWait = ai->waitingTime;
        backed |= ai->AIAccel < 0;
    }
    EXPECT_TRUE(honked);
    EXPECT_GE(firstWait, 5 - 0.1f);  // a plain car's wait for what its centre ray sees: 5 to 10 s
    EXPECT_LE(firstWait, 10);
    EXPECT_TRUE(backed);
    EXPECT_GT(z(), 45) << "never got past the parked car";
}

// Pedestrians from the shipped template, counted as the spawner counts them, each with a "Vehicle" box
// sliding at it.
class Knock : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Walk", R"(
            {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 100],
             "components": [{"type": "BoxCollider"}]},
            {"id": "player", "name": "Player", "position": [0, 0, -20]},
            {"id": "mgr", "name": "Traffic", "components": [{"type": "AIContoller", "showStatus": false,
              "player": "#player:Transform"}]})");
        load("Walk");
        mgr = &component<AIContoller>("Traffic");
    }
    // A 2 m box tagged "Vehicle" at `speed` toward a pedestrian at x (0: a collider without a body,
    // touching).
    SceneObject& walkerHitAt(float x, float speed) {
        SceneObject& walker = instantiate("Humans/Businessman", {x, 0, 0});
        walker.getComponent<game::TrafficDespawner>()->counted = true;
        ++mgr->currentHumans;
        SceneObject& box = engine().createObject("Box");
        box.tag = "Vehicle";
        box.transform().setPosition({x, 1, speed > 0 ? -4.0f : 1.0f});
        box.transform().localScale = Vec3(2);
        box.addComponent<BoxCollider>();
        if (speed > 0) {
            auto& body = box.addComponent<Rigidbody>();
            body.useGravity = false;
            body.mass = 1500;
            body.setVelocity({0, 0, speed});
        }
        return walker;
    }
    AIContoller* mgr = nullptr;
};

TEST_F(Knock, OnlyAFastVehicleKnocksAPedestrianDownAndTheCountIsFreedAtOnce) {
    struct Row {
        float speed;
        bool down;
        SceneObject* walker = nullptr;
    } rows[] = {{0, false}, {6, false}, {20, true}, {30, true}};
    for (size_t i = 0; i < std::size(rows); ++i)
        rows[i].walker = &walkerHitAt(static_cast<float>(i) * 30 - 45, rows[i].speed);
    frames(60);
    for (const Row& r : rows) {
        EXPECT_EQ(!r.walker->getComponent<game::AICharacterControl>(), r.down) << r.speed;
        if (r.down) {
            auto* ragdoll = r.walker->transform().find("Ragdoll")->object().getComponent<Rigidbody>();
            EXPECT_FALSE(ragdoll->isKinematic) << "the body did not go limp";
            EXPECT_FALSE(r.walker->getComponent<platform::NavAgent>());
        }
    }
    EXPECT_EQ(mgr->currentHumans, 2) << "a knocked-down pedestrian still holds its place in the count";
    Ref<SceneObject> knocked(rows[2].walker);
    frames(60 * 8);
    EXPECT_TRUE(knocked);
    frames(60 * 2 + 10);
    EXPECT_FALSE(knocked) << "still lying there after 10 s";
    EXPECT_EQ(mgr->currentHumans, 2) << "released twice";
}

namespace {

// An avenue north to a junction J at (0, 100), and a narrow street east out of it: a right-angle turn.
class Turn : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Turn", R"(
            {"name": "Ground", "layer": "Ground", "position": [60, -0.5, 60], "scale": [300, 1, 300],
             "components": [{"type": "BoxCollider"}]},
            {"id": "player", "name": "Player", "tag": "Player", "position": [60, 0, 60]},
            {"name": "Traffic", "components": [{"type": "AIContoller", "showStatus": false,
              "player": "#player:Transform"}]},
            {"name": "Avenue", "components": [{"type": "VehiclePath"}], "children": [
              {"id": "a0", "name": "0", "position": [0, 0.5, 0], "components": [{"type": "Node",
                "mode": "TwoWay", "widthDistance": 5.5, "previousNode": "#a1:Transform",
                "nextNode": "#a1:Transform"}]},
              {"id": "a1", "name": "1", "position": [0, 0.5, 50], "components": [{"type": "Node",
                "widthDistance": 5.5, "previousNode": "#a0:Transform", "nextNode": "#a2:Transform"}]},
              {"id": "a2", "name": "2", "position": [0, 0.5, 86], "components": [{"type": "Node",
                "widthDistance": 5.5, "previousNode": "#a1:Transform", "nextNode": "#J:Transform"}]}]},
            {"id": "J", "name": "J", "position": [0, 0.5, 100], "components": [{"type": "Node",
              "previousNode": "#a2:Transform", "nextNode": "#s0:Transform"}, {"type": "WaysControl",
              "ways": 2, "way1": "#a2:Transform", "way1Mode": 1, "way2": "#s0:Transform", "way2Mode": 1}]},
            {"name": "Street", "components": [{"type": "VehiclePath"}], "children": [
              {"id": "s0", "name": "0", "position": [14, 0.5, 100], "components": [{"type": "Node",
                "widthDistance": 2, "previousNode": "#J:Transform", "nextNode": "#s1:Transform"}]},
              {"id": "s1", "name": "1", "position": [60, 0.5, 100], "components": [{"type": "Node",
                "widthDistance": 2, "previousNode": "#s0:Transform", "nextNode": "#s2:Transform"}]},
              {"id": "s2", "name": "2", "position": [200, 0.5, 100], "components": [{"type": "Node",
                "widthDistance": 2, "previousNode": "#s1:Transform", "nextNode": "#s1:Transform"}]}]})");
    }
    // A fresh street with a car in the avenue's lane, headed north for the junction.
    void drive(float forwardSpeed, bool offender) {
        load("Turn");
        car = &instantiate("CarsAI/Sedan", {4.5f, 0.9f, 0});
        ai = car->getComponent<AIVehicle>();
        ai->wayMove = game::WayMove::Right;
        ai->myStatue = "PreviousPoint";
        ai->currentNode = &object("Avenue/0").transform();
        ai->nextNode = &object("Avenue/1").transform();
        ai->maxWidthDistance = ai->widthDistance = 4.5f;
        ai->forwardSpeed = forwardSpeed;
        ai->paxa = offender;
    }
    SceneObject* car = nullptr;
    AIVehicle* ai = nullptr;
};

}  // namespace

// At flight speed a car ran wide at a right-angle turn onto the far side of the street and into the corner,
// steering besides at the lane of the wider avenue it came by. In traffic or fleeing, it keeps to its own
// side of the street through the turn and is in the street's lane once out of it.
TEST_F(Turn, ARightAngleTurnIsTakenInLaneInTrafficAndFleeing) {
    const struct {
        const char* driver;
        float forwardSpeed;
        bool offender;
    } rows[] = {{"in traffic", 1, false}, {"fleeing", 4, true}};
    for (const auto& r : rows) {
        drive(r.forwardSpeed, r.offender);
        float wide = -INFINITY;   // the farthest north once off the avenue
        float laneEnd = NAN;      // where it drives as it comes out of the turn
        float turningLane = NAN;  // the lane it steers at as the junction's way is drawn
        for (int f = 0; f < 60 * 40 && car->transform().position().x < 60; ++f) {
            frames(1);
            const Vec3 p = car->transform().position();
            if (p.x > 6) wide = std::max(wide, p.z);
            laneEnd = p.z;
            if (std::isnan(turningLane) && ai->currentNode.get() == &object("J").transform())
                turningLane = ai->widthDistance;
        }
        EXPECT_GT(car->transform().position().x, 60) << r.driver << ": never got round";
        EXPECT_LT(wide, 100) << r.driver << ": ran wide over the street's middle";
        // The narrow street's lane, 3 from its middle, from the junction on: not the wider avenue's.
        EXPECT_FLOAT_EQ(turningLane, 3) << r.driver;
        EXPECT_NEAR(laneEnd, 97, 1) << r.driver;
    }
}
