// The horse riding kit on real physics: mounting in the zone, galloping, standing, dismounting, swimming.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/kits/horse.h"
#include "platform/kits/register_kits.h"
#include "platform/physics/physics_world.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;

class HorseTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The kit's component types are registered for each test before any of them is added to an
        // object.
        registerKitsTypes();
    }

    // A boxy horse with a saddle and a mount zone around it, standing at `at`.
    HorseController& makeHorse(Vec3 at) {
        SceneObject& h = engine().createObject("Horse");
        h.transform().setPosition(at);
        h.addComponent<Rigidbody>().mass = 400;
        auto& body = h.addComponent<BoxCollider>();
        // Centre 0.8 with height 1.6 puts the underside of the box at the object's origin, so a y
        // position of 0 means standing on ground at 0.
        body.center = {0, 0.8f, 0};
        body.size = {0.8f, 1.6f, 2.2f};
        SceneObject& saddle = engine().createObject("Saddle", &h.transform());
        saddle.transform().localPosition = {0, 1.7f, 0};
        SceneObject& zone = engine().createObject("MountZone", &h.transform());
        auto& trigger = zone.addComponent<BoxCollider>();
        trigger.isTrigger = true;
        trigger.center = {0, 1, 0};
        // The zone reaches 2.5 to each side, so riders placed at x = 2 start inside it while
        // staying clear of the horse's body, which ends at 0.4.
        trigger.size = {5, 3, 5};
        auto& horse = h.addComponent<HorseController>();
        // Wired up by hand before the first frame, the way a scene would set these references.
        horse.saddle = &saddle;
        horse.mountZone = &trigger;
        return horse;
    }
    HorseRider& makeRider(Vec3 at) {
        SceneObject& p = engine().createObject("Player");
        p.transform().setPosition(at);
        auto& rb = p.addComponent<Rigidbody>();
        rb.mass = 70;
        // Without the frozen rotation the capsule could tip over, and the rider's position checks
        // would depend on how it fell.
        rb.constraints = {RigidbodyConstraint::FreezeRotation};
        auto& capsule = p.addComponent<CapsuleCollider>();
        capsule.center = {0, 0.9f, 0};
        capsule.radius = 0.3f;
        capsule.height = 1.8f;
        return p.addComponent<HorseRider>();
    }
    void ground(float size = 400) {
        SceneObject& g = engine().createObject("Ground");
        // The box is 1 thick and centred at -0.5, so its top face lies at y = 0.
        g.transform().setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().size = {size, 1, size};
    }
    // One press of a virtual button, as the mount button or a script delivers it.
    void tap(const std::string& name) {
        input().pressVirtualButton(name);
        // A frame between press and release lets the button be seen as held. The second frame
        // delivers the release, so after tap() the button is up again.
        frames(1);
        input().releaseVirtualButton(name);
        frames(1);
    }
};

TEST_F(HorseTest, MountGallopStopAndDismount) {
    ground();
    HorseController& horse = makeHorse({0, 0, 0});
    HorseRider& rider = makeRider({2, 0, 0});
    Rigidbody& riderBody = *rider.getComponent<Rigidbody>();
    // Gives physics time to settle both bodies and to notice the rider inside the trigger;
    // horseInReach() depends on that overlap.
    frames(10);
    ASSERT_EQ(rider.horseInReach(), &horse);
    EXPECT_TRUE(horse.grounded);
    // `stop` is a static member shared by all horses, which is why it is read through the class.
    EXPECT_TRUE(HorseController::stop);

    tap("Mount");
    ASSERT_TRUE(rider.mounted);
    EXPECT_EQ(rider.horse.get(), &horse);
    // The rider becomes a child of the saddle, so it is carried along by the horse's movement
    // rather than by its own body.
    EXPECT_EQ(rider.transform().parent(), &horse.saddle->transform());
    EXPECT_FALSE(riderBody.enabled()) << "the rider's body is parked while riding";
    EXPECT_EQ(horse.rider(), &rider);
    // The rider moves to the seat over a short time, so the distance is checked only after 0.6 s.
    seconds(0.6f);
    EXPECT_NEAR(glm::distance(rider.transform().position(), horse.saddle->transform().position()), 0, 1e-3)
        << "settled into the saddle";

    // Full joystick with the gallop button held.
    input().setVirtualAxis("VerticalJoystick", 1);
    input().pressVirtualButton("Gallop");
    frames(1);
    EXPECT_FALSE(HorseController::stop);
    // Long enough to speed up fully: the gait and speed are checked at their final values, not on
    // the way there.
    seconds(3);
    EXPECT_EQ(horse.gait, HorseGait::Gallop);
    EXPECT_NEAR(horse.forwardSpeed(), horse.gallopSpeed, 0.5f);
    EXPECT_GT(horse.transform().position().z, 15);
    EXPECT_NEAR(horse.transform().position().y, 0, 0.1f) << "stays on the ground";
    EXPECT_NEAR(rider.transform().position().z, horse.saddle->transform().position().z, 1e-3);

    // A turn alone is movement input too.
    input().releaseVirtualButton("Gallop");
    input().setVirtualAxis("VerticalJoystick", 0);
    input().setVirtualAxis("HorizontalJoystick", 0.5f);
    frames(1);
    EXPECT_FALSE(HorseController::stop);
    // Read after the first turning frame, so the measured second is all steady turning. Half
    // deflection gives about 50 degrees in that second, and starting near 0 keeps the reading far
    // from the wrap at 360.
    float yaw = horse.transform().eulerAngles().y;
    seconds(1);
    EXPECT_NEAR(horse.transform().eulerAngles().y - yaw, 50, 3);

    input().setVirtualAxis("HorizontalJoystick", 0);
    frames(1);
    EXPECT_TRUE(HorseController::stop) << "both axes exactly zero";
    // `stop` is set within a frame of the axes returning to zero, but the horse still needs time
    // to lose its speed.
    seconds(3);
    EXPECT_NEAR(horse.forwardSpeed(), 0, 0.05f);
    EXPECT_EQ(horse.gait, HorseGait::Idle);

    tap("Jump");
    // Checked while still in the air; the further 1.5 s below cover the landing.
    seconds(0.2f);
    EXPECT_GT(horse.transform().position().y, 0.4f);
    EXPECT_FALSE(horse.grounded);
    EXPECT_FALSE(rider.dismount()) << "no dismounting in the air";
    seconds(1.5f);
    EXPECT_TRUE(horse.grounded);
    EXPECT_NEAR(horse.transform().position().y, 0, 0.05f);

    // The same button mounts and dismounts, depending on whether the rider is mounted.
    tap("Mount");
    EXPECT_FALSE(rider.mounted);
    EXPECT_EQ(rider.transform().parent(), nullptr);
    EXPECT_TRUE(riderBody.enabled());
    EXPECT_EQ(horse.rider(), nullptr);
    EXPECT_FALSE(horse.riderAnimator);
    // The offset is in the horse's own space, and the horse has turned by now, so it must go
    // through the transform to give the world position beside it.
    Vec3 side = horse.transform().transformPoint(horse.dismountOffset);
    EXPECT_NEAR(glm::distance(rider.transform().position(), side), 0, 0.05f);

    // A riderless horse ignores the joystick.
    input().setVirtualAxis("VerticalJoystick", 1);
    // The joystick is pushed fully forward, yet `stop` stays true: input counts only while someone
    // is riding.
    seconds(1);
    EXPECT_TRUE(HorseController::stop);
    EXPECT_NEAR(horse.forwardSpeed(), 0, 0.05f);
}

TEST_F(HorseTest, SwimsInWaterAndRefusesToDropItsRider) {
    SceneObject& water = engine().createObject("Lake");
    water.setLayer(4);
    water.transform().setPosition({0, -2, 0});
    auto& volume = water.addComponent<BoxCollider>();
    volume.isTrigger = true;
    // Centred at y = -2 and 4 high, the volume has its surface at y = 0, so floating depth can be
    // read straight from the horse's y. There is no ground in this test; the water alone holds the
    // horse up.
    volume.size = {60, 4, 60};
    HorseController& horse = makeHorse({0, -1.5f, 0});
    HorseRider& rider = makeRider({2, -1.5f, 0});
    frames(5);
    // Mounted by a direct call rather than the button, and asserted because the rest of the test
    // needs a rider.
    ASSERT_TRUE(rider.mount(horse));
    seconds(2);
    EXPECT_TRUE(horse.in_water);
    EXPECT_EQ(horse.gait, HorseGait::Swim);
    // With the surface at 0 the origin rests `swimDepth` below it, hence the minus sign.
    EXPECT_NEAR(horse.transform().position().y, -horse.swimDepth, 0.1f) << "floats below the surface";
    EXPECT_FALSE(HorseController::stop) << "a swimming horse never stands";
    EXPECT_FALSE(rider.dismount());
    EXPECT_TRUE(rider.mounted);

    input().setVirtualAxis("VerticalJoystick", 1);
    input().pressVirtualButton("Gallop");
    seconds(2);
    // Gallop is held with full joystick, but the speed settles at `swimSpeed`: water overrides the
    // chosen gait.
    EXPECT_NEAR(horse.forwardSpeed(), horse.swimSpeed, 0.2f) << "no galloping in water";
}

TEST_F(HorseTest, FallsWhenTheGroundEnds) {
    // A 6 wide floor ends at z = 3, and the horse starts at the middle, so riding forward for 2.5
    // s takes it over the edge.
    ground(6);
    HorseController& horse = makeHorse({0, 0, 0});
    HorseRider& rider = makeRider({2, 0, 0});
    frames(5);
    ASSERT_TRUE(rider.mount(horse));
    input().setVirtualAxis("VerticalJoystick", 1);
    seconds(2.5f);
    EXPECT_TRUE(horse.falling);
    EXPECT_FALSE(horse.grounded);
    EXPECT_FALSE(rider.dismount()) << "no dismounting in the air";
}

}  // namespace
