/*
 * Pins down the math library's conventions: axis directions, rotation order, angle ranges and the
 * scalar helpers. Rotations are compared by turning a sample vector, because different angles or
 * quaternions can describe the same rotation.
 */
#include <gtest/gtest.h>

#include "platform/math/math.h"

using namespace platform;

namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathTest, EulerAxesFollowTheWorldConventions) {
    expectNear(euler({0, 90, 0}) * Vec3(0, 0, 1), {1, 0, 0});   // yaw turns +z toward +x
    expectNear(euler({90, 0, 0}) * Vec3(0, 0, 1), {0, -1, 0});  // positive pitch looks down
    expectNear(euler({0, 0, 90}) * Vec3(1, 0, 0), {0, 1, 0});   // roll about +z
    // yaw . pitch . roll: roll first
    Quat composed = euler({30, 45, 60});
    Quat byHand = euler({0, 45, 0}) * euler({30, 0, 0}) * euler({0, 0, 60});
    expectNear(composed * Vec3(1, 2, 3), byHand * Vec3(1, 2, 3));
}

TEST(MathTest, EulerAnglesReadBackInRange) {
    for (Vec3 e : {Vec3(10, 20, 30), Vec3(-10, -20, -30), Vec3(80, 350, 5), Vec3(0, 180, 0)}) {
        // The angles may differ from those put in, since -10 has to come back within 0 to 360.
        // What must survive the round trip is the rotation, so both are applied to one vector.
        Vec3 back = eulerAngles(euler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        expectNear(euler(back) * Vec3(1, 2, 3), euler(e) * Vec3(1, 2, 3), 1e-3f);
    }
}

TEST(MathTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(inverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(moveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(moveTowards(9, 10, 3), 10);
    // The value climbs to 2 and then falls back, so 3.5 gives 4 - 3.5 = 0.5.
    EXPECT_FLOAT_EQ(pingPong(3.5f, 2), 0.5f);
    EXPECT_FLOAT_EQ(deltaAngle(350, 10), 20);
    // The angle is wrapped before it is clamped: -370 becomes -10, which is within the limits.
    EXPECT_FLOAT_EQ(clampAngle(-370, -180, 180), -10);
    EXPECT_FLOAT_EQ(clampAngle(200, -180, 180), 180);
    float v = 0, x = 0;
    // v carries the velocity from step to step, and 600 steps of 1/60 make ten seconds, ample for
    // a smoothing time of 0.3.
    for (int i = 0; i < 600; ++i) x = smoothDamp(x, 10, v, 0.3f, 1.0f / 60);
    EXPECT_NEAR(x, 10, 1e-3);
    EXPECT_NEAR(v, 0, 1e-3);
}

TEST(MathTest, LookRotationFacesItsTarget) {
    expectNear(lookRotation({1, 0, 1}) * Vec3(0, 0, 1), glm::normalize(Vec3(1, 0, 1)));
    EXPECT_NEAR(angle({0, 0, 1}, {1, 0, 0}), 90, 1e-3);
    EXPECT_NEAR(signedAngle({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 90, 1e-3);
}

}  // namespace
