#pragma once
#include <SDL.h>

#include <functional>

#include "platform/Input.hpp"
#include "platform/sdl/SdlInputEvent.hpp"

namespace engine {

class DebugOverlay;
class SdlWindow;

// SDL's events as the game's input: mouse, fingers, keys, text and the wheel in screen
// pixels with y up; the window's own events (quit, pause, resize, uncovered) beside them.
class SdlInput {
public:
    explicit SdlInput(SdlWindow& window);

    const Input& input() const { return input_; }
    // Starts the input's frame and drains SDL's queue; the overlay, when given, takes its keys first.
    void Poll(DebugOverlay* overlay);
    // Whether the window was uncovered, restored or resized since the last call: what was on
    // screen may be gone.
    bool TakeExposed();

    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }
    void SetPauseListener(std::function<void(bool paused)> listener) { pauseListener_ = std::move(listener); }
    void SetInputListener(std::function<void(const SdlInputEvent&)> listener) { inputListener_ = std::move(listener); }

    // Queues real SDL events, as a player would make them (screen pixels, y up).
    void PushPointer(SdlInputEvent::Kind kind, Vector2 point);
    void PushKey(Key key, bool down);

private:
    void Handle(const SDL_Event& e);
    void HandleWindow(const SDL_WindowEvent& e);
    void HandleMouseButton(const SDL_MouseButtonEvent& e);
    void HandleFinger(const SDL_Event& e);
    void HandleKey(const SDL_KeyboardEvent& e);
    void Pause(bool on);
    void Tell(SdlInputEvent::Kind kind, Vector2 point, Key key = Key::Escape) const;
    Vector2 FromFinger(float x, float y) const;

    SdlWindow& window_;
    Input input_;
    bool quit_ = false;
    bool paused_ = false;
    bool exposed_ = false;
    std::function<void(const SdlInputEvent&)> inputListener_;
    std::function<void(bool)> pauseListener_;
};

}  // namespace engine
