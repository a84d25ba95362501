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

namespace engine {

class Camera;
class PictureSource;

struct SdlWindowOptions {
    std::string title = "Tessaroo";
    // Window size in screen points; the portrait reference (1080 x 1920) is fitted to it.
    int width = 540;
    int height = 960;
    bool vsync = true;
    // Used when the renderer cannot wait for vertical sync, and whenever a frame
    // is not drawn: the frame loop sleeps to this rate. 0 runs as fast as it can.
    int frameCap = 60;
    // Seconds each frame advances the game by; 0 follows the real clock. Scripted
    // and recorded plays use 1/60 so that they play the same every time.
    double fixedStep = 0;
    // Seconds on the clock that decides when textures that left the screen are dropped;
    // empty: the real one. Tests set their own.
    std::function<double()> clock;
    // Skip drawing a frame that would look exactly like the last one.
    bool skipUnchangedFrames = true;
    // The picture behind everything, in its own proportions, covering the whole window
    // whatever its shape; empty, or not among the pictures: the backdrop's flat colour.
    std::string backdrop = "Background";
    // A rounded face; DejaVu draws what it lacks, and stands in when it is not installed.
    std::string font = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";
    std::string boldFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    std::string fallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string fallbackBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// The real window: SDL2 video, events, SDL2_ttf text and SDL2_mixer sound.
// Draws every renderer component and UI graphic of the scene, back to front,
// through the game's camera (Camera::main unless one is set).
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
    struct InputEvent {
        enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp } kind;
        Vector2 point;
        Key key = Key::Escape;
    };
    void SetInputListener(std::function<void(const InputEvent&)> listener);
    // Queues real SDL events, as a player would make them (screen pixels, y up);
    // they are read at the next PollInput.
    void PushPointer(InputEvent::Kind kind, Vector2 point);
    void PushKey(Key key, bool down);

    // What the last frames cost, for --stats.
    struct FrameStats {
        uint64_t frames = 0;
        uint64_t drawn = 0;  // frames actually drawn and presented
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
