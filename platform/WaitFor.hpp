#pragma once
#include <functional>

#include "platform/Routine.hpp"

namespace engine {

// Ends once `condition` has held on every frame for more than `delay` seconds
// of real time; one false frame starts the count again. A frame counts its
// whole step, the frame the wait began included, so at 60 fps a 0.05 s wait
// started in frame F ends in frame F + 4 (three frames make exactly 0.05 s,
// which is not more than the delay).
Routine WaitFor(std::function<bool()> condition, double delay);

}  // namespace engine
