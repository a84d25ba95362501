#include "platform/WaitFor.hpp"

#include <algorithm>

#include "platform/Time.hpp"

namespace engine {

Routine WaitFor(std::function<bool()> condition, double delay) {
    const Time& time = co_await Wait::Clock();
    // The streak is a difference of two readings of the double real clock, so no
    // rounding piles up; the slack absorbs the clock's last bits and a delay
    // written as a float (0.7f is a little below 0.7), both far below one frame.
    const double slack = 1e-6 * std::max(1.0, delay);
    bool streak = false;
    double begin = 0, end = 0;
    while (true) {
        if (streak && end - begin > delay + slack) co_return;
        if (condition()) {
            if (!streak) begin = time.realtimePrecise() - time.unscaledDeltaTimePrecise();
            streak = true;
            end = time.realtimePrecise();
        } else {
            streak = false;
        }
        co_await Wait::NextFrame();
    }
}

}  // namespace engine
