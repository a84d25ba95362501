#pragma once
#include <cstdint>

namespace engine {

// Clocks of one scene, sampled once per frame. Game code reads them here and
// never asks the OS, so a paused or headless game sees consistent time.
class Time {
public:
    // Seconds of game time since the scene began; stands still at speed 0.
    float time() const { return static_cast<float>(gameTime_); }
    double timePrecise() const { return gameTime_; }
    // Seconds of real time since the scene began (virtual in the headless backend).
    float realtimeSinceStartup() const { return static_cast<float>(realTime_); }
    double realtimePrecise() const { return realTime_; }
    // This frame's game time step: real step capped by maximumDeltaTime, times the speed factor.
    float deltaTime() const { return deltaTime_; }
    // This frame's real time step, uncapped and unscaled.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // The same steps in double, for anything that sums them: float(1/60) rounds
    // up, so a float sum of frame steps passes 0.05 s after three frames.
    double deltaTimePrecise() const { return deltaTimePrecise_; }
    double unscaledDeltaTimePrecise() const { return unscaledDeltaTimePrecise_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }
    // Frames begun so far; the first frame is frame 1.
    uint64_t frameCount() const { return frameCount_; }

    // Called by the frame loop at the start of each frame.
    void Advance(double realSeconds);

private:
    double gameTime_ = 0;
    double realTime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double deltaTimePrecise_ = 0;
    double unscaledDeltaTimePrecise_ = 0;
    float timeScale_ = 1;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    uint64_t frameCount_ = 0;
};

}  // namespace engine
