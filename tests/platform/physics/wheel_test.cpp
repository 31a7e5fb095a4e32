#include <gtest/gtest.h>

#include "platform/core/reflection.h"
#include "tests/platform/physics/physics_support.h"

namespace physics_test {
namespace {

// Rewrites the wheels' friction every physics step as the car drive model does: its slip value settles toward
// 0.01 at rest and 1.5 when moving, stiffness is 2 / slip (200 when parked), and sideways grip grows with
// speed.
struct DriveModelFriction : Component {
    WheelCollider* wheels[4] = {};
    Rigidbody* body = nullptr;
    float slip = 0;
    float steer = 0;  // -1 .. 1, as the model's steering input
    void fixedUpdate() override {
        float speed = glm::length(body->velocity()) * 2.7f;
        for (WheelCollider* w : wheels) {
            float target = speed <= 0.01f ? 0.01f : speed <= 100 ? 1.5f : std::abs(steer) + 1;
            slip = moveTowards(slip, target, 0.02f);
            w->forwardFriction.asymptoteValue = 5000;
            w->forwardFriction.extremumSlip = 2;
            w->forwardFriction.asymptoteSlip = 20;
            w->forwardFriction.stiffness = 2 / slip;
            w->sidewaysFriction.asymptoteValue = 7500;
            w->sidewaysFriction.asymptoteSlip = 2;
            w->sidewaysFriction.stiffness = 2 / slip;
            w->sidewaysFriction.extremumSlip = std::abs(steer) + 0.3f;
            w->sidewaysFriction.extremumValue =
                std::clamp(w->sidewaysFriction.extremumValue * speed / 50, 1.0f, 3.0f);
        }
    }
};

// A four-wheel test car with the drive model's suspension and friction settings.
struct TestCar {
    SceneObject* root = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};  // front right, front left, back right, back left
    DriveModelFriction* friction = nullptr;

    float speedKmh() const { return glm::length(body->velocity()) * 3.6f; }
    float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
    void drive(float rearTorque, float brake = 0, float steer = 0) {
        for (int i = 0; i < 4; ++i) {
            wheels[i]->motorTorque = i >= 2 ? rearTorque : 0;
            wheels[i]->brakeTorque = brake;
            wheels[i]->steerAngle = i < 2 ? steer : 0;
        }
        friction->steer = steer / 25;  // the model's steering input for its largest angle
    }
};

class WheelTest : public PhysicsTest {
  protected:
    TestCar makeCar(Vec3 at, float yaw = 0) {
        TestCar car;
        car.root = &object("Car", at);
        car.root->transform().setEulerAngles({0, yaw, 0});
        car.body = &body(*car.root, 1500);
        car.body->centerOfMass = {0, -0.3f, 0};
        box(*car.root, {1.8f, 0.8f, 4.2f});
        const Vec3 mounts[4] = {
            {0.8f, -0.2f, 1.4f}, {-0.8f, -0.2f, 1.4f}, {0.8f, -0.2f, -1.4f}, {-0.8f, -0.2f, -1.4f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject& w = engine().createObject("WheelCollider", &car.root->transform());
            w.transform().localPosition = mounts[i];
            auto& wc = w.addComponent<WheelCollider>();
            wc.radius = 0.35f;
            wc.mass = 20;
            wc.suspensionDistance = 0.3f;
            wc.spring = 25000;
            wc.damper = 1500;
            car.wheels[i] = &wc;
        }
        car.friction = &car.root->addComponent<DriveModelFriction>();
        car.friction->body = car.body;
        std::copy(std::begin(car.wheels), std::end(car.wheels), car.friction->wheels);
        return car;
    }
    // Runs physics steps while `keepGoing` holds, at most `limit` seconds; returns the time taken.
    template <class F>
    float runWhile(F keepGoing, float limit) {
        float t = 0;
        while (t < limit && keepGoing()) {
            steps(1);
            t += 0.02f;
        }
        return t;
    }
};

TEST_F(WheelTest, SettlesWhenParkedWithoutJitter) {
    ground();
    TestCar car = makeCar({0, 1.0f, 0});
    steps(150);
    float minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 50; ++i) {
        steps(1);
        minY = std::min(minY, car.root->transform().position().y);
        maxY = std::max(maxY, car.root->transform().position().y);
    }
    EXPECT_LT(maxY - minY, 0.002f);
    EXPECT_LT(glm::length(car.body->velocity()), 0.02f);
    EXPECT_GT(car.root->transform().up().y, 0.999f);
    for (WheelCollider* w : car.wheels) {
        EXPECT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.force, 1500 * 9.81f / 4, 300);  // each wheel carries about a quarter
        ASSERT_TRUE(hit.collider);
        EXPECT_EQ(hit.collider->object().name, "Ground");
        EXPECT_NEAR(hit.normal.y, 1, 1e-4);
        EXPECT_NEAR(w->compression(), hit.force / 25000, 0.01f);
        Vec3 p;
        Quat r;
        w->getWorldPose(p, r);
        EXPECT_NEAR(p.y, 0.35f, 0.01f);  // the hub stands a radius above the road
    }
}

// Unloading a car (deferred destruction, or immediate as a scene change does) must leave the world holding no
// wheel: the next steps would read freed memory.
TEST_F(WheelTest, DestroyedCarLeavesNoWheelBehind) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "deferred");
        SceneObject& g = ground();
        TestCar car = makeCar({0, 1.0f, 0});
        steps(5);
        if (immediate)
            engine().destroyImmediate(*car.root);
        else
            engine().destroy(*car.root);
        steps(5);
        engine().destroyImmediate(g);
    }
}

// A district streamed out under a parked car: until the next step the wheel must not hand out the freed
// ground as what it stands on.
TEST_F(WheelTest, GroundDestroyedUnderTheWheelIsNoLongerItsHit) {
    SceneObject& g = ground();
    TestCar car = makeCar({0, 1.0f, 0});
    steps(20);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->getGroundHit(hit));
    engine().destroyImmediate(g);
    EXPECT_FALSE(car.wheels[0]->getGroundHit(hit));
}

// A city's ground is one big box, scaled, far from the origin: the suspension reads it as precisely as a
// small one, so a car neither hops at rest nor wanders off a straight line.
TEST_F(WheelTest, ACitySizedGroundHoldsTheCarAsSteadily) {
    SceneObject& g = object("Ground", {0, 19.5f, 380});
    g.transform().localScale = {1700, 1, 600};
    box(g, {1, 1, 1});
    TestCar car = makeCar({-735, 20.9f, 232});
    steps(150);
    float minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 50; ++i) {
        steps(1);
        minY = std::min(minY, car.root->transform().position().y);
        maxY = std::max(maxY, car.root->transform().position().y);
    }
    EXPECT_LT(maxY - minY, 0.002f);
    car.drive(600);
    runWhile([&] { return car.speedKmh() < 50; }, 30);
    EXPECT_LT(std::abs(car.root->transform().position().x + 735), 0.5f);
}

TEST_F(WheelTest, AcceleratesBrakesAndCircles) {
    ground();
    TestCar car = makeCar({0, 0.8f, 0});
    steps(50);
    // Plain motor torque on the back axle: 0 to 50 km/h.
    car.drive(600);
    float t = runWhile([&] { return car.speedKmh() < 50; }, 30);
    EXPECT_GT(t, 3.0f);
    EXPECT_LT(t, 12.0f);
    EXPECT_GT(car.forwardSpeed(), 13);
    EXPECT_GT(car.wheels[2]->rpm(), 300);                           // 50 km/h on 0.35 m wheels is ~380 rpm
    EXPECT_LT(std::abs(car.root->transform().position().x), 0.5f);  // straight
    // Brakes on every wheel stop it within a car's braking distance.
    Vec3 from = car.root->transform().position();
    car.drive(0, 3000);
    float stop = runWhile([&] { return glm::length(car.body->velocity()) > 0.05f; }, 20);
    float distance = glm::length(car.root->transform().position() - from);
    EXPECT_LT(stop, 4.0f);
    EXPECT_GT(distance, 6.0f);
    EXPECT_LT(distance, 30.0f);
    steps(50);
    EXPECT_LT(glm::length(car.body->velocity()), 0.02f);
    for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), 0, 1);

    // A steady circle: it turns all the way round and never leans over.
    float yaw = 0, minUp = 1;
    Vec3 lastFwd = car.root->transform().forward();
    for (int i = 0; i < 1500; ++i) {
        car.drive(car.speedKmh() < 25 ? 400.0f : 0.0f, 0, 20);
        steps(1);
        Vec3 f = car.root->transform().forward();
        yaw += signedAngle(lastFwd, f, vec3::up);
        lastFwd = f;
        minUp = std::min(minUp, car.root->transform().up().y);
    }
    EXPECT_GT(yaw, 360.0f);
    EXPECT_GT(minUp, 0.97f);
    EXPECT_GT(car.speedKmh(), 15);
}

TEST_F(WheelTest, ClimbsAGentleRamp) {
    ground();
    // A 6 degree ramp 30 m long, rising along +z from z = 20.
    SceneObject& ramp = object("Ramp", {0, 0, 0});
    const float angle = 6;
    ramp.transform().setEulerAngles({-angle, 0, 0});
    ramp.transform().setPosition({0, std::sin(angle * kDeg2Rad) * 15 - 0.5f, 20 + 15});
    box(ramp, {10, 1, 30});
    TestCar car = makeCar({0, 0.8f, 0});
    steps(50);
    car.drive(900);
    runWhile([&] { return car.root->transform().position().z < 40; }, 30);
    EXPECT_GT(car.root->transform().position().z, 40);
    EXPECT_GT(car.root->transform().position().y, 2.0f);
    // Parked on the slope with its brakes on, it holds.
    car.drive(0, 3000);
    steps(100);
    Vec3 held = car.root->transform().position();
    steps(100);
    EXPECT_LT(glm::length(car.root->transform().position() - held), 0.05f);
}

TEST_F(WheelTest, CruisesWithoutJitter) {
    ground();
    TestCar car = makeCar({0, 0.8f, 0});
    steps(50);
    car.drive(500);
    runWhile([&] { return car.speedKmh() < 40; }, 20);
    float maxPitchRoll = 0;
    for (int i = 0; i < 100; ++i) {
        car.drive(120);
        steps(1);
        Vec3 w = car.body->angularVelocity();
        maxPitchRoll = std::max(maxPitchRoll, std::sqrt(w.x * w.x + w.z * w.z));
    }
    EXPECT_LT(maxPitchRoll, 0.05f);
}

// ---------------------------------------------------------------- the scenario

// A trigger that runs a binding the first time something enters it.
struct TriggerBinding : Component {
    Binding onEnter;
    int entered = 0;
    void onTriggerEnter(Collider&) override {
        if (entered++ == 0) onEnter.invoke();
    }
};

TEST_F(WheelTest, BallOpensADoorAndACarCrossesTheFinish) {
    ground();
    SceneObject& door = object("Door", {0, 1, -10});
    box(door, {2, 2, 0.2f});
    SceneObject& pit = object("Pit", {0, 1, -6});
    box(pit, {2, 2, 2}, true);
    auto& opener = pit.addComponent<TriggerBinding>();
    opener.onEnter.object = &door;
    opener.onEnter.action = "SetActive";
    opener.onEnter.arg = false;
    ball("Ball", {0, 6, -6}, 0.3f);
    seconds(2);
    EXPECT_FALSE(door.activeSelf());
    EXPECT_FALSE(world().raycast({0, 1, -5}, {0, 0, -1}, 10, kDefaultRaycastLayers, QueryTriggers::Ignore));

    SceneObject& finish = object("Finish", {0, 1, 60});
    box(finish, {20, 4, 1}, true);
    auto& line = finish.addComponent<Recorder>();
    TestCar car = makeCar({0, 0.8f, 0});
    car.drive(600);
    seconds(15);
    EXPECT_EQ(line.count("trigger enter Car"), 1);
    EXPECT_GT(car.root->transform().position().z, 60);
}

}  // namespace
}  // namespace physics_test
