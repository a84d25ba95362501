#pragma once
#include <functional>
#include <string>

namespace engine {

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
    // With the software renderer, whose screen keeps its pixels between frames, draw a frame
    // only where it differs from the last one; off: every drawn frame is drawn whole.
    bool redrawOnlyChanges = true;
    // The picture behind everything, in its own proportions, covering the whole window
    // whatever its shape; empty, or not among the pictures: the backdrop's flat colour.
    std::string backdrop = "Background";
    // A rounded face; DejaVu draws what it lacks, and stands in when it is not installed.
    std::string font = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";
    std::string boldFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    std::string fallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string fallbackBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

}  // namespace engine
