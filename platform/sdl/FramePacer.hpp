#pragma once

namespace engine {

// How long the window waits before its next frame, in one wait: to the frame cap, paced to
// a deadline rather than to the last frame, so waits rounded to milliseconds keep the rate
// on average. A screen left undrawn for a second on the real clock rests, waiting up to
// 100 ms at a time (input still ends any wait at once). Times are seconds.
class FramePacer {
public:
    static constexpr double restAfter = 1.0;
    static constexpr double restWait = 0.1;

    // frameCap 0: never waits. followsClock: the game steps by real time; a fixed step
    // counts frames, so longer frames would only slow it down and it never rests.
    FramePacer(int frameCap, bool followsClock) : frameCap_(frameCap), followsClock_(followsClock) {}

    // At `now`, after a frame that was drawn or not (and waited for vertical sync or not):
    // the seconds to wait before the next one.
    double Wait(double now, bool drawn, bool vsynced);
    // The next frame began at `now`; woken: input ended the wait early.
    void Begin(double now, bool woken);
    bool resting() const { return resting_; }

private:
    int frameCap_;
    bool followsClock_;
    bool started_ = false;
    bool resting_ = false;
    double deadline_ = 0;
    double frameStart_ = 0;
    double undrawnSince_ = -1;  // the start of the first of the undrawn frames in a row; -1: none
};

}  // namespace engine
