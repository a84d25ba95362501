#pragma once
#include <functional>
#include <utility>

#include "platform/Routine.hpp"

namespace engine {

// `co_await WaitFor(condition, delay)` ends once `condition` has held on every
// frame for more than `delay` seconds of real time; one false frame starts the
// count again. A frame counts its whole step, the frame the wait began in
// included, so at 60 fps a 0.05 s wait begun in frame F ends in frame F + 4
// (three frames make exactly 0.05 s, which is not more than the delay).
//
// The routine keeps its place among the waiting routines for the whole wait:
// two waits that end in the same frame resume in the order they began.
inline Wait::ConditionWait WaitFor(std::function<bool()> condition, double delay) {
    return Wait::Until(std::move(condition), delay);
}

}  // namespace engine
