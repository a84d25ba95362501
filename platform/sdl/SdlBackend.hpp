#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.hpp"
#include "platform/Input.hpp"
#include "platform/Ref.hpp"
#include "platform/sdl/SdlAudio.hpp"
#include "platform/sdl/SdlInputEvent.hpp"
#include "platform/sdl/SdlWindowOptions.hpp"

namespace engine {

class Camera;
class PictureSource;

// The real window: SDL2 video, events, SDL2_ttf text and SDL2_mixer sound.
// Draws every renderer component and UI graphic of the scene, back to front,
// through the game's camera (Camera::main() unless one is set).
class SdlBackend : public Backend {
public:
    // `pictures` may be null: sprites then draw as rounded quads in their colour.
    explicit SdlBackend(const PictureSource* pictures, SdlWindowOptions options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // False when the window could not be opened; error() says why.
    bool isOpen() const;
    const std::string& error() const;

    double NextFrameSeconds() override;
    void PollInput(Scene& scene) override;
    void Render(Scene& scene) override;

    const Input& input() const;
    SdlAudio& audio();
    void SetCamera(Camera* camera);
    // Pictures can be drawn once the window's pixel size is known; textures already
    // uploaded from the previous source are dropped. Null draws rounded quads.
    void SetPictures(const PictureSource* pictures);
    // Drawable size in pixels (larger than the window's points on a high-DPI screen).
    int pixelWidth() const;
    int pixelHeight() const;
    // The window was closed by the player, or the game asked to quit.
    bool quitRequested() const;
    void RequestQuit();
    // Told when the game goes to the background (focus lost, minimised, a phone's app
    // switch) and when it comes back.
    void SetPauseListener(std::function<void(bool paused)> listener);
    // Writes the next rendered frame to a PNG file; the result is known after that Render.
    void RequestScreenshot(std::string path);
    bool screenshotWritten() const;

    // Input as the game sees it, for recording a play: screen pixels, y up.
    using InputEvent = SdlInputEvent;
    void SetInputListener(std::function<void(const InputEvent&)> listener);
    // Queues real SDL events, as a player would make them (screen pixels, y up);
    // they are read at the next PollInput.
    void PushPointer(InputEvent::Kind kind, Vector2 point);
    void PushKey(Key key, bool down);

    // What the last frames cost, for --stats.
    struct FrameStats {
        uint64_t frames = 0;
        uint64_t drawn = 0;  // frames actually drawn and presented
        uint64_t drawnWhole = 0;  // of those, drawn whole rather than only where they changed
        uint64_t dropped = 0;  // textures dropped after they left the screen
        // Seconds of work per frame (input, logic and drawing, without the pacing sleep).
        std::vector<float> work;
    };
    const FrameStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
