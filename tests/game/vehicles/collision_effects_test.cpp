// Sparks, hydrants and loose props: what a vehicle's contacts leave, and what tidies it away.
#include <gtest/gtest.h>

#include <set>

#include "game/police/ai_vehicle.h"
#include "game/vehicles/collision_effects.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_components.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::AIVehicle;
using game::VehicleStatus;

namespace {

// Most checks hand a made-up contact straight to an effect component through hit(), which fixes
// speed, layer and position exactly. Two tests let the car really run into something, to cover the
// order of physics step and contact.
class CollisionEffectsTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene("Street", R"(
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
          {"id": "player", "name": "Player", "tag": "Player", "position": [0, 0, -20]},
          {"name": "Traffic", "components": [{"type": "AIContoller", "player": "#player:Transform"}]},
          {"name": "Eye", "position": [0, 3, -12], "components": [{"type": "Camera"}]},
          {"id": "spark", "name": "Spark", "active": false},
          {"id": "fountain", "name": "Fountain", "active": false},
          {"name": "Car", "template": "Car/Chevrolet", "position": [0, 1.2, 0],
           "components": [{"type": "ColCalculate", "spark": "#spark"}, {"type": "ColCalculate_hydrant", "fountain": "#fountain"}]},
          {"name": "Hydrant", "layer": 16, "position": [30, 0.5, 0], "components": [{"type": "BoxCollider"}]},
          {"name": "Bin", "position": [0, 0.5, 5],
           "components": [{"type": "BoxCollider"}, {"type": "BoxCollider", "isTrigger": true, "size": [1.6, 1.6, 1.6]},
                          {"type": "MeshRenderer"}, {"type": "AddRig"}]})");
        load("Street");
        // The frames come before the lookups so that the templated car has started with its
        // components in place.
        frames(2);
        car = &object("Car");
        ai = car->getComponent<AIVehicle>();
        sparks = car->getComponent<game::ColCalculate>();
        fountains = car->getComponent<game::ColCalculate_hydrant>();
    }
    // A contact of the car with `other` at the car's speed `speed` (m/s).
    void hit(game::EffectTrail& effects, Collider& other, float speed) {
        // The speed is given to the body first because the effects judge a hit by the car's
        // motion, not by anything in the contact.
        car->getComponent<Rigidbody>()->setVelocity({0, 0, speed});
        Collision c;
        c.object = &other.object();
        c.collider = &other;
        c.contacts.push_back(ContactPoint{{1, 2, 3}});
        effects.onCollisionEnter(c);
    }
    // Each call adds another wall, placed at z 60 so that it does not touch the car by accident.
    Collider& wall(int layer) {
        SceneObject& w = engine().createObject("Wall" + std::to_string(layer));
        w.setLayer(layer);
        w.transform().setPosition({0, 1, 60});
        return w.addComponent<BoxCollider>();
    }
    // An entry may be an empty reference or an object already marked as destroyed, so the length
    // of the list says nothing about how many effects still exist.
    int alive(const std::vector<Ref<SceneObject>>& list) {
        int n = 0;
        for (auto& o : list) n += o && !o->destroyed();
        return n;
    }
    // Plain pointers into the car, so they are not to be used once a test has destroyed it.
    SceneObject* car = nullptr;
    AIVehicle* ai = nullptr;
    game::ColCalculate* sparks = nullptr;
    game::ColCalculate_hydrant* fountains = nullptr;
};

// A spark needs three things: the player at the wheel, a layer that sparks, and at least 2 m/s.
// The rows at 2.0 and 1.99 fix the limit as inclusive, and layer 4 stays dark even at 50.
TEST_F(CollisionEffectsTest, SparksFlyOffHardHitsOnTheirLayersWhileThePlayerDrives) {
    struct Case {
        VehicleStatus status;
        int layer;
        float speed;
        bool spark;
    } cases[] = {
        {VehicleStatus::Player, 0, 2.0f, true}, {VehicleStatus::Player, 0, 1.99f, false},
        {VehicleStatus::Player, 10, 5, true},   {VehicleStatus::Player, 13, 5, true},
        {VehicleStatus::Player, 4, 50, false},  {VehicleStatus::AI, 0, 5, false},
        {VehicleStatus::EmptyOn, 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << static_cast<int>(c.status) << " layer " << c.layer
                                        << " speed " << c.speed);
        ai->vehicleStatus = c.status;
        // Emptied for each row so that the size below counts this hit alone.
        sparks->destroyparticle.clear();
        hit(*sparks, wall(c.layer), c.speed);
        EXPECT_EQ(sparks->destroyparticle.size(), c.spark ? 1u : 0u);
        if (c.spark) {
            EXPECT_EQ(sparks->sparkclone->transform().position(), Vec3(1, 2, 3));
        }
    }
    // Three quick hits: only the newest spark stays.
    ai->vehicleStatus = VehicleStatus::Player;
    sparks->destroyparticle.clear();
    Collider& w = wall(0);
    for (int i = 0; i < 3; ++i) hit(*sparks, w, 5);
    // Destroyed objects are given frames to go before the survivors are counted.
    frames(2);
    EXPECT_EQ(alive(sparks->destroyparticle), 1);
    EXPECT_EQ(sparks->destroyparticle.back().get(), sparks->sparkclone.get());
}

// With the vehicle status at AI, a hydrant must still spout and old fountains must still be
// cleared, unlike the sparks, which need the player.
TEST_F(CollisionEffectsTest, AHydrantLeansAndSpoutsAndItsFountainsAreTidiedWhoeverDrives) {
    ai->vehicleStatus = VehicleStatus::AI;
    Collider& hydrant = *object("Hydrant").getComponent<Collider>();
    std::set<int> tilts;
    for (int i = 0; i < 60; ++i) {
        hit(*fountains, hydrant, 3);
        float z = object("Hydrant").transform().eulerAngles().z;
        // Angles read back above 180 stand for negative leans: 335 becomes -25.
        int tilt = static_cast<int>(std::lround(z > 180 ? z - 360 : z));
        EXPECT_NEAR(z > 180 ? z - 360 : z, tilt, 1e-3) << "whole degrees";
        tilts.insert(tilt);
    }
    // The lean runs from -25 to 24, fifty whole degrees. Leans that added up over sixty hits could
    // drift out of this range.
    EXPECT_GE(*tilts.begin(), -25);
    EXPECT_LE(*tilts.rbegin(), 24);
    // More than ten different values show that the lean varies from hit to hit.
    EXPECT_GT(tilts.size(), 10u);
    frames(2);
    EXPECT_EQ(alive(fountains->destroyparticle), 1) << "no pile while the traffic drives";
    hit(*fountains, hydrant, 1.5f);
    EXPECT_EQ(fountains->destroyparticle.size(), 1u) << "too slow";
    // Held in a reference of its own because the component that owns the list goes with the car;
    // it turns empty once the fountain is destroyed.
    Ref<SceneObject> last = fountains->fountain_clone;
    ASSERT_TRUE(last);
    engine().destroy(*car);
    frames(2);
    EXPECT_FALSE(last) << "goes with the vehicle";
}

// The contact arrives after the step that stopped the car: what counts is the speed it hit with.
TEST_F(CollisionEffectsTest, ACarDrivenIntoAHydrantSpoutsAFountainThoughTheHitStoppedIt) {
    // The car starts 6 m short of the hydrant, so at 8 m/s the 1.5 s leave time for a real
    // collision.
    car->transform().setPosition({30, 1.2f, -6});
    frames(1);
    car->getComponent<Rigidbody>()->setVelocity({0, 0, 8});
    seconds(1.5f);
    // Confirms the premise: a speed read after the step would be below 2 m/s here, so the fountain
    // must rest on the speed from before it.
    EXPECT_LT(glm::length(car->getComponent<Rigidbody>()->velocity()), 2) << "the hydrant stopped the car";
    EXPECT_EQ(fountains->destroyparticle.size(), 1u);
}

// The prop goes through three stages: a touch gives it a body, the body is removed after a while,
// and it goes home once no camera sees it.
TEST_F(CollisionEffectsTest, AKnockedPropTumblesThenReturnsOnceUnseen) {
    SceneObject& bin = object("Bin");
    const Vec3 home = bin.transform().position();
    frames(2);
    // The bin must be in view to begin with, or the later wait for it to go unseen would prove
    // nothing.
    ASSERT_TRUE(bin.getComponent<MeshRenderer>()->isVisible());
    // The car runs into it.
    ai->vehicleStatus = VehicleStatus::Player;
    car->getComponent<Rigidbody>()->setVelocity({0, 0, 8});
    frames(60);
    auto* rig = bin.getComponent<game::AddRig>();
    EXPECT_TRUE(rig->trig);
    ASSERT_TRUE(bin.getComponent<Rigidbody>()) << "loose";
    EXPECT_EQ(bin.getComponents<Rigidbody>().size(), 1u) << "a second touch adds no second body";
    // Moved well away so that the car does not touch the bin again while it settles.
    car->transform().setPosition({0, 1.2f, -30});
    seconds(5);
    EXPECT_FALSE(bin.getComponent<Rigidbody>()) << "still after 5 s";
    EXPECT_TRUE(rig->trig) << "in view it stays where it fell";
    // Switching off the camera is what makes the bin unseen; its own state is not touched.
    object("Eye").setActive(false);
    frames(3);
    EXPECT_FALSE(rig->trig);
    // Compared exactly, since the bin is put back at its stored position rather than moved towards
    // it.
    EXPECT_EQ(bin.transform().position(), home);
}

TEST_F(CollisionEffectsTest, FarPropsGoAndComeBackByThePlayersDistance) {
    SceneObject& prop = engine().createObject("Prop");
    prop.transform().setPosition({0, 0, 100});
    // The remover sits on an object separate from the one it removes, so it can go on measuring
    // after the prop has gone.
    auto& remover = engine().createObject("Remover").addComponent<game::DestroyObject>();
    remover.myRoot = &prop;
    remover.transform().setPosition({0, 0, 100});
    frames(2);
    EXPECT_TRUE(engine().find("Prop")) << "within 130";
    // The player starts at z -20, 120 from the remover at z 100; at z -40 the distance is 140,
    // past the limit of 130.
    object("Player").transform().setPosition({0, 0, -40});
    frames(2);
    EXPECT_FALSE(engine().find("Prop"));
}

}  // namespace
