#include "platform/sdl/FramePacer.hpp"

#include <algorithm>

namespace engine {

double FramePacer::Wait(double now, bool drawn, bool vsynced) {
    if (!started_) {
        started_ = true;
        deadline_ = frameStart_ = now;
        return 0;
    }
    if (drawn) undrawnSince_ = -1;
    else if (undrawnSince_ < 0) undrawnSince_ = frameStart_;
    resting_ = followsClock_ && !drawn && now - undrawnSince_ >= restAfter;
    // A presented frame already waited for vertical sync.
    if (frameCap_ <= 0 || (vsynced && drawn)) {
        deadline_ = now;
        return 0;
    }
    const double period = resting_ ? std::max(restWait, 1.0 / frameCap_) : 1.0 / frameCap_;
    // Late frames do not pile up a debt of short ones, nor an input-woken one a long wait.
    deadline_ = std::clamp(deadline_ + period, now - period, now + period);
    return std::max(0.0, deadline_ - now);
}

void FramePacer::Begin(double now, bool woken) {
    frameStart_ = now;
    if (woken) deadline_ = now;
}

}  // namespace engine
