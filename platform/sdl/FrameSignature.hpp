#pragma once
#include <cstdint>

namespace engine {

class Camera;
class Scene;

// A hash of everything a frame would draw: each visible renderer and UI graphic
// with its place, colour, picture and text, the camera and the screen size. Two
// frames with the same signature look the same, so the window skips drawing the
// second and the game idles at almost no cost.
uint64_t FrameSignature(Scene& scene, const Camera* camera, int pixelWidth, int pixelHeight);

}  // namespace engine
