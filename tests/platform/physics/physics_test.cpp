/*
 * Builds small scenes, steps them in frames of 0.02 s and compares the transforms, query results
 * and recorded callbacks with values worked out by hand. Recorders are attached before the steps
 * they observe, since a callback is logged only while one is there to hear it. The box and ball
 * helpers sync the world at once, so queries can follow without a step, whereas contacts and
 * triggers come out of stepping. Loops that rebuild the same scene for each case destroy its
 * objects before the next round, because leftovers would overlap the new ones.
 */
#include <gtest/gtest.h>

#include "platform/core/project.h"
#include "platform/core/reflection.h"
#include "tests/platform/physics/physics_support.h"

namespace physics_test {
namespace {

// ---------------------------------------------------------------- triggers

enum class MoverKind { DynamicBall, KinematicBody, ChildOfKinematic, TriggerOnKinematic, NoBody };

// One way for a mover to meet a zone. The kind picks the scene, the name labels failures, and
// expectEvents says whether both sides should hear the trigger or nothing at all.
struct TriggerCase {
    const char* name;
    MoverKind kind;
    bool expectEvents;
};

// The parameter comes in through WithParamInterface because the physics fixture already brings the
// gtest base class; TestWithParam would bring in a second one.
class TriggerEvents : public PhysicsTest, public testing::WithParamInterface<TriggerCase> {};

// Each scene runs for 150 steps, or 3 s. A mover at 5 m/s goes from x = -5 to 10; with half widths
// of 1 and 0.5 it overlaps the zone between x = -1.5 and 1.5, from about 0.7 to 1.3 s, so one
// enter and one exit both fall inside the run.
TEST_P(TriggerEvents, EnterStayExitOnBothSides) {
    const TriggerCase& tc = GetParam();
    SceneObject& zone = object("Zone", {0, 0, 0});
    auto& zoneLog = zone.addComponent<Recorder>();
    SceneObject* moverRoot = nullptr;
    Recorder* moverLog = nullptr;
    switch (tc.kind) {
        case MoverKind::DynamicBall: {
            box(zone, {2, 2, 2}, true);
            // The ball touches the zone after falling 2.5 m and leaves it after 5.5 m, at about
            // 0.7 and 1.1 s.
            moverRoot = &ball("Mover", {0, 4, 0});  // falls through and out of the bottom
            break;
        }
        case MoverKind::KinematicBody:
        case MoverKind::NoBody: {
            box(zone, {2, 2, 2}, true);
            moverRoot = &object("Mover", {-5, 0, 0});
            // The body is the sole difference between these two cases: the same collider moved
            // without one raises no events.
            if (tc.kind == MoverKind::KinematicBody) body(*moverRoot, 1, true);
            box(*moverRoot, {1, 1, 1});
            moverRoot->addComponent<Mover>().velocity = {5, 0, 0};
            break;
        }
        case MoverKind::ChildOfKinematic: {
            box(zone, {2, 2, 2}, true);
            moverRoot = &object("Mover", {-5, 0, 0});
            body(*moverRoot, 1, true);
            // The collider sits on the child while the recorder goes on the root, so this case
            // shows that events reach the body's object and not just the collider's.
            SceneObject& child = object("Hand", {-5, 0, 0}, &moverRoot->transform());
            box(child, {1, 1, 1});
            moverRoot->addComponent<Mover>().velocity = {5, 0, 0};
            break;
        }
        case MoverKind::TriggerOnKinematic: {
            // The zone is solid here, yet its log must still hold trigger events: one trigger in
            // the pair is enough to make it a trigger pair.
            box(zone, {2, 2, 2});  // a static wall; the moving side is the trigger
            moverRoot = &object("Mover", {-5, 0, 0});
            body(*moverRoot, 1, true);
            box(*moverRoot, {1, 1, 1}, true);
            moverRoot->addComponent<Mover>().velocity = {5, 0, 0};
            break;
        }
    }
    moverLog = &moverRoot->addComponent<Recorder>();
    steps(150);
    const char* verb = tc.kind == MoverKind::TriggerOnKinematic ? "trigger" : "trigger";
    // The zone is told of the collider that entered, so for the child case it logs the child's
    // name and not that of the body.
    std::string other = tc.kind == MoverKind::ChildOfKinematic ? "Hand" : "Mover";
    if (!tc.expectEvents) {
        EXPECT_TRUE(zoneLog.log.empty());
        EXPECT_TRUE(moverLog->log.empty());
        return;
    }
    EXPECT_EQ(zoneLog.count(std::string(verb) + " enter " + other), 1) << tc.name;
    // The number of stays depends on how many steps the overlap lasts, so at least one is asked
    // for, while enter and exit must be exact.
    EXPECT_GE(zoneLog.count(std::string(verb) + " stay " + other), 1) << tc.name;
    EXPECT_EQ(zoneLog.count(std::string(verb) + " exit " + other), 1) << tc.name;
    // The body's object hears it too, with the zone as the other side.
    EXPECT_EQ(moverLog->count("trigger enter Zone"), 1) << tc.name;
    EXPECT_EQ(moverLog->count("trigger exit Zone"), 1) << tc.name;
    EXPECT_EQ(zoneLog.count("collision"), 0) << tc.name;
    // Enter comes first and exit last.
    EXPECT_EQ(zoneLog.log.front().rfind("trigger enter", 0), 0u);
    EXPECT_EQ(zoneLog.log.back().rfind("trigger exit", 0), 0u);
}

// Test names may hold only letters, digits and underscores, so the index is used in place of the
// case names, which contain spaces.
INSTANTIATE_TEST_SUITE_P(Physics, TriggerEvents,
                         testing::Values(TriggerCase{"dynamic ball", MoverKind::DynamicBall, true},
                                         TriggerCase{"kinematic body", MoverKind::KinematicBody, true},
                                         TriggerCase{"child collider of a kinematic body",
                                                     MoverKind::ChildOfKinematic, true},
                                         TriggerCase{"trigger on a kinematic body against a static wall",
                                                     MoverKind::TriggerOnKinematic, true},
                                         TriggerCase{"no body on either side", MoverKind::NoBody, false}),
                         [](const auto& info) { return std::to_string(info.index); });

// Leaving the world by any road ends a pair with exits, once.
TEST_F(PhysicsTest, DisablingDeactivatingOrDestroyingEndsContactsWithExits) {
    // Road 0 disables the collider, 1 deactivates the object and 2 destroys it. The visitor starts
    // inside the zone and never moves, so the exit can come only from the road taken.
    for (int road = 0; road < 3; ++road) {
        SceneObject& zone = object("Zone", {0, 0, 0});
        box(zone, {4, 4, 4}, true);
        auto& zoneLog = zone.addComponent<Recorder>();
        SceneObject& visitor = object("Visitor", {0, 0, 0});
        body(visitor, 1, true);
        BoxCollider& vb = box(visitor, {1, 1, 1});
        steps(3);
        ASSERT_EQ(zoneLog.count("trigger enter Visitor"), 1);
        if (road == 0) vb.setEnabled(false);
        if (road == 1) visitor.setActive(false);
        if (road == 2) engine().destroy(visitor);
        steps(3);
        EXPECT_EQ(zoneLog.count("trigger exit Visitor"), 1) << "road " << road;
        if (road == 0) {
            vb.setEnabled(true);  // and coming back opens the pair again
            steps(2);
            // The log is not cleared in between, so the second enter brings the total to 2.
            EXPECT_EQ(zoneLog.count("trigger enter Visitor"), 2);
        }
        engine().destroyImmediate(zone);
        // After road 2 the visitor is already gone and the reference to it must not be used.
        if (road != 2) engine().destroyImmediate(visitor);
    }
}

// A body's collider that becomes a trigger while touching (a knocked-down pedestrian) swaps contact kinds.
TEST_F(PhysicsTest, TurningIntoATriggerWhileTouchingSwapsTheKindOfContact) {
    ground();
    SceneObject& b = ball("Ball", {0, 0.5f, 0});
    auto& log = b.addComponent<Recorder>();
    steps(20);
    ASSERT_EQ(log.count("collision enter Ground"), 1);
    // The flag is a plain field with no sync after it; the next step has to notice the change,
    // close the collision and open the trigger pair.
    b.getComponent<SphereCollider>()->isTrigger = true;
    steps(20);
    // In the 0.4 s that follow the ball sinks about 0.8 m into the slab, which is 1 m thick, so it
    // is still inside and the trigger pair stays open.
    EXPECT_EQ(log.count("collision exit Ground"), 1);
    EXPECT_EQ(log.count("trigger enter Ground"), 1);
    EXPECT_LT(b.transform().position().y, 0.4f);  // nothing holds it up now
}

// ---------------------------------------------------------------- contacts

TEST_F(PhysicsTest, ContactsCarrySpeedNormalImpulseAndLayer) {
    ground();
    auto& groundLog = engine().find("Ground")->addComponent<Recorder>();
    SceneObject& b = ball("Ball", {0, 5.5f, 0}, 0.5f, 9);  // falls 5 m
    auto& ballLog = b.addComponent<Recorder>();
    // The fall takes about 1 s of the 1.6 s run, which leaves some 30 steps of rest for the stay
    // callbacks counted below.
    steps(80);
    ASSERT_EQ(ballLog.enters.size(), 1u);
    const Collision& hit = ballLog.enters[0];
    EXPECT_EQ(hit.object->name, "Ground");
    // The ground has a collider but no Rigidbody, so the body of the other side is null.
    EXPECT_EQ(hit.rigidbody, nullptr);
    // Falling 5 m gives sqrt(2 * 9.81 * 5), about 9.9 m/s. This must be the speed of approach;
    // after the contact is resolved it would be near zero.
    EXPECT_NEAR(glm::length(hit.relativeVelocity), std::sqrt(2 * 9.81f * 5), 0.5f);
    ASSERT_FALSE(hit.contacts.empty());
    // The normal points toward the object that receives the callback: up for the ball, and down in
    // the ground's own record of the same contact.
    EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-3);
    EXPECT_NEAR(hit.contacts[0].point.y, 0, 0.05);
    EXPECT_GT(hit.impulse.y, 0);
    // The ground sees the ball, its body and its layer.
    ASSERT_EQ(groundLog.enters.size(), 1u);
    EXPECT_EQ(groundLog.enters[0].object->layer(), 9);
    EXPECT_EQ(groundLog.enters[0].rigidbody, b.getComponent<Rigidbody>());
    EXPECT_NEAR(groundLog.enters[0].contacts[0].normal.y, -1, 1e-3);
    EXPECT_GT(ballLog.count("collision stay Ground"), 10);
    // Resting, it stays at radius height.
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, CollisionMatrixDecidesContactsAndTriggers) {
    struct Case {
        const char* a;
        const char* b;
        bool collide;
    };
    const Case cases[] = {{"Default", "Default", true},
                          {"UI", "Default", false},  // ignored in project.json
                          {"Vehicle", "Police", true},
                          {"Player", "Trigger", false}};  // switched off by the test below
    // The pair is switched off before any object of the loop exists, so the last case is built
    // under the changed matrix.
    project().setLayersCollide(project().layer("Player"), project().layer("Trigger"), false);
    for (const Case& c : cases) {
        // Ground and zone share layer a, so one entry of the matrix decides both the landing and
        // the trigger.
        SceneObject& g = ground(0, project().layer(c.a));
        // The zone spans y from 2.5 to 3.5, and the ball dropped from 5 has to pass it on the way
        // to the ground.
        SceneObject& zone = object("Zone", {0, 3, 0});
        zone.setLayer(project().layer(c.a));
        box(zone, {3, 1, 3}, true);
        auto& zoneLog = zone.addComponent<Recorder>();
        SceneObject& b = ball("Ball", {0, 5, 0}, 0.5f, project().layer(c.b));
        steps(100);
        float y = b.transform().position().y;
        if (c.collide) {
            EXPECT_NEAR(y, 0.5f, 0.05f) << c.a << " / " << c.b;
            EXPECT_EQ(zoneLog.count("trigger enter Ball"), 1) << c.a << " / " << c.b;
        } else {
            // With nothing to stop it the ball falls nearly 20 m in the 2 s, so -2 is far from
            // both outcomes.
            EXPECT_LT(y, -2) << c.a << " / " << c.b;
            EXPECT_TRUE(zoneLog.log.empty()) << c.a << " / " << c.b;
        }
        engine().destroyImmediate(std::vector<SceneObject*>{&g, &zone, &b});
    }
}

// A callback that destroys what it touches: the object lives until the frame ends and nothing breaks.
struct Smasher : Component {
    int hits = 0;
    void onCollisionEnter(const Collision& c) override {
        // The count shows that asking for the other object's destruction does not bring the same
        // enter a second time.
        ++hits;
        engine().destroy(*c.object);
        EXPECT_FALSE(c.object->transform().position().y < -100);  // still there inside the callback
    }
};

TEST_F(PhysicsTest, DestroyingInsideACallbackIsDeferred) {
    SceneObject& g = ground();
    auto& smasher = g.addComponent<Smasher>();
    // A second component on the same object must hear both enters as well, although the smasher
    // asks for the other object's destruction in its own callback.
    auto& log = g.addComponent<Recorder>();
    // The balls are 4 m apart so that they never touch each other, and both land within the 40
    // steps.
    ball("A", {-2, 1, 0});
    ball("B", {2, 1, 0});
    steps(40);
    EXPECT_EQ(smasher.hits, 2);
    EXPECT_EQ(log.count("collision enter"), 2);
    EXPECT_EQ(engine().find("A"), nullptr);
    EXPECT_EQ(engine().find("B"), nullptr);
    // Steps the world after the balls are gone, when a contact still pointing at one of them would
    // be used.
    steps(5);
}

// A trigger that hides itself when the first of two volumes of one body enters it: the second volume, found
// in the same step, still hears its enter, and the hidden trigger hears no more.
struct HideOnEnter : Component {
    int enters = 0;
    void onTriggerEnter(Collider&) override {
        ++enters;
        object().setActive(false);
    }
};

TEST_F(PhysicsTest, AVolumeStillHearsATriggerThatAnotherVolumeOfItsBodyHidInTheSameStep) {
    SceneObject& gate = object("Gate", {0, 0, 0});
    box(gate, {2, 2, 2}, true);
    auto& hide = gate.addComponent<HideOnEnter>();
    SceneObject& walker = object("Walker", {0, 0, -10});
    body(walker, 1, true);
    SceneObject& first = object("First", {0, 0, 0}, &walker.transform());
    box(first, {0.5f, 0.5f, 0.5f}, true);
    SceneObject& second = object("Second", {0, 0, 0}, &walker.transform());
    box(second, {0.5f, 0.5f, 0.5f}, true);
    // The recorders are on the volumes' own objects and not on the body, so the events of the two
    // volumes are counted apart.
    auto& firstLog = first.addComponent<Recorder>();
    auto& secondLog = second.addComponent<Recorder>();
    steps(2);
    walker.transform().setPosition({0, 0, 0});
    steps(2);
    // The gate hears the first volume only, yet both volumes hear the gate.
    EXPECT_EQ(hide.enters, 1);
    EXPECT_EQ(firstLog.count("trigger enter"), 1);
    EXPECT_EQ(secondLog.count("trigger enter"), 1);
    EXPECT_EQ(secondLog.count("trigger exit"), 1) << "the hidden trigger ends its contacts";
}

// ---------------------------------------------------------------- queries

TEST_F(PhysicsTest, RaysHonourMasksTheIgnoreLayerAndTriggers) {
    // A row of walls along +z: Near (ignore-raycast layer), Zone (trigger), Car (a body whose children are
    // Door on the Vehicle layer and Bumper behind it on another), Wall.
    auto wall = [&](const char* name, float z, int layer, bool trigger) -> SceneObject& {
        // Each wall is 0.5 thick, so its near face lies 0.25 before the given z.
        SceneObject& o = object(name, {0, 0, z});
        o.setLayer(layer);
        box(o, {4, 4, 0.5f}, trigger);
        return o;
    };
    wall("Near", 2, kIgnoreRaycastLayer, false);
    wall("Zone", 4, 0, true);
    // The car has no collider of its own; it is hit through its children, whose layers differ and
    // are what the mask is tested against.
    SceneObject& car = object("Car", {0, 0, 6});
    car.setLayer(9);
    body(car, 1000, true);
    SceneObject& door = object("Door", {0, 0, 6}, &car.transform());
    door.setLayer(9);
    box(door, {4, 4, 0.5f});
    SceneObject& bumper = object("Bumper", {0, 0, 7}, &car.transform());
    bumper.setLayer(10);
    box(bumper, {4, 4, 0.5f});
    wall("Wall", 8, 0, false);

    // The nearest hit expected, or null for none, and how many hits the ray that collects
    // everything should return.
    struct Case {
        LayerMask mask;
        QueryTriggers triggers;
        const char* first;
        int all;
    };
    // The default mask passes over Near and leaves Zone, Door, Bumper and Wall; ignoring triggers
    // drops Zone. A default-built mask takes in the ignore-raycast layer too, so Near comes first
    // and the count is 4 even without Zone.
    const Case cases[] = {
        {kDefaultRaycastLayers, QueryTriggers::UseGlobal, "Zone", 4},
        {kDefaultRaycastLayers, QueryTriggers::Ignore, "Door", 3},
        {LayerMask{}, QueryTriggers::Ignore, "Near", 4},
        {LayerMask{1u << 9}, QueryTriggers::Collide, "Door", 1},
        {LayerMask{1u << 10}, QueryTriggers::Collide, "Bumper", 1},  // past the nearer child
        {LayerMask{1u << 15}, QueryTriggers::Collide, nullptr, 0}};
    for (const Case& c : cases) {
        auto hit = world().raycast({0, 0, 0}, {0, 0, 1}, 20, c.mask, c.triggers);
        auto all = world().raycastAll({0, 0, 0}, {0, 0, 1}, 20, c.mask, c.triggers);
        EXPECT_EQ(static_cast<int>(all.size()), c.all) << c.first;
        if (!c.first) {
            EXPECT_FALSE(hit);
            // There is no hit to read in this case, so the checks that follow the pointer are
            // passed over.
            continue;
        }
        ASSERT_TRUE(hit) << c.first;
        EXPECT_EQ(hit->collider->object().name, c.first);
        // Hits must come back ordered by distance.
        for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distance, all[i].distance);
    }
    auto hit = world().raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask{1u << 9});
    ASSERT_TRUE(hit);
    // The door's centre is at z = 6 and its half thickness is 0.25, so the ray meets it at 5.75;
    // the 5.5 ray further down ends just before that.
    EXPECT_NEAR(hit->distance, 5.75f, 1e-3);
    EXPECT_NEAR(hit->point.z, 5.75f, 1e-3);
    EXPECT_NEAR(hit->normal.z, -1, 1e-4);
    EXPECT_EQ(hit->rigidbody, car.getComponent<Rigidbody>());
    EXPECT_EQ(hit->object, &car);  // the body's object, as the game reads hit.transform
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, 5.5f, LayerMask{1u << 9}));  // too short

    auto sweep = world().sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 20, LayerMask{1u << 9});
    ASSERT_TRUE(sweep);
    // The distance is how far the sphere's centre travels: the face at 5.75 less the radius of
    // 0.5.
    EXPECT_NEAR(sweep->distance, 5.25f, 0.05f);
    EXPECT_EQ(sweep->collider->object().name, "Door");
    // The free form sees the same world.
    EXPECT_EQ(platform::raycast({0, 0, 0}, {0, 0, 1}, 20)->collider->object().name, "Zone");
}

TEST_F(PhysicsTest, ShortRaysHitAVeryLargeSlabEverywhere) {
    // The city's ground is one slab of 1.7 x 0.6 km; a walker's ground probe is 30 cm long. A slab turned a
    // little, and one inside a body's compound, answer the same.
    SceneObject& slab = object("Slab", {0, 19.5f, 380});
    // The top lies at 19.5 + 0.5 = 20, the height of all the probed points; the deck and the ramp
    // below share it.
    box(slab, {1700, 1, 600});
    SceneObject& raft = object("Raft", {3000, 0, 0});
    body(raft, 1000, true);
    SceneObject& deck = object("Deck", {3000, 19.5f, 0}, &raft.transform());
    box(deck, {1000, 1, 1000});
    SceneObject& ramp = object("Ramp", {6000, 19.5f, 0});
    // A turn about y leaves the top level, so the expected distance and normal stay the same while
    // the box is no longer aligned with the axes.
    ramp.transform().setEulerAngles({0, 30, 0});
    box(ramp, {1000, 1, 1000});
    const Vec3 points[] = {{0, 20, 380},           {0.3f, 20, 380.0027f}, {-737.65f, 20, 229.37f},
                           {700, 20, 600},         {3000.3f, 20, 0.1f},   {3400, 20, -250},
                           {6000.3f, 20, 0.0027f}, {6300, 20, 200}};
    for (const Vec3& p : points) {
        // The probe starts 0.1 above the top and reaches 0.2 below it, so a correct hit lies at
        // 0.1.
        auto hit = world().raycast(p + Vec3{0, 0.1f, 0}, vec3::down, 0.3f);
        ASSERT_TRUE(hit) << p.x << ", " << p.z;
        EXPECT_NEAR(hit->distance, 0.1f, 1e-3f);
        EXPECT_NEAR(hit->normal.y, 1, 1e-4f);
        // A single slab must answer once, not once for each part of a shape that the ray passes.
        EXPECT_EQ(world().raycastAll(p + Vec3{0, 0.1f, 0}, vec3::down, 0.3f).size(), 1u);
    }
    // Nothing from inside the slab, and nothing past its edge.
    EXPECT_FALSE(world().raycast({0, 19.8f, 380}, vec3::down, 0.3f));
    // The slab ends at x = 850, so this ray passes 1 m beside it.
    EXPECT_FALSE(world().raycast({851, 20.1f, 380}, vec3::down, 0.3f));
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingCollidersInCreationOrder) {
    // Made in a shuffled spatial order; the answer follows creation order, not distance.
    SceneObject& far = object("Far", {3.4f, 0, 0});
    box(far, {1, 1, 1});  // nearest face 2.9 away: inside radius 3
    SceneObject& out = object("Out", {0, 0, 3.6f});
    box(out, {1, 1, 1});  // 3.1 away: outside
    SceneObject& car = object("Car", {0, 0, -1});
    car.setLayer(9);
    body(car, 1, true);
    SceneObject& wheel = object("Part", {0, 0, -1.5f}, &car.transform());
    wheel.setLayer(9);
    wheel.addComponent<SphereCollider>().radius = 0.3f;
    // The car's box is added after the sphere on its child, so the child comes first in the
    // results although the car's object is older: the order is that of the colliders.
    box(car, {1, 1, 1});
    SceneObject& zone = object("Zone", {0, 2, 0});
    box(zone, {1, 1, 1}, true);
    SceneObject& pill = object("Pill", {-2, 0, 0});
    pill.addComponent<CapsuleCollider>();
    // The sphere's radius was set after its component was added, and the capsule was added without
    // the box helper, so the world is synced by hand before the queries.
    world().syncNow();

    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> n;
        for (Collider* c : cs) n.push_back(c->object().name);
        return n;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 3)), (V{"Far", "Part", "Car", "Zone", "Pill"}));
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 3, LayerMask{}, QueryTriggers::Ignore)),
              (V{"Far", "Part", "Car", "Pill"}));
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 3, LayerMask{1u << 9})), (V{"Part", "Car"}));
    // The closest collider is the car's box, whose face is 0.5 away, so a radius of 0.2 finds
    // nothing.
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 0.2f)), (V{}));
    // The same question twice must give the same order.
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 3)), names(world().overlapSphere({0, 0, 0}, 3)));
}

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsTest, ConstraintsAndForceModes) {
    // Without gravity the velocities below come from the push alone.
    world().setGravity({0, 0, 0});
    // The expected velocity follows from mass 2 and a step of 0.02 s: an impulse of 4 gives 4 / 2
    // = 2, a velocity change of 4 gives 4, a force of 100 gives 100 * 0.02 / 2 = 1, and an
    // acceleration of 50 gives 50 * 0.02 = 1 whatever the mass.
    struct Case {
        const char* name;
        std::vector<RigidbodyConstraint> constraints;
        ForceMode mode;
        Vec3 push;
        Vec3 wantVelocity;
        bool mayTurn;
    };
    // Each body has mass 2 and is pushed once, off centre, at its +y face.
    const Case cases[] = {
        {"impulse", {}, ForceMode::Impulse, {4, 0, 0}, {2, 0, 0}, true},
        {"velocity change", {}, ForceMode::VelocityChange, {4, 0, 0}, {4, 0, 0}, true},
        {"force for one step", {}, ForceMode::Force, {100, 0, 0}, {1, 0, 0}, true},
        {"acceleration for one step", {}, ForceMode::Acceleration, {50, 0, 0}, {1, 0, 0}, true},
        {"frozen x", {RigidbodyConstraint::FreezePositionX}, ForceMode::Impulse, {4, 0, 4}, {0, 0, 2}, true},
        {"frozen rotation",
         {RigidbodyConstraint::FreezeRotation},
         ForceMode::Impulse,
         {4, 0, 0},
         {2, 0, 0},
         false},
        {"frozen all", {RigidbodyConstraint::FreezeAll}, ForceMode::Impulse, {4, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SceneObject& o = object(c.name, {0, 0, 0});
        Rigidbody& rb = body(o, 2);
        // Without angular drag the spin is not damped before it is measured.
        rb.angularDrag = 0;
        rb.constraints = c.constraints;
        box(o, {1, 1, 1});
        // One step lets the world take up the mass, constraints and shape before the push.
        steps(1);
        // Pushing 0.5 above the centre adds a torque, so a body free to rotate must also turn.
        // With x frozen, the push of (4, 0, 4) keeps only its z part, 4 / 2 = 2.
        rb.addForceAtPosition(c.push, o.transform().position() + Vec3(0, 0.5f, 0), c.mode);
        steps(1);
        Vec3 v = rb.velocity();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.wantVelocity[i], 1e-3) << c.name << " axis " << i;
        if (c.mayTurn)
            EXPECT_GT(glm::length(rb.angularVelocity()), 0.1f) << c.name;
        else
            EXPECT_LT(glm::length(rb.angularVelocity()), 1e-5f) << c.name;
        engine().destroyImmediate(o);
    }
}

TEST_F(PhysicsTest, TransformsSyncBothWays) {
    ground();
    // A dynamic body writes back; moving its Transform teleports it.
    SceneObject& b = ball("Ball", {0, 3, 0});
    steps(10);
    // Ten steps are 0.2 s, a fall of about 0.2 m.
    float fallen = b.transform().position().y;
    EXPECT_LT(fallen, 2.9f);
    b.transform().setPosition({10, 3, 0});
    steps(1);
    // If the body's own pose won over the moved Transform, x would be back at 0 after this step.
    EXPECT_NEAR(b.transform().position().x, 10, 1e-3);
    EXPECT_GT(b.transform().position().y, 2.5f);
    // A kinematic body follows its Transform and pushes a resting ball.
    SceneObject& pusher = object("Pusher", {-3, 0.5f, 20});
    body(pusher, 1, true);
    box(pusher, {1, 1, 1});
    pusher.addComponent<Mover>().velocity = {2, 0, 0};
    SceneObject& target = ball("Target", {0, 0.5f, 20});
    steps(150);
    // 150 steps at 2 m/s carry the pusher 6 m, from x = -3 to 3, unchanged by the ball in its way.
    EXPECT_NEAR(pusher.transform().position().x, 3, 0.01f);
    // The pusher is moved only through its Transform, so its body has to derive this velocity from
    // the change in position.
    EXPECT_NEAR(pusher.getComponent<Rigidbody>()->velocity().x, 2, 0.01f);
    EXPECT_GT(target.transform().position().x, 3);
    // Colliders on a child form one body with it: a table with four legs stands on them.
    SceneObject& table = object("Table", {0, 3, -20});
    body(table, 10);
    box(table, {2, 0.2f, 2});
    for (int i = 0; i < 4; ++i) {
        // The two low bits of the index choose the signs of x and z, one leg for each corner.
        SceneObject& leg =
            object("Leg", {i % 2 ? 0.9f : -0.9f, 2.5f, -20 + (i / 2 ? 0.9f : -0.9f)}, &table.transform());
        box(leg, {0.1f, 1, 0.1f});
    }
    steps(150);
    // The legs are 1 high with centres 0.5 below the table's, so their feet are 1 below it and it
    // comes to rest at y = 1.
    EXPECT_NEAR(table.transform().position().y, 1.0f, 0.03f);
    EXPECT_NEAR(table.transform().up().y, 1.0f, 1e-3);
    // Ball, Pusher, Target and Table. The ground has no Rigidbody, and the legs belong to the
    // table's body.
    EXPECT_EQ(world().bodyCount(), 4);
}

TEST_F(PhysicsTest, AMovedStaticColliderIsHitWhereItNowStands) {
    // Static bounds are not recomputed every step: a static collider that moves, by itself or with the plain
    // object above it, must still be found by rays and bodies at its new place, and no longer at its old one.
    SceneObject& plinth = object("Plinth", {0, 0, 0});
    box(plinth, {2, 1, 2});
    // The holder has neither collider nor body, so moving it reaches the shelf's collider only
    // through the hierarchy.
    SceneObject& holder = object("Holder", {0, 0, 20});
    SceneObject& shelf = object("Shelf", {0, 0, 20}, &holder.transform());
    box(shelf, {2, 1, 2});
    steps(2);
    // Both moves write the field directly, with no call that tells the physics world; the steps
    // have to find them.
    plinth.transform().localPosition = {30, 0, 0};
    holder.transform().localPosition = {30, 0, 20};
    steps(10);
    for (const Vec3& at : {Vec3{30, 0, 0}, Vec3{30, 0, 20}}) {
        EXPECT_TRUE(world().raycast(at + Vec3{0, 5, 0}, vec3::down, 10)) << at.z;
        // The second ray is 30 back along x, over the old place, where stale bounds would still
        // give a hit.
        EXPECT_FALSE(world().raycast(at + Vec3{-30, 5, 0}, vec3::down, 10)) << at.z;
    }
    SceneObject& dropped = ball("Dropped", {30, 3, 20});
    steps(100);
    // The shelf's top is at 0.5 and the ball's radius is 0.5. There is no ground in this scene, so
    // a missed shelf would let the ball fall on.
    EXPECT_NEAR(dropped.transform().position().y, 1, 0.05f);
}

TEST_F(PhysicsTest, ASleepingBodyIsFoundAndPushedWhereItLies) {
    // Only active objects get their bounds updated each step: a body asleep must still be found where its
    // Transform put it, and a body rolling into it must push it in the step the contact begins.
    ground();
    SceneObject& crate = object("Crate", {0, 0.5f, 0});
    Rigidbody& crateBody = body(crate, 1);
    box(crate, {1, 1, 1});
    auto& crateLog = crate.addComponent<Recorder>();
    // Steps until the crate sleeps, for at most 400 steps or 8 s. The assertion inside leaves only
    // the lambda, though it still fails the test.
    auto settle = [&] {
        for (int i = 0; i < 400 && !crateBody.isSleeping(); ++i) steps(1);
        ASSERT_TRUE(crateBody.isSleeping());
    };
    settle();
    crate.transform().setPosition({10, 0.5f, 0});
    steps(1);
    auto down = [&](float x) { return world().raycast({x, 5, 0}, vec3::down, 10); };
    ASSERT_TRUE(down(10));
    EXPECT_EQ(down(10)->object, &crate);
    // The ray at the old place still hits the ground, so the result can be read without a null
    // check.
    EXPECT_NE(down(0)->object, &crate);

    // The crate has to be asleep again, otherwise the ball would meet an active body and the case
    // would prove nothing.
    settle();
    SceneObject& bowl = ball("Bowl", {6, 0.5f, 0});
    // The ball touches the crate when its centre reaches x = 9, so 3 m at 8 m/s take about 19
    // steps of the 50 allowed.
    bowl.getComponent<Rigidbody>()->setVelocity({8, 0, 0});
    int step = 0;
    while (crateLog.count("collision enter Bowl") == 0 && step++ < 50) steps(1);
    ASSERT_EQ(crateLog.count("collision enter Bowl"), 1);
    // Read right after the step that logged the enter, so the push must have happened in that same
    // step.
    EXPECT_GT(crateBody.velocity().x, 1);
}

TEST_F(PhysicsTest, ATriggerMovedByItsTransformFiresWhereItNowStands) {
    // A trigger with no body sleeps in Bullet as static geometry does: moved by itself or by the plain object
    // above it, it must still open and close its pair with a body lying asleep, in the step it arrives.
    ground();
    SceneObject& crate = object("Crate", {0, 0.5f, 0});
    Rigidbody& crateBody = body(crate, 1);
    box(crate, {1, 1, 1});
    auto& crateLog = crate.addComponent<Recorder>();
    SceneObject& holder = object("Holder", {20, 0, 0});
    // The position is a world one, so under its holder the ring has the local offset (0, 0.5, 10).
    // Moving the holder to z = -10 therefore puts the ring on the crate at the origin, and z = -20
    // takes it 10 m past.
    SceneObject& ring = object("Ring", {20, 0.5f, 10}, &holder.transform());
    box(ring, {2, 2, 2}, true);
    SceneObject& flag = object("Flag", {-20, 0.5f, 0});
    box(flag, {2, 2, 2}, true);
    for (int i = 0; i < 400 && !crateBody.isSleeping(); ++i) steps(1);
    ASSERT_TRUE(crateBody.isSleeping());
    // A transform to move, its new local position, and the one event the crate should log for it.
    struct Move {
        Transform& moved;
        Vec3 to;
        const char* expect;
    };
    const Move moves[] = {{flag.transform(), {0, 0.5f, 0}, "trigger enter Flag"},
                          {flag.transform(), {-20, 0.5f, 0}, "trigger exit Flag"},
                          {holder.transform(), {0, 0, -10}, "trigger enter Ring"},
                          {holder.transform(), {0, 0, -20}, "trigger exit Ring"}};
    for (const Move& m : moves) {
        // The log is emptied for each move so that the count covers this step alone.
        crateLog.log.clear();
        m.moved.localPosition = m.to;
        steps(1);
        EXPECT_EQ(crateLog.count(m.expect), 1) << m.expect;
        // A trigger arriving or leaving must not wake the body it overlaps.
        EXPECT_TRUE(crateBody.isSleeping()) << m.expect;
    }
}

TEST_F(PhysicsTest, MeshCollidersAreStaticGround) {
    SceneObject& floor = object("Floor", {0, 0, 0});
    // The built-in plane is 10 m wide, so a scale of 4 makes it 40 m with its edges at 20 either
    // way: a ray at x = 18 hits and one at 21 misses.
    floor.transform().localScale = {4, 1, 4};
    floor.addComponent<MeshCollider>().shape = BuiltinShape::Plane;
    // The shape was chosen after the component was added, so it is synced before the ball is
    // dropped.
    world().syncNow();
    SceneObject& b = ball("Ball", {5, 2, 5});
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
    auto hit = world().raycast({18, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5, 1e-3);
    EXPECT_FALSE(world().raycast({21, 5, 0}, {0, -1, 0}));  // past the 40 m edge
    std::vector<Vec3> v;
    std::vector<int> idx;
    floor.getComponent<MeshCollider>()->appendWorldTriangles(v, idx);
    // Two triangles make the plane, and their vertices come out scaled into world space.
    ASSERT_EQ(idx.size(), 6u);
    EXPECT_NEAR(v[0].x, -20, 1e-4);
    Bounds bb = floor.getComponent<MeshCollider>()->bounds();
    EXPECT_NEAR(bb.extents.x, 20, 0.1f);
    // What a walkable-surface builder reads: static solids only, with their world triangles.
    SceneObject& crate = object("Crate", {0, 1, 0});
    box(crate, {2, 2, 2});
    SceneObject& zone = object("Zone", {0, 1, 0});
    box(zone, {2, 2, 2}, true);
    auto statics = world().staticColliders();
    // The floor and the crate, in creation order. The ball is left out for its body and the zone
    // for being a trigger.
    ASSERT_EQ(statics.size(), 2u);
    EXPECT_EQ(&statics[1]->object(), &crate);
    // The call appends to both lists, so the floor's triangles must be cleared first.
    v.clear();
    idx.clear();
    statics[1]->appendWorldTriangles(v, idx);
    // Six faces of two triangles with three indices each. The vertices must all lie on the surface
    // of a 2 m cube around (0, 1, 0), so the largest offset from its centre is 1.
    EXPECT_EQ(idx.size(), 36u);
    for (const Vec3& p : v) EXPECT_NEAR(std::max({std::abs(p.x), std::abs(p.y - 1), std::abs(p.z)}), 1, 1e-5);
}

TEST_F(PhysicsTest, RegisteredFieldsRoundTrip) {
    ResolveContext ctx;
    for (const char* name :
         {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "WheelCollider"}) {
        const TypeInfo* t = Registry::instance().find(name);
        ASSERT_TRUE(t) << name;
        SceneObject& o = engine().createObject(name);
        auto made = t->create();
        const Component& madeRef = *made;
        // The component is held by its base type, so the concrete type is read through a
        // reference. This has to come before the pointer is moved into the object.
        const std::type_info& dynamicType = typeid(madeRef);
        Component& c = o.attach(std::move(made), dynamicType);
        for (const FieldInfo& f : t->fields) {
            Json saved = f.access.save(&c);
            f.access.load(&c, saved, ctx);
            // What is saved after loading must equal what was loaded, so a field that loses or
            // alters its value on the way is named here.
            EXPECT_EQ(f.access.save(&c), saved) << name << "." << f.name;
        }
        // Only actions without an argument can be called with an empty value; they just have to
        // run on a fresh component.
        for (const ActionInfo& a : t->actions)
            if (a.arg == ArgKind::None) a.call(c, Json(), ctx);
    }
    Rigidbody rb;
    Registry::instance()
        .find("Rigidbody")
        ->field("constraints")
        ->access.load(&rb, Json::array({"FreezePositionY", "FreezeRotation"}), ctx);
    // A set bit is a free axis, positions in the low three bits and rotations above them. Freezing
    // y and all rotation leaves x and z, bits 0 and 2.
    EXPECT_EQ(rb.freeAxes(), 0b000101);
    // Steps the world with the components made above attached and their fields as loaded.
    steps(2);
}

}  // namespace
}  // namespace physics_test
