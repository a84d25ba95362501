#pragma once
#include <SDL.h>

#include <vector>

#include "platform/sdl/DrawList.hpp"

namespace engine {

// Where a frame differs from the one before: the places of what was added, removed or changed
// between two draw lists, grown until every op that a clip could alter (a scaled or turned
// copy, a triangle) lies whole inside them or outside them. Redrawing only there, cut to them,
// gives the same pixels as drawing the whole frame.
struct Damage {
    // The whole screen: the lists cannot be compared (a first frame, a new size, a change of
    // order), or redrawing the parts would cost as much.
    bool full = true;
    std::vector<SDL_Rect> rects;
};

// `before` is the last drawn frame's list; both lists cover the same screen.
Damage FindDamage(const DrawList& before, const DrawList& now);

}  // namespace engine
