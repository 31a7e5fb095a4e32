// What the drive model shows and sounds beyond driving: brake and reverse lamps, and what a wheel does to the
// kind of ground under it (skid marks into a bounded pool, smoke or dust, squeal and rolling sounds).
#include <gtest/gtest.h>

#include "game/police/ai_vehicle.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/vehicle_control.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_components.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::GameControl;
using game::GroundKind;
using game::VehicleControl;
using game::VehicleStatus;

namespace {

class WheelEffectsTest : public game_testing::GameTest {
  protected:
    // The Chevrolet, driven by the player, on a flat ground tagged `groundTag`; `extra` adds objects.
    void spawn(const std::string& groundTag = "Untagged", const std::string& extra = "") {
        scene("Flat", R"({"name": "Ground", "tag": ")" + groundTag + R"(", "position": [0, -0.5, 0],
                "components": [{"type": "BoxCollider", "size": [600, 1, 600]}]},
              {"name": "Hub", "components": [{"type": "GameControl", "controlMode": "touch"}]},
              {"name": "Car", "template": "Car/Chevrolet", "position": [0, 1.2, -250]})" +
                          extra);
        load("Flat");
        car = &object("Car");
        model = car->getComponent<VehicleControl>();
        body = car->getComponent<Rigidbody>();
        ASSERT_TRUE(model && body);
        car->getComponent<game::AIVehicle>()->vehicleStatus = VehicleStatus::Player;
        seconds(2);
    }
    void pedals(float accel, bool handBrake = false, float steer = 0) {
        GameControl::accelFwd = accel > 0 ? accel : 0;
        GameControl::accelBack = accel < 0 ? accel : 0;
        GameControl::steerAmount = steer;
        GameControl::brake = handBrake;
        GameControl::shift = false;
    }
    template <class F>
    void runWhile(F keepGoing, float limit) {
        for (float t = 0; t < limit && keepGoing(); t += 1.0f / 60) frames(1);
    }
    float forwardSpeed() const { return glm::dot(body->velocity(), car->transform().forward()); }
    Light& lamp(const char* name) { return component<Light>(std::string("Car/Lamps/") + name); }
    const std::vector<GroundKind>& kinds() const { return model->carSetting.hitGround; }
    int marks() const {
        int n = 0;
        for (GroundMarks* m : GroundMarks::all()) n += static_cast<int>(m->quads().size());
        return n;
    }
    bool anySmoke() const {
        for (const auto& p : model->Particle)
            if (p && p->isPlaying()) return true;
        return false;
    }

    SceneObject* car = nullptr;
    VehicleControl* model = nullptr;
    Rigidbody* body = nullptr;
};

TEST(GroundKinds, AreFoundByTheGroundsTagWithPlainRoadForTheRest) {
    std::vector<GroundKind> kinds(3);
    kinds[0].tag = "Grass";
    kinds[1].tag = "Untagged";
    kinds[2].tag = "Sand";
    struct Case {
        std::vector<GroundKind> kinds;
        const char* tag;
        int kind;
    };
    const Case cases[] = {
        {kinds, "Sand", 2},
        {kinds, "Grass", 0},
        {kinds, "Untagged", 1},
        {kinds, "Vehicle", 1},  // anything unlisted drives like the road
        {{kinds[0], kinds[2]}, "Vehicle", -1},
        {{}, "Untagged", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(game::groundKindOf(c.kinds, c.tag), c.kind) << c.tag;
}

TEST_F(WheelEffectsTest, BrakeLampsLightWhileBrakingOrStandingAndReverseLampsWhileBacking) {
    spawn();
    auto lamps = [&](float brake, float reverse, const char* when) {
        for (const char* n : {"BrakeLightL", "BrakeLightR"}) {
            EXPECT_FLOAT_EQ(lamp(n).intensity, brake) << n << " " << when;
            EXPECT_EQ(lamp(n).enabled(), brake > 0) << n << " " << when;
        }
        for (const char* n : {"ReverseLightL", "ReverseLightR"}) {
            EXPECT_FLOAT_EQ(lamp(n).intensity, reverse) << n << " " << when;
            EXPECT_EQ(lamp(n).enabled(), reverse > 0) << n << " " << when;
        }
    };
    lamps(8, 0, "standing");
    pedals(1);
    seconds(2);
    lamps(0, 0, "driving on");
    // Lamps come up 0.5 a physics step: five steps in a tenth of a second.
    pedals(-1);
    seconds(0.1f);
    EXPECT_GT(lamp("BrakeLightL").intensity, 1.9f);
    EXPECT_LT(lamp("BrakeLightL").intensity, 3.6f);
    seconds(0.5f);
    lamps(8, 0, "the reverse pedal brakes");
    // Held on from rest the reverse pedal backs up: the brake lamps go out, the reverse lamps come on.
    runWhile([&] { return forwardSpeed() > -3; }, 8);
    seconds(0.5f);
    lamps(0, 8, "backing up");
    pedals(0);
    seconds(3);
    pedals(1);
    seconds(2);
    pedals(1, true);
    seconds(0.5f);
    lamps(8, 0, "hand brake");
    // An empty car switched off keeps its lamps as they were.
    car->getComponent<game::AIVehicle>()->vehicleStatus = VehicleStatus::EmptyOff;
    pedals(0);
    lamp("BrakeLightL").intensity = 3;
    seconds(1);
    EXPECT_FLOAT_EQ(lamp("BrakeLightL").intensity, 3);
}

// Per ground: whether a hard stop leaves marks, which kind's colour its smoke takes, and which sound plays
// while rolling (none: "").
struct Ground {
    const char* tag;
    bool marks;
    const char* kind;
    const char* rollingSound;
};

class WheelOnGround : public WheelEffectsTest, public testing::WithParamInterface<Ground> {};

TEST_P(WheelOnGround, HardStopSkidsAsTheGroundSays) {
    const Ground& g = GetParam();
    spawn(g.tag);
    const GroundKind& kind = kinds()[static_cast<size_t>(game::groundKindOf(kinds(), g.kind))];
    auto rolling = [&](const char* name) {
        return component<AudioSource>(std::string("Car/") + name).isPlaying();
    };
    pedals(1);
    runWhile([&] { return forwardSpeed() < 14; }, 12);
    // Rolling straight on (past the wheelspin of the upshift): no slide, only the ground's own rolling sound.
    const int launchMarks = marks();
    seconds(1);
    EXPECT_EQ(marks(), launchMarks);
    EXPECT_FALSE(anySmoke());
    for (const char* s : {"GrassSound", "DirtSound"})
        EXPECT_EQ(rolling(s), std::string(s) == g.rollingSound) << s;
    // The reverse pedal locks the wheels: they slide, smoke in the ground's colour, and mark it if it takes
    // marks.
    pedals(-1);
    seconds(0.4f);
    EXPECT_TRUE(anySmoke());
    for (const auto& p : model->Particle)
        if (p->isPlaying()) {
            EXPECT_EQ(p->color, kind.brakeColor);
        }
    if (kind.brakeSound) {
        EXPECT_TRUE(kind.brakeSound->isPlaying());
    }
    runWhile([&] { return forwardSpeed() > 0.3f; }, 6);
    if (g.marks) {
        EXPECT_GT(marks(), launchMarks + 8);
    } else {
        EXPECT_EQ(marks(), 0);
    }
    // At rest nothing slides any more.
    pedals(0);
    seconds(0.5f);
    EXPECT_FALSE(anySmoke());
    if (kind.brakeSound) {
        EXPECT_FALSE(kind.brakeSound->isPlaying());
    }
    EXPECT_FALSE(rolling("GrassSound"));
    EXPECT_FALSE(rolling("DirtSound"));
}

INSTANTIATE_TEST_SUITE_P(Grounds, WheelOnGround,
                         testing::Values(Ground{"Untagged", true, "Untagged", ""},
                                         Ground{"Building", true, "Untagged", ""},
                                         Ground{"Grass", true, "Grass", "GrassSound"},
                                         Ground{"Sand", true, "Sand", "DirtSound"},
                                         Ground{"Water", false, "Water", ""}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(WheelEffectsTest, SkidMarksShareTheScenesBoundedPool) {
    spawn("Untagged", R"(, {"name": "Marks", "components": [{"type": "GroundMarks", "capacity": 40}]})");
    // Hand-brake turns until the marks have filled the pool many times over.
    for (int i = 0; i < 6; ++i) {
        pedals(1);
        seconds(3);
        pedals(1, true, 1);
        seconds(2);
    }
    EXPECT_EQ(GroundMarks::all().size(), 1u) << "the wheels use the scene's pool, not one of their own";
    EXPECT_EQ(component<GroundMarks>("Marks").quads().size(), 40u);
}

TEST_F(WheelEffectsTest, WheelsMakeTheirPoolWhenTheSceneHasNone) {
    spawn();
    pedals(1);
    seconds(3);
    pedals(-1);
    seconds(1);
    ASSERT_EQ(GroundMarks::all().size(), 1u);
    EXPECT_EQ(GroundMarks::all()[0]->capacity, game::WheelSkidmarks::kPoolSize);
    EXPECT_GT(marks(), 0);
}

}  // namespace
