/*
 * Checks delayed calls and coroutines, both of which run on scaled game time. A Timer component on
 * a fresh object exposes its methods as named actions, which invoke looks up by string, and its
 * pan routine counts how far it has got. Tests schedule work, advance time by frames or seconds,
 * then compare the recorded calls and steps. Delays are checked a little before and after they
 * fall due, since calls fire on frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

struct Timer : Component {
    std::vector<std::string> calls;
    int ticks = 0;
    // The entry ends in the frame number, so a test comparing names has to cut it down to "Ring".
    void Ring() { calls.push_back("Ring@" + std::to_string(engine().time().frameCount)); }
    void Tick() { ++ticks; }
    void First() { calls.push_back("First"); }
    void Second() { calls.push_back("Second"); }
    static void describe(TypeBuilder<Timer>& t) {
        t.action("Ring", &Timer::Ring).action("Tick", &Timer::Tick).action("First", &Timer::First);
        t.action("Second", &Timer::Second);
    }
    // Counts at the start, after one second and after two, so the count tells which wait it has
    // reached. The counter belongs to the caller and must outlive the routine.
    Routine pan(int* steps) {
        ++*steps;
        co_await wait(1.0f);
        ++*steps;
        co_await wait(1.0f);
        ++*steps;
    }
};

class SchedulerTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The actions have to be registered under their names before any test can invoke them by
        // string.
        Registry::instance().add<Timer>("SchedulerTimer");
        timer = &engine().createObject("Clock").addComponent<Timer>();
    }
    Timer* timer = nullptr;
};

TEST_F(SchedulerTest, InvokeFiresAfterItsDelayAndCanBeCancelled) {
    timer->invoke("Ring", 0.5f);
    EXPECT_TRUE(timer->isInvoking("Ring"));
    seconds(0.45f);
    EXPECT_TRUE(timer->calls.empty());
    seconds(0.1f);
    ASSERT_EQ(timer->calls.size(), 1u);
    EXPECT_FALSE(timer->isInvoking("Ring"));

    timer->invoke("Ring", 1.0f);
    timer->cancelInvoke("Ring");
    seconds(1.5f);
    EXPECT_EQ(timer->calls.size(), 1u);
}

TEST_F(SchedulerTest, RepeatingInvokeKeepsItsPeriodUntilCancelled) {
    timer->invokeRepeating("Tick", 0.1f, 0.25f);
    seconds(1.1f);  // due at 0.1, 0.35, 0.6, 0.85, 1.1 (the last may land on either side of the frame)
    EXPECT_GE(timer->ticks, 4);
    EXPECT_LE(timer->ticks, 5);
    timer->cancelInvoke();
    int before = timer->ticks;
    seconds(1.0f);
    EXPECT_EQ(timer->ticks, before);
}

TEST_F(SchedulerTest, EqualDueTimesRunInTheOrderAsked) {
    // Asked for in the order Second, First, Ring, but First is due earliest; the other two share
    // 0.2 and keep the order of asking.
    timer->invoke("Second", 0.2f);
    timer->invoke("First", 0.1f);
    timer->invoke("Ring", 0.2f);
    seconds(0.5f);
    ASSERT_EQ(timer->calls.size(), 3u);
    EXPECT_EQ(timer->calls[0], "First");
    EXPECT_EQ(timer->calls[1], "Second");
    EXPECT_EQ(timer->calls[2].substr(0, 4), "Ring");
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesCallsAndRoutinesButNotFrames) {
    int steps = 0;
    timer->startRoutine(timer->pan(&steps));
    timer->invoke("Ring", 0.5f);
    // One frame brings the routine to its first wait, so a single step is counted before time
    // freezes.
    frames(1);
    EXPECT_EQ(steps, 1);
    engine().time().timeScale = 0;
    int frameBefore = engine().time().frameCount;
    seconds(3.0f);
    EXPECT_GT(engine().time().frameCount, frameBefore);
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(timer->calls.empty());
    engine().time().timeScale = 1;
    // Time resumes where it stopped: 2.2 seconds cover both one-second waits and the half-second
    // call.
    seconds(2.2f);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(timer->calls.size(), 1u);
}

TEST_F(SchedulerTest, RoutinesStopWithTheirObjectButInvokesSurvive) {
    int steps = 0;
    timer->startRoutine(timer->pan(&steps));
    timer->invoke("Ring", 1.5f);
    frames(1);
    timer->object().setActive(false);
    seconds(3.0f);
    EXPECT_EQ(steps, 1) << "a deactivated object's routine never resumes";
    EXPECT_EQ(timer->calls.size(), 1u) << "scheduled calls run on an inactive object";
    // Reactivating the object does not revive the routine, so the count stays at 1.
    timer->object().setActive(true);
    seconds(3.0f);
    EXPECT_EQ(steps, 1);
}

TEST_F(SchedulerTest, DestroyedOwnerDropsItsRoutine) {
    int steps = 0;
    timer->startRoutine(timer->pan(&steps));
    frames(1);
    // The routine is suspended in its first wait when its owner goes, and three seconds would have
    // been enough for both remaining steps.
    engine().destroy(timer->object());
    seconds(3.0f);
    EXPECT_EQ(steps, 1);
}

}  // namespace
