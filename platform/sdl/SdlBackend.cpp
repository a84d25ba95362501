/*
 * Joins the window, sound, debug overlay, renderer and input behind one private struct and takes
 * each frame through them. NextFrameSeconds lets the window pace the frame, PollInput then feeds
 * it events and gives the camera the screen size, and Render draws the scene and updates the
 * statistics. The accessors and setters largely hand over to the part that owns the state.
 */
#include "platform/sdl/SdlBackend.hpp"

#include <SDL.h>

#include "platform/Camera.hpp"
#include "platform/sdl/DebugOverlay.hpp"
#include "platform/sdl/SdlInput.hpp"
#include "platform/sdl/SdlRenderer.hpp"
#include "platform/sdl/SdlWindow.hpp"

namespace engine {

// The window first and the renderer's textures after it, so they go before SDL stops.
struct SdlBackend::Impl {
    // Members are built in the order they are declared below, not in the order of this list, so
    // `overlay` has to stay above `renderer`, which keeps the plain pointer taken from it. Without
    // an open window there is neither sound nor overlay yet.
    explicit Impl(const PictureSource* pictures, SdlWindowOptions options)
        : window(options),
          audio(window.isOpen() ? std::make_unique<SdlAudio>() : nullptr),
          overlay(window.isOpen() ? std::make_unique<DebugOverlay>(window.window(), window.renderer()) : nullptr),
          renderer(window.renderer(), pictures, options, window.hasText(), overlay.get()),
          input(window) {
        // SDL sends SDL_TEXTINPUT events only while text input is on, and SdlInput takes typed
        // text from those.
        if (window.isOpen()) SDL_StartTextInput();
    }
    // The camera that was set wins over Camera::main(). The result can be null, so callers check
    // it.
    Camera* CurrentCamera() const { return camera ? camera.get() : Camera::main(); }

    SdlWindow window;
    std::unique_ptr<SdlAudio> audio;
    // F3: the log and the published values, over everything.
    std::unique_ptr<DebugOverlay> overlay;
    SdlRenderer renderer;
    SdlInput input;
    Ref<Camera> camera;
    SdlBackend::FrameStats stats;
};

SdlBackend::SdlBackend(const PictureSource* pictures, SdlWindowOptions options)
    : impl_(std::make_unique<Impl>(pictures, std::move(options))) {}

SdlBackend::~SdlBackend() = default;

bool SdlBackend::isOpen() const { return impl_->window.isOpen(); }
const std::string& SdlBackend::error() const { return impl_->window.error(); }
const Input& SdlBackend::input() const { return impl_->input.input(); }
// Makes the sound on first use when the constructor made none, so the reference is valid without a
// window too.
SdlAudio& SdlBackend::audio() {
    if (!impl_->audio) impl_->audio = std::make_unique<SdlAudio>();
    return *impl_->audio;
}
void SdlBackend::SetCamera(Camera* camera) { impl_->camera = camera; }
void SdlBackend::SetPictures(const PictureSource* pictures) { impl_->renderer.SetPictures(pictures); }
int SdlBackend::pixelWidth() const { return impl_->window.pixelWidth(); }
int SdlBackend::pixelHeight() const { return impl_->window.pixelHeight(); }
bool SdlBackend::quitRequested() const { return impl_->input.quitRequested(); }
void SdlBackend::RequestQuit() { impl_->input.RequestQuit(); }
void SdlBackend::SetPauseListener(std::function<void(bool paused)> listener) {
    impl_->input.SetPauseListener(std::move(listener));
}
void SdlBackend::RequestScreenshot(std::string path) { impl_->renderer.RequestScreenshot(std::move(path)); }
bool SdlBackend::screenshotWritten() const { return impl_->renderer.screenshotWritten(); }
void SdlBackend::SetInputListener(std::function<void(const InputEvent&)> listener) {
    impl_->input.SetInputListener(std::move(listener));
}
void SdlBackend::PushPointer(InputEvent::Kind kind, Vector2 point) { impl_->input.PushPointer(kind, point); }
void SdlBackend::PushKey(Key key, bool down) { impl_->input.PushKey(key, down); }
const SdlBackend::FrameStats& SdlBackend::stats() const { return impl_->stats; }

// lastFrameDrawn() still speaks of the previous Render here, since the next one overwrites it.
double SdlBackend::NextFrameSeconds() { return impl_->window.NextFrame(impl_->renderer.lastFrameDrawn()); }

void SdlBackend::PollInput(Scene&) {
    Impl& m = *impl_;
    m.input.Poll(m.overlay.get());
    // A scene that has not changed would otherwise be skipped, leaving an uncovered window without
    // its picture.
    if (m.input.TakeExposed()) m.renderer.Invalidate();
    // Set before the frame's hooks, so screen-to-world conversions in this frame use the new size.
    if (Camera* cam = m.CurrentCamera())
        cam->SetScreenSize({static_cast<float>(m.window.pixelWidth()), static_cast<float>(m.window.pixelHeight())});
}

void SdlBackend::Render(Scene& scene) {
    Impl& m = *impl_;
    if (!m.window.renderer()) return;
    // The size may have changed since PollInput, and the camera and the renderer must work with
    // the same one.
    m.window.UpdateSize();
    Camera* cam = m.CurrentCamera();
    if (cam) cam->SetScreenSize({static_cast<float>(m.window.pixelWidth()), static_cast<float>(m.window.pixelHeight())});
    m.renderer.Render(scene, cam, m.window.pixelWidth(), m.window.pixelHeight());
    // The renderer keeps running totals, so they are copied, not added.
    m.stats.drawn = m.renderer.drawn();
    m.stats.drawnWhole = m.renderer.drawnWhole();
    m.stats.dropped = m.renderer.dropped();
    // The frame's work ends when it is drawn, or found not to need drawing.
    if (m.window.workStart() != 0) {
        // Ticks divided by ticks per second give seconds: 24,000 ticks at 10 MHz are 0.0024 s.
        // `frames` grows together with `work`, and a work start of 0 leaves the frame out of both.
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        m.stats.work.push_back(
            static_cast<float>(static_cast<double>(SDL_GetPerformanceCounter() - m.window.workStart()) / frequency));
        ++m.stats.frames;
    }
}

}  // namespace engine
