#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/WaitFor.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

class WaitForTest : public testing_support::SceneTest {
protected:
    struct Host : engine::Component {};
    Host& host = scene().CreateObject("host").AddComponent<Host>();

    // Starts a wait for a condition that always holds after `framesBefore`
    // frames, and returns how many frames later it ended.
    uint64_t FramesUntilDone(double delay, int framesBefore = 3) {
        RunFrames(framesBefore);
        const uint64_t start = scene().time().frameCount();
        uint64_t endedIn = 0;
        host.StartRoutine([](double delay, uint64_t* endedIn) -> engine::Routine {
            co_await engine::WaitFor([] { return true; }, delay);
            const engine::Time& time = co_await engine::Wait::Clock();
            *endedIn = time.frameCount();
        }(delay, &endedIn));
        EXPECT_TRUE(RunUntil([&] { return endedIn != 0; }, 1000));
        return endedIn - start;
    }
};

struct DelayCase {
    double delay;
    uint64_t frames;  // at 60 fps, counted from the frame the wait began in
};

void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.delay << " s"; }

class WaitForDelays : public WaitForTest, public testing::WithParamInterface<DelayCase> {};

// The frame it began in counts its whole step; the wait ends on the first check
// at which the steps add up to more than the delay. Delays that are exact
// multiples of the frame must not end a frame early, whether given in double or
// in float (0.05f is a little above 0.05, 0.7f a little below 0.7).
TEST_P(WaitForDelays, EndOnTheFrameAfterTheDelayIsExceeded) {
    const DelayCase c = GetParam();
    EXPECT_EQ(FramesUntilDone(c.delay), c.frames) << c.delay << " s";
}

INSTANTIATE_TEST_SUITE_P(Table, WaitForDelays,
                         testing::Values(DelayCase{0.05, 4}, DelayCase{0.5, 31}, DelayCase{5.0, 301},
                                         DelayCase{1.0, 61}, DelayCase{0.05f, 4}, DelayCase{0.1f, 7},
                                         DelayCase{0.7f, 43}, DelayCase{5.0f, 301}, DelayCase{0.09, 6},
                                         DelayCase{0, 1}));

TEST_F(WaitForTest, ALongRunDoesNotDriftAFrame) {
    // After an hour of frames the clock has summed 216000 steps of 1/60 s.
    RunFrames(216000);
    EXPECT_EQ(FramesUntilDone(5.0, 0), 301u);
}

TEST_F(WaitForTest, OneFalseFrameStartsTheCountAgain) {
    bool done = false;
    int step = 0;
    host.StartRoutine([](bool* done, int* step) -> engine::Routine {
        co_await engine::WaitFor([step] { return ++*step % 2 == 0; }, 1.0 / 30);
        *done = true;
    }(&done, &step));
    RunSeconds(3);
    EXPECT_FALSE(done);
    host.StopAllRoutines();
}

// Two waits ending in the same frame resume in the order they began, even when
// the later one was begun by a routine that runs earlier in each frame.
TEST_F(WaitForTest, WaitsEndingTogetherResumeInTheOrderTheyBegan) {
    bool quiet = false;
    std::vector<std::string> order;
    Host& early = scene().CreateObject("early").AddComponent<Host>();
    // `early` polls every frame and begins its wait late; `host` begins at once.
    early.StartRoutine([](bool* quiet, std::vector<std::string>* order) -> engine::Routine {
        for (int i = 0; i < 20; ++i) co_await engine::Wait::NextFrame();
        co_await engine::WaitFor([quiet] { return *quiet; }, 0.5);
        order->push_back("late");
    }(&quiet, &order));
    host.StartRoutine([](bool* quiet, std::vector<std::string>* order) -> engine::Routine {
        co_await engine::WaitFor([quiet] { return *quiet; }, 0.5);
        order->push_back("first");
    }(&quiet, &order));
    RunFrames(40);
    quiet = true;
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }, 120));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
}

TEST_F(WaitForTest, AStoppedWaitNeverAsksItsConditionAgain) {
    int asked = 0;
    engine::RoutineHandle h = host.StartRoutine([](int* asked) -> engine::Routine {
        co_await engine::WaitFor([asked] { return ++*asked > 1000; }, 1.0);
    }(&asked));
    RunFrames(3);
    h.Stop();
    const int before = asked;
    RunFrames(10);
    EXPECT_EQ(asked, before);
}

TEST_F(WaitForTest, CountsRealTimeSoAPausedGameStillWaits) {
    scene().time().SetTimeScale(0);
    EXPECT_EQ(FramesUntilDone(0.05), 4u);
}

}  // namespace
