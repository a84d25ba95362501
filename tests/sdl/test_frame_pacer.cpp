#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl/FramePacer.hpp"

namespace {

// A window's frames on a made-up clock: each frame works `work` seconds, then waits what
// the pacer says, rounded to milliseconds as the window's wait is.
struct Clock {
    engine::FramePacer pacer;
    double now = 100.0;
    double lastWait = 0;
    explicit Clock(int cap, bool followsClock) : pacer(cap, followsClock) { pacer.Wait(now, true, false); }
    double Frame(double work, bool drawn, bool vsynced = false) {
        now += work;
        lastWait = std::round(pacer.Wait(now, drawn, vsynced) * 1000.0) / 1000.0;
        now += lastWait;
        pacer.Begin(now, false);
        return lastWait;
    }
};

TEST(FramePacer, DrawnFramesKeepTheCapOnAverageThoughWaitsAreWholeMilliseconds) {
    Clock clock(60, true);
    const double start = clock.now;
    for (int i = 0; i < 600; ++i) clock.Frame(0.004, true);
    EXPECT_NEAR((clock.now - start) / 600, 1.0 / 60, 0.0002) << "not 17 ms a frame, as waits rounded up each time give";
}

TEST(FramePacer, AnUnchangedScreenRestsAfterASecondOnlyOnTheRealClock) {
    struct Case {
        const char* what;
        bool followsClock;
        double longestWait;
    };
    for (const Case& c : {Case{"real clock", true, 0.1}, Case{"fixed step", false, 1.0 / 60}}) {
        SCOPED_TRACE(c.what);
        Clock clock(60, c.followsClock);
        double early = 0, late = 0;
        for (int i = 0; i < 30; ++i) early = std::max(early, clock.Frame(0.001, false));
        for (int i = 0; i < 60; ++i) late = std::max(late, clock.Frame(0.001, false));
        EXPECT_LE(early, 1.0 / 60 + 0.001) << "half a second undrawn is not yet rest";
        EXPECT_NEAR(late, c.longestWait, 0.0015);
        // A drawn frame ends the rest at once.
        EXPECT_LE(clock.Frame(0.001, true), 1.0 / 60 + 0.001);
    }
}

TEST(FramePacer, InputDuringARestWaitGivesNoLongWaitAfter) {
    Clock clock(60, true);
    for (int i = 0; i < 70; ++i) clock.Frame(0.001, false);
    ASSERT_TRUE(clock.pacer.resting());
    // Woken 5 ms into a 100 ms wait: the press is handled, and the next frame comes on time.
    clock.pacer.Wait(clock.now, false, false);
    clock.now += 0.005;
    clock.pacer.Begin(clock.now, true);
    EXPECT_LE(clock.Frame(0.002, true), 1.0 / 60);
}

TEST(FramePacer, NoWaitAfterAVsyncedPresentOrWithoutACap) {
    Clock vsync(60, true);
    EXPECT_EQ(vsync.Frame(0.002, true, true), 0.0);
    EXPECT_GT(vsync.Frame(0.002, false, true), 0.0) << "an undrawn frame presents nothing to wait on";
    Clock uncapped(0, true);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(uncapped.Frame(0.001, false), 0.0);
}

}  // namespace
