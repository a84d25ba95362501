/*
 * Turns one real frame step into the scene's real and game clocks, counting a negative step as
 * zero.
 */
#include "platform/Time.hpp"

#include <algorithm>

namespace engine {

void Time::Advance(double realSeconds) {
    realSeconds = std::max(0.0, realSeconds);
    ++frameCount_;
    realTime_ += realSeconds;
    unscaledDeltaTime_ = static_cast<float>(realSeconds);
    unscaledDeltaTimePrecise_ = realSeconds;
    // The cap comes before the speed factor: with a cap of 0.25, a 0.5 s frame at speed 2 gives
    // 0.5 s.
    const double step = std::min(realSeconds, static_cast<double>(maximumDeltaTime_)) * timeScale_;
    deltaTime_ = static_cast<float>(step);
    deltaTimePrecise_ = step;
    gameTime_ += step;
}

}  // namespace engine
