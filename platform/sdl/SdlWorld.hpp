#pragma once
#include <SDL.h>

#include "platform/sdl/DrawList.hpp"

namespace engine {

class Camera;
class Scene;
class SdlText;
class SdlTextures;

// What the world pass borrows from the renderer.
struct WorldDrawing {
    DrawList* list = nullptr;
    SdlTextures* textures = nullptr;
    SdlText* text = nullptr;
    int pixelHeight = 1;
};

// Every visible renderer component of the scene, in draw order, through the camera.
void DrawWorld(Scene& scene, const Camera& camera, const WorldDrawing& draw);

// Cuts the world to the shown WorldViewport, if any.
void ClipWorld(Scene& scene, const WorldDrawing& draw);

}  // namespace engine
