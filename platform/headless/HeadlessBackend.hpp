#pragma once
#include "platform/Backend.hpp"
#include "platform/headless/HeadlessAudio.hpp"

namespace engine {

// No window: real time is virtual and advances by a fixed step per frame, so
// runs are deterministic and a second of play costs 60 iterations, not a second.
class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {}

    double frameSeconds() const { return frameSeconds_; }
    void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }

    double NextFrameSeconds() override { return frameSeconds_; }
    void PollInput(Scene&) override {}
    void Render(Scene&) override {}

    // Sounds are recorded, not played.
    HeadlessAudio& audio() { return audio_; }

private:
    double frameSeconds_;
    HeadlessAudio audio_;
};

}  // namespace engine
