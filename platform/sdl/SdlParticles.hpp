#pragma once
#include <SDL.h>

#include <functional>
#include <string>

#include "platform/Math.hpp"
#include "platform/sdl/DrawList.hpp"

namespace engine {

class ParticleBurst;

// What drawing a particle system borrows from the backend; positions are renderer pixels (y down).
struct ParticleDrawing {
    float pixelsPerUnit = 1;
    // World point to renderer pixels.
    std::function<Vector2(const Vector3& world)> screen;
    // A filled rounded quad around `centre`, turned clockwise by `degrees`.
    std::function<void(Vector2 centre, Vector2 size, float degrees, SDL_Color colour)> quad;
    // The picture's texture and its size, or null when there is none.
    std::function<SDL_Texture*(const std::string& id, int& width, int& height)> picture;
    DrawList* list = nullptr;
};

void DrawParticles(const ParticleBurst& burst, const ParticleDrawing& draw);

}  // namespace engine
