/*
 * Starts SDL, a window, a renderer and then the text and image libraries, and stops them again in
 * the destructor. A failed window or renderer step stores its reason in error_ and returns early,
 * leaving the renderer null; a missing text or image library leaves the window usable. UpdateSize
 * refreshes the pixel size by which FromWindow and ToWindow scale, so it has to run again after a
 * resize. NextFrame is called once per frame: it sleeps as long as the pacer asks and returns the
 * game's time step.
 */
#include "platform/sdl/SdlWindow.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/Log.hpp"

namespace engine {

SdlWindow::SdlWindow(const SdlWindowOptions& options) : options_(options) {
    pacer_ = FramePacer(options_.frameCap, options_.fixedStep <= 0);
    // Touches arrive as finger events; synthetic mouse events would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The reverse as well: a mouse click must not also arrive as a finger event.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const std::string noDisplay =
        "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); run under Xvfb "
        "(xvfb-run -a tools/play ...) or with no window at all (SDL_VIDEODRIVER=dummy tools/play ...)";
    // Set before the attempt, so the destructor also calls SDL_Quit after a failed SDL_Init, which
    // SDL permits.
    started_ = true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("SDL could not start: ") + SDL_GetError();
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) error_ += "; " + noDisplay;
        return;
    }
    // With no screen SDL falls back to its offscreen driver unasked: a window nobody sees, forever.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    // An offscreen driver asked for by name is accepted; an empty SDL_VIDEODRIVER counts as not
    // asked.
    if (std::string_view(driver ? driver : "") == "offscreen" && !(asked && *asked)) {
        error_ = noDisplay;
        SDL_Quit();
        // SDL has already been shut down here, so the destructor must not do it again.
        started_ = false;
        return;
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = std::string("no window: ") + SDL_GetError();
        return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = std::string("no renderer: ") + SDL_GetError();
        return;
    }
    SDL_RendererInfo info{};
    // The software renderer reports vertical sync without waiting for it, so it is paced by the cap.
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UpdateSize();
    ttf_ = TTF_Init() == 0;
    if (!ttf_) Log::Warning("Window", std::string("no text: ") + TTF_GetError());
    image_ = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
}

SdlWindow::~SdlWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (image_) IMG_Quit();
    if (ttf_) TTF_Quit();
    if (started_) SDL_Quit();
}

bool SdlWindow::phone() const {
    const std::string_view platform = SDL_GetPlatform();
    return platform == "Android" || platform == "iOS";
}

void SdlWindow::UpdateSize() {
    // A failed query falls back to 1 x 1. The size never drops below 1, because ToWindow divides
    // by it.
    if (renderer_ && SDL_GetRendererOutputSize(renderer_, &pixelWidth_, &pixelHeight_) != 0) pixelWidth_ = pixelHeight_ = 1;
    pixelWidth_ = std::max(pixelWidth_, 1);
    pixelHeight_ = std::max(pixelHeight_, 1);
}

Vector2 SdlWindow::FromWindow(int x, int y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(std::max(w, 1));
    const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(std::max(h, 1));
    // With a 540 x 960 window and 1080 x 1920 pixels, window point (100, 200) scales by 2 and
    // flips to (200, 1520).
    return {static_cast<float>(x) * sx, static_cast<float>(pixelHeight_) - static_cast<float>(y) * sy};
}

void SdlWindow::ToWindow(Vector2 point, int& x, int& y) const {
    int w = 1, h = 1;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    x = static_cast<int>(std::lround(point.x * static_cast<float>(w) / static_cast<float>(pixelWidth_)));
    y = static_cast<int>(
        std::lround((static_cast<float>(pixelHeight_) - point.y) * static_cast<float>(h) / static_cast<float>(pixelHeight_)));
}

double SdlWindow::NextFrame(bool lastFrameDrawn) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    // The first frame has no predecessor to measure from, so it returns a nominal step, 1/60 s at
    // a cap of 60, and does not sleep.
    if (lastFrame_ == 0) {
        lastFrame_ = workStart_ = now;
        pacer_.Wait(static_cast<double>(now) / frequency, false, vsync_);
        return options_.fixedStep > 0 ? options_.fixedStep : 1.0 / std::max(options_.frameCap, 1);
    }
    const double wait = pacer_.Wait(static_cast<double>(now) / frequency, lastFrameDrawn, vsync_);
    bool woken = false;
    if (const int ms = static_cast<int>(std::lround(wait * 1000.0)); ms > 0) {
        // The null event pointer leaves the waking event in the queue for the normal event loop to
        // read.
        woken = SDL_WaitEventTimeout(nullptr, ms) == 1;
        // Read the clock again, or the time slept would be missing from this frame's step.
        now = SDL_GetPerformanceCounter();
    }
    pacer_.Begin(static_cast<double>(now) / frequency, woken);
    // Measured from one frame's start to the next, so it includes both work and sleep. A fixed
    // step replaces only the returned value.
    const double seconds = static_cast<double>(now - lastFrame_) / frequency;
    lastFrame_ = workStart_ = now;
    return options_.fixedStep > 0 ? options_.fixedStep : seconds;
}

}  // namespace engine
