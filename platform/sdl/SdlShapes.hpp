#pragma once
#include <SDL.h>

#include <vector>

#include "platform/Math.hpp"
#include "platform/sdl/DrawList.hpp"

namespace engine {

SDL_Color ToSdl(const Color& c);

// A filled rounded quad around `centre` (renderer pixels), turned by `degrees` clockwise.
void RoundedQuad(DrawList& list, Vector2 centre, Vector2 size, float degrees, SDL_Color colour);

// A strip through renderer-pixel points, with a width and colour per point.
void Strip(DrawList& list, const std::vector<Vector2>& points, const std::vector<float>& widths,
           const std::vector<SDL_Color>& colours);

}  // namespace engine
