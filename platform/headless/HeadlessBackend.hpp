#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "platform/Backend.hpp"
#include "platform/Input.hpp"
#include "platform/headless/HeadlessAudio.hpp"

namespace engine {

// No window: real time is virtual and advances by a fixed step per frame, so
// runs are deterministic and a second of play costs 60 iterations, not a second.
// Input comes from events queued between frames; each takes effect at the start
// of the next frame, as a real device's would.
class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {}

    double frameSeconds() const { return frameSeconds_; }
    void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }

    double NextFrameSeconds() override { return frameSeconds_; }
    void PollInput(Scene&) override {
        input_.BeginFrame();
        std::vector<std::function<void(Input&)>> events;
        events.swap(queued_);
        for (auto& event : events) event(input_);
    }
    void Render(Scene&) override {}

    // Sounds are recorded, not played.
    HeadlessAudio& audio() { return audio_; }
    const Input& input() const { return input_; }
    // Screen size and kind, from the next frame on (a 1080 x 1920 desktop by default).
    void SetScreen(int width, int height, bool mobile) {
        Queue([=](Input& in) { in.SetScreen(width, height, mobile); });
    }

    // Input for the next frame.
    void Queue(std::function<void(Input&)> event) { queued_.push_back(std::move(event)); }
    void MouseDown(Vector2 at) {
        Queue([=](Input& in) {
            in.SetMousePosition(at);
            in.PressMouse(MouseButton::Left);
        });
    }
    void MouseMove(Vector2 to) {
        Queue([=](Input& in) { in.SetMousePosition(to); });
    }
    void MouseUp(Vector2 at) {
        Queue([=](Input& in) {
            in.SetMousePosition(at);
            in.ReleaseMouse(MouseButton::Left);
        });
    }
    void TouchDown(Vector2 at, int finger = 0) {
        Queue([=](Input& in) { in.TouchDown(finger, at); });
    }
    void TouchMove(Vector2 to, int finger = 0) {
        Queue([=](Input& in) { in.TouchMove(finger, to); });
    }
    void TouchUp(Vector2 at, int finger = 0) {
        Queue([=](Input& in) { in.TouchUp(finger, at); });
    }
    void KeyDown(Key k) {
        Queue([=](Input& in) { in.PressKey(k); });
    }
    void KeyUp(Key k) {
        Queue([=](Input& in) { in.ReleaseKey(k); });
    }

private:
    double frameSeconds_;
    HeadlessAudio audio_;
    Input input_;
    std::vector<std::function<void(Input&)>> queued_;
};

}  // namespace engine
