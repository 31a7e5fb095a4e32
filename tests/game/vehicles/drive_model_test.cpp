// The drive models on a flat test ground: how each player vehicle accelerates, stops, turns and stands,
// the gearbox's shift points, and the boost reserve.
#include <gtest/gtest.h>

#include "game/police/ai_vehicle.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/vehicle_control.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/render_components.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::AIVehicle;
using game::DriveModel;
using game::GameControl;
using game::VehicleStatus;

namespace {

class DriveModelTest : public game_testing::GameTest {
  protected:
    // A long flat ground, a touch-mode hub and one vehicle from its template, driven by the player.
    void spawn(const std::string& templ, float spawnY = 1.2f) {
        scene("Flat", R"(
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [600, 1, 600]}]},
          {"name": "Hub", "components": [{"type": "GameControl", "controlMode": "touch"}]},
          {"name": "Car", "template": ")" +
                          templ + R"(", "position": [0, )" + std::to_string(spawnY) + R"(, -250]})");
        load("Flat");
        car = &object("Car");
        model = car->getComponent<DriveModel>();
        ai = car->getComponent<AIVehicle>();
        body = car->getComponent<Rigidbody>();
        ASSERT_TRUE(model && ai && body);
        ai->vehicleStatus = VehicleStatus::Player;
        seconds(2);  // settle on the suspension
    }
    void pedals(float accel, float steer = 0, bool handBrake = false, bool boost = false) {
        GameControl::accelFwd = accel > 0 ? accel : 0;
        GameControl::accelBack = accel < 0 ? accel : 0;
        GameControl::steerAmount = steer;
        GameControl::brake = handBrake;
        GameControl::shift = boost;
    }
    float kmh() const { return glm::length(body->velocity()) * 3.6f; }
    Vec3 at() const { return car->transform().position(); }
    // Runs frames while `keepGoing` holds, at most `limit` seconds; returns the time taken.
    template <class F>
    float runWhile(F keepGoing, float limit) {
        float t = 0;
        while (t < limit && keepGoing()) {
            frames(1);
            t += 1.0f / 60;
        }
        return t;
    }

    SceneObject* car = nullptr;
    DriveModel* model = nullptr;
    AIVehicle* ai = nullptr;
    Rigidbody* body = nullptr;
};

struct Figures {
    const char* vehicle;
    float to50;    // most seconds from rest to 50 km/h
    float stop50;  // most metres to stop from 50 km/h with the reverse pedal
    float circle;  // most metres across a full-lock circle at walking pace
    float creep;   // most metres moved in 5 s parked on the flat
    float spawnY = 1.2f;
};

class DriveFigures : public DriveModelTest, public testing::WithParamInterface<Figures> {};

TEST_P(DriveFigures, AcceleratesStopsTurnsAndStandsStill) {
    const Figures& f = GetParam();
    spawn(std::string("Car/") + f.vehicle, f.spawnY);
    // Parked with nothing pressed: no creep.
    Vec3 parked = at();
    seconds(5);
    EXPECT_LT(glm::length(at() - parked), f.creep) << "creeps when parked";

    pedals(1);
    float t = runWhile([&] { return kmh() < 50; }, 20);
    EXPECT_LT(t, f.to50) << "0-50 km/h";
    EXPECT_GT(t, 1.0f) << "0-50 km/h";
    EXPECT_LT(std::abs(at().x), 1.0f) << "runs straight";

    Vec3 from = at();
    pedals(-1);
    runWhile([&] { return kmh() > 0.5f; }, 10);
    pedals(0);
    float stop = glm::length(at() - from);
    EXPECT_LT(stop, f.stop50) << "stopping distance from 50 km/h";
    EXPECT_GT(stop, 3.0f);

    // A full-lock circle at walking pace: the widest extent of the path is its diameter.
    float minX = 1e9f, maxX = -1e9f, yawTurned = 0, minUp = 1;
    Vec3 lastFwd = car->transform().forward();
    for (int i = 0; i < 60 * 40 && yawTurned < 400; ++i) {
        pedals(kmh() < 12 ? 0.6f : 0, 1);
        frames(1);
        Vec3 fwd = car->transform().forward();
        yawTurned += signedAngle(lastFwd, fwd, vec3::up);
        lastFwd = fwd;
        minX = std::min(minX, at().x);
        maxX = std::max(maxX, at().x);
        minUp = std::min(minUp, car->transform().up().y);
    }
    EXPECT_GT(yawTurned, 360) << "turns all the way round";
    EXPECT_LT(maxX - minX, f.circle) << "turning circle";
    EXPECT_GT(minUp, 0.9f) << "stays on its wheels";
}

INSTANTIATE_TEST_SUITE_P(PlayerVehicles, DriveFigures,
                         testing::Values(Figures{"Chevrolet", 6.5f, 12, 16, 0.02f},
                                         Figures{"SportBike2", 6.5f, 12, 14, 0.1f},
                                         Figures{"Quadrobike2", 6.5f, 12, 12, 0.02f},
                                         Figures{"Cybertruck", 7.5f, 14, 20, 0.02f},
                                         Figures{"Truck03", 12, 20, 26, 0.02f, 2.2f},
                                         Figures{"Lamba (police)", 6.5f, 12, 16, 0.02f}),
                         [](const auto& info) {
                             std::string n = info.param.vehicle;
                             return n.substr(0, n.find(' '));
                         });

TEST_F(DriveModelTest, GearboxShiftsAtItsEngineSpeeds) {
    spawn("Car/Chevrolet");
    // From rest the forward pedal engages gear 1, the reverse pedal reverse.
    pedals(-1);
    seconds(1);
    EXPECT_EQ(model->currentGear, 0);
    EXPECT_FALSE(model->NeutralGear);
    EXPECT_LT(glm::dot(body->velocity(), car->transform().forward()), -0.5f) << "reverses";
    pedals(0);
    seconds(3);
    pedals(1);
    seconds(0.2f);
    EXPECT_EQ(model->currentGear, 1);
    // Each upshift happens with the engine above 2500 rpm, each downshift below 1500.
    int gear = model->currentGear;
    float rpmBefore = model->motorRPM;
    int ups = 0, downs = 0;
    auto watch = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            rpmBefore = model->motorRPM;
            frames(1);
            if (model->currentGear > gear) {
                ++ups;
                EXPECT_GT(rpmBefore, 2400) << "up into " << model->currentGear;
            } else if (model->currentGear < gear) {
                ++downs;
                EXPECT_LT(rpmBefore, 1600) << "down into " << model->currentGear;
            }
            gear = model->currentGear;
        }
    };
    watch(12);
    EXPECT_GE(ups, 2);
    pedals(0);
    watch(15);
    EXPECT_GE(downs, 1);
    EXPECT_EQ(model->currentGear, 1);
}

TEST_F(DriveModelTest, BoostDrainsFromGearTwoAboveFortyAndRechargesPastTwenty) {
    spawn("Car/Chevrolet");
    pedals(1, 0, false, true);
    // Below speed 40 the boost holds its reserve.
    runWhile([&] { return model->speed < 30; }, 10);
    EXPECT_EQ(model->powerShift, 100);
    EXPECT_FALSE(model->nitro_fx);
    const auto& exhausts = static_cast<game::VehicleControl*>(model)->carParticles;
    ASSERT_TRUE(exhausts.shiftParticle1 && exhausts.shiftParticle2);
    EXPECT_FALSE(exhausts.shiftParticle1->isPlaying());
    runWhile([&] { return model->speed < 41; }, 10);
    ASSERT_GE(model->currentGear, 2);
    frames(1);
    EXPECT_TRUE(exhausts.shiftParticle1->isPlaying() && exhausts.shiftParticle2->isPlaying())
        << "boost flames";
    // Four wheels each drain 10 a second: empty in about 2.5 s.
    // Four wheels each drain 10 a second: empty in about 2.5 s, and then the boost is off.
    float t = runWhile([&] { return model->shifmotor; }, 10);
    EXPECT_NEAR(t, 2.5f, 0.15f);
    EXPECT_LT(model->powerShift, 1);
    EXPECT_TRUE(model->nitro_fx);
    // Held on, it stays off until the reserve passes 20 (four wheels recharge 5 a second each).
    EXPECT_FALSE(exhausts.shiftParticle1->isPlaying()) << "an empty reserve puts the flames out";
    t = runWhile([&] { return !model->shifmotor; }, 10);
    EXPECT_NEAR(t, 1.0f, 0.1f);
    // Let go, it recharges to full.
    pedals(0);
    seconds(5);
    EXPECT_EQ(model->powerShift, 100);
}

TEST_F(DriveModelTest, OnlyThePlayersStatusTakesThePedals) {
    spawn("Car/Chevrolet");
    pedals(1);
    for (VehicleStatus s : {VehicleStatus::EmptyOn, VehicleStatus::AI}) {
        ai->vehicleStatus = s;
        ai->AIAccel = 0;
        seconds(2);
        EXPECT_LT(kmh(), 0.5f) << static_cast<int>(s);
        EXPECT_EQ(ai->AIActive, s == VehicleStatus::AI);
    }
    ai->setEnabled(false);  // hold the AI's outputs where the test puts them
    ai->AIBrake = false;
    ai->AIAccel = 1;  // the traffic AI's own pedal drives it
    seconds(2);
    EXPECT_GT(kmh(), 10);
    EXPECT_NEAR(ai->vehicleSpeed, model->speed, 1e-3);
}

TEST_F(DriveModelTest, TopSpeedHoldsAtTheLimit) {
    spawn("Car/Chevrolet");
    model->speed = 0;
    static_cast<game::VehicleControl*>(model)->carSetting.LimitForwardSpeed = 60;
    pedals(1);
    seconds(12);
    EXPECT_LT(model->speed, 66);
    EXPECT_GT(model->speed, 52);
}

}  // namespace

// The ship drives on a hidden floor that only its wheels touch: its wheels take that layer, a car's keep
// the car's.
TEST_F(DriveModelTest, AShipsWheelsAreOnTheShipWheelsLayerAndACarsOnItsOwn) {
    scene("Harbour", R"(
      {"name": "Ship", "tag": "Ship", "template": "Car/Chevrolet", "position": [0, 1.2, 0]},
      {"name": "Car", "template": "Car/Chevrolet", "position": [10, 1.2, 0]})");
    load("Harbour");
    frames(1);
    const int carLayer = object("Car").layer();
    ASSERT_NE(carLayer, 14);
    for (auto [name, layer] : {std::pair{"Ship", 14}, std::pair{"Car", carLayer}}) {
        const auto wheels = object(name).getComponentsInChildren<WheelCollider>(true);
        ASSERT_EQ(wheels.size(), 4u) << name;
        for (const WheelCollider* w : wheels) EXPECT_EQ(w->object().layer(), layer) << name;
    }
}
