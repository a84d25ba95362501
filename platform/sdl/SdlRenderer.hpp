#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/sdl/DrawList.hpp"
#include "platform/sdl/SdlText.hpp"
#include "platform/sdl/SdlTextures.hpp"
#include "platform/sdl/SdlWindowOptions.hpp"

namespace engine {

class Camera;
class DebugOverlay;
class PictureSource;
class Scene;
struct UiDrawing;

// Draws a frame: the backdrop, the world through the camera, the UI and the debug overlay,
// unless it would look exactly like the frame before; writes a requested screenshot.
// The frame is first recorded, then drawn whole, or with the software renderer only where
// it differs from the last drawn one (see Damage).
class SdlRenderer {
public:
    // `renderer` may be null (no window): nothing is drawn. `hasText`: SDL2_ttf started.
    SdlRenderer(SDL_Renderer* renderer, const PictureSource* pictures, const SdlWindowOptions& options, bool hasText,
                DebugOverlay* overlay);

    // Draws and presents the scene at the renderer's pixel size, unless nothing changed.
    void Render(Scene& scene, Camera* camera, int pixelWidth, int pixelHeight);
    // The next frame is drawn whole whatever it shows (the window was uncovered or resized).
    void Invalidate();
    bool lastFrameDrawn() const { return lastFrameDrawn_; }
    void SetPictures(const PictureSource* pictures);

    void RequestScreenshot(std::string path);
    bool screenshotWritten() const { return screenshotWritten_; }
    uint64_t drawn() const { return drawn_; }
    uint64_t dropped() const { return dropped_; }
    // Drawn frames that were drawn whole rather than only where they changed.
    uint64_t drawnWhole() const { return drawnWhole_; }

private:
    double Now() const;
    bool NeedsDrawing(Scene& scene, const Camera* camera, int pixelWidth, int pixelHeight);
    void Record(Scene& scene, Camera* camera);
    void DrawRecorded();
    void RecordBackdrop();
    UiDrawing Ui();
    void WriteScreenshot();

    SDL_Renderer* renderer_;
    SdlWindowOptions options_;
    DebugOverlay* overlay_;
    SdlTextures textures_;
    SdlText text_;
    // This frame's drawing and the last drawn frame's, to compare.
    DrawList current_;
    DrawList previous_;
    bool partial_ = false;  // the renderer keeps its screen between frames
    bool previousValid_ = false;
    uint64_t textGeneration_ = 0;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
    uint64_t drawn_ = 0;
    uint64_t drawnWhole_ = 0;
    uint64_t dropped_ = 0;
    uint64_t lastSignature_ = 0;
    bool drewOnce_ = false;
    bool lastFrameDrawn_ = false;
    bool overlayWasShown_ = false;
    bool overlayDrawn_ = false;
    std::string screenshotPath_;
    bool screenshotWritten_ = false;
};

}  // namespace engine
