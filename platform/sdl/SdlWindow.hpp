#pragma once
#include <SDL.h>

#include <string>

#include "platform/Math.hpp"
#include "platform/sdl/FramePacer.hpp"
#include "platform/sdl/SdlWindowOptions.hpp"

namespace engine {

// SDL itself, the window and its renderer, the drawable size and the frame's pacing.
// SDL2_ttf and SDL2_image start and stop with it, so everything made with them must go first.
class SdlWindow {
public:
    explicit SdlWindow(const SdlWindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False when the window could not be opened; error() says why.
    bool isOpen() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    bool hasText() const { return ttf_; }
    bool phone() const;

    // Drawable size in pixels, read again from the renderer by UpdateSize.
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    void UpdateSize();
    // Window points (y down) to drawable pixels (y up from the bottom, as Input expects), and back.
    Vector2 FromWindow(int x, int y) const;
    void ToWindow(Vector2 point, int& x, int& y) const;
    Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

    // Waits for the next frame (the cap, or less when input comes) and returns the seconds
    // it advances the game by. lastFrameDrawn: whether the frame before was presented.
    double NextFrame(bool lastFrameDrawn);
    // When this frame's work began, after the wait; 0 before the first frame.
    Uint64 workStart() const { return workStart_; }

private:
    SdlWindowOptions options_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool started_ = false;
    bool vsync_ = false;
    bool ttf_ = false;
    bool image_ = false;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
    FramePacer pacer_{60, true};
    Uint64 lastFrame_ = 0;
    Uint64 workStart_ = 0;
};

}  // namespace engine
