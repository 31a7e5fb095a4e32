// The helicopter's flight: the lift for every held set of letters, the speed caps, the glide to rest, the
// level body under a tilting model, the panel's letters, and the gun's shots.
#include <gtest/gtest.h>

#include "game/vehicles/heli_movement.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::HeliKeys;
using game::HeliMovementScript;

namespace {

// Checks the helicopter script at two levels. The table below calls lift() directly on a script
// that sits in no scene, one set of held letters per row. The fixture tests load a small sky
// scene, press and release letters through HeliGo and HeliStop, let the engine run and read the
// outcome from the rigidbody, the model's transform or the count of live shots. A letter stays
// held until HeliStop, so later phases of a test start from the motion the earlier ones left.
TEST(HeliLift, EveryHeldSetOfLettersGetsItsLift) {
    struct Case {
        const char* held;
        float lift;
        bool hovering;
    };
    const Case cases[] = {
        {"", 98, true},                                 // hovering sinks slowly: 98 against a weight of 98.1
        {"J", 98, true},                                // turning alone is still hovering
        {"I", 450, false},      {"IWADK", 450, false},  // climbing wins over everything
        {"K", -200, false},     {"KW", -200, false},     {"A", 98.002f, false},   {"D", 98.002f, false},
        {"AJ", 98.002f, false}, {"W", 98.001f, false},   {"S", 98.001f, false},   {"WJ", 98.005f, false},
        {"SL", 98.005f, false}, {"WA", 98.002f, false},  {"WAJ", 98.003f, false}, {"SDL", 98.003f, false},
        {"WS", 98.001f, false}, {"WSJ", 98.005f, false}, {"WSA", 98.001f, false}, {"WSDL", 98.003f, false},
    };
    HeliMovementScript flight;
    for (const Case& c : cases) {
        HeliKeys k;
        // A letter's place in the string does not matter, as it only sets its flag. A character
        // without a case is skipped silently, so a typo in the table would test a smaller set.
        for (const char* p = c.held; *p; ++p) switch (*p) {
                case 'W':
                    k.W = true;
                    break;
                case 'S':
                    k.S = true;
                    break;
                case 'A':
                    k.A = true;
                    break;
                case 'D':
                    k.D = true;
                    break;
                case 'I':
                    k.I = true;
                    break;
                case 'J':
                    k.J = true;
                    break;
                case 'K':
                    k.K = true;
                    break;
                case 'L':
                    k.L = true;
                    break;
            }
        // Starts as the opposite of the expected answer, so lift() has to write the flag in both
        // directions for the check to pass.
        bool hovering = !c.hovering;
        EXPECT_FLOAT_EQ(flight.lift(k, hovering), c.lift) << "held \"" << c.held << "\"";
        EXPECT_EQ(hovering, c.hovering) << "held \"" << c.held << "\"";
    }
}

class HeliFlightTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Mass 10 gives the weight of 98.1 that the lifts are balanced against. The gun sits at z
        // 5, clear of the body's box, which ends at z 3. The shot is an inactive template.
        scene("Sky", R"(
          {"id": "heli", "name": "Heli", "position": [0, 100, 0],
           "components": [{"type": "Rigidbody", "mass": 10, "constraints": ["FreezeRotation"]},
                          {"type": "BoxCollider", "size": [2, 2, 6]},
                          {"type": "HeliMovementScript", "heliObject": "#model:Transform", "gndak": "#shot",
                           "kord": "#gun:Transform"}],
           "children": [{"id": "model", "name": "Model"}, {"id": "gun", "name": "Gun", "position": [0, 0, 5]}]},
          {"id": "shot", "name": "Shot", "active": false,
           "components": [{"type": "Rigidbody", "mass": 0.1, "useGravity": false},
                          {"type": "SphereCollider", "radius": 0.1}, {"type": "Explosion"}]})");
        load("Sky");
        flight = &component<HeliMovementScript>("Heli");
        body = &component<Rigidbody>("Heli");
    }
    float horizontalSpeed() {
        // Height changes are dropped so that climbing or sinking does not count as flight speed.
        Vec3 v = body->velocity();
        v.y = 0;
        return magnitude(v);
    }
    HeliMovementScript* flight = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(HeliFlightTest, ForwardAndSidewaysSpeedsSettleUnderTheirCapsAndTheBodyGlidesToRest) {
    flight->HeliGo("W");
    seconds(3);
    const float forward = horizontalSpeed();
    seconds(2);
    // The cap pulls a tenth of the excess over 10 off each step against the forward force's 1 m/s a step.
    EXPECT_NEAR(horizontalSpeed(), forward, 0.2f) << "settled";
    // The pull balances the push where a tenth of the excess equals 1 m/s, that is at 10 + 10 =
    // 20.
    EXPECT_GT(forward, 15);
    EXPECT_LT(forward, 21);
    EXPECT_NEAR(body->velocity().y, 0, 0.5f) << "moving holds the height";
    flight->HeliStop("W");
    seconds(4);
    // The whole velocity is measured, slow sink included: 0.1 short on mass 10 is 0.01 m/s each
    // second, about 0.09 over these 9 seconds, so it fits under 0.3.
    EXPECT_LT(magnitude(body->velocity()), 0.3f) << "glides to rest";

    flight->HeliGo("D");
    seconds(4);
    const float sideways = horizontalSpeed();
    EXPECT_GT(sideways, 8);
    EXPECT_LT(sideways, 12) << "the sideways cap is lower than the forward one";
    EXPECT_LT(sideways, forward - 5);
}

TEST_F(HeliFlightTest, HoveringSinksSlowlyAndClimbingAndSinkingAreStrong) {
    const float start = object("Heli").transform().position().y;
    seconds(2);
    const float sunk = start - object("Heli").transform().position().y;
    EXPECT_GT(sunk, 0) << "98 against 98.1 sinks";
    // 0.01 m/s² for 2 s is about 0.02 m.
    EXPECT_LT(sunk, 0.1f);
    flight->HeliGo("I");
    seconds(0.5f);
    // (450 - 98.1) / 10 is about 35 m/s², so half a second gives some 17 m/s before any damping.
    EXPECT_GT(body->velocity().y, 10);
    flight->HeliStop("I");
    flight->HeliGo("K");
    seconds(1);
    EXPECT_LT(body->velocity().y, -10);
}

TEST_F(HeliFlightTest, TurningTiltsOnlyTheModelAndOtherStringsChangeNothing) {
    flight->HeliGo("L");
    flight->HeliGo("W");
    flight->HeliGo("x");
    flight->HeliGo("WW");
    seconds(0.2f);  // 10 steps of 2.5 degrees
    flight->HeliStop("L");
    // The wanted angle is a plain sum of steps and can be compared exactly; the current angle
    // follows it with a lag, hence the wait and the wider tolerance below.
    EXPECT_FLOAT_EQ(flight->wantedYRotation, 25);
    seconds(1.5f);
    EXPECT_NEAR(flight->currentYRotation, 25, 0.5f);
    const Vec3 level = object("Heli").transform().eulerAngles();
    EXPECT_NEAR(level.x, 0, 1e-3);
    EXPECT_NEAR(level.z, 0, 1e-3);
    EXPECT_NEAR(object("Heli/Model").transform().eulerAngles().x, 20, 1) << "the model leans into the flight";
    flight->HeliStop("W");
    flight->HeliStop("nonsense");
    seconds(2);
    EXPECT_NEAR(object("Heli/Model").transform().eulerAngles().x, 0, 1) << "and back to level";
}

TEST_F(HeliFlightTest, FiringShootsEveryPointFourSecondsOnceHowEverOftenPressedAndShotsLiveThreeSeconds) {
    auto shots = [&] {
        int n = 0;
        // The activeSelf test keeps the inactive template, which is also called Shot, out of the
        // count.
        for (Rigidbody* b : engine().findObjectsOfType<Rigidbody>())
            if (b->object().name == "Shot" && b->object().activeSelf()) ++n;
        return n;
    };
    flight->Haytnvi();
    // A second press without a release must not start a second round of firing, which would show
    // as two shots after one frame.
    flight->Haytnvi();
    frames(1);
    EXPECT_EQ(shots(), 1);
    seconds(1.0f);  // shots at 0, 0.4, 0.8
    EXPECT_EQ(shots(), 3);
    flight->Hangist();
    seconds(1.0f);
    EXPECT_EQ(shots(), 3) << "released: no more shots, the flying ones go on";
    seconds(1.2f);  // 3.2 s after the first shot
    // The second shot, fired at 0.4, lasts until 3.4.
    EXPECT_EQ(shots(), 2) << "the first lived its 3 seconds";
    // Now about 3.9 s: the last shot, fired at 0.8, ended at 3.8.
    seconds(0.7f);
    EXPECT_EQ(shots(), 0);
}

}  // namespace
