#pragma once
#include <SDL.h>

#include <functional>
#include <string>

#include "platform/Math.hpp"
#include "platform/sdl/SdlShapes.hpp"

namespace engine {

class Scene;

// What the widget pass borrows from the backend; positions are renderer pixels (y down).
struct UiDrawing {
    int pixelHeight = 1;
    // The picture's texture and its size, or null when there is none.
    std::function<SDL_Texture*(const std::string& id, int& width, int& height)> picture;
    // The picture rasterised `width` pixels wide, to copy unscaled; null when there is none yet.
    std::function<SDL_Texture*(const std::string& id, int width, int& w, int& h)> sizedPicture;
    // The centre w x h of the picture rasterised `width` wide: a cover picture holds only
    // what is shown. Null when there is none yet; may be empty.
    std::function<SDL_Texture*(const std::string& id, int width, int w, int h)> cutPicture;
    std::function<void(Vector2 centre, Vector2 size, SDL_Color colour)> quad;
    // A w x h picture painted once by `paint` (into a cleared target at the origin) and
    // kept under `key`, once that key has been asked for in enough frames; null until then.
    std::function<SDL_Texture*(const std::string& key, int w, int h, const std::function<void()>& paint)> composed;
    // align: 0 left, 1 centre, 2 right of the anchor.
    std::function<void(const std::string& text, int pixels, bool bold, SDL_Color colour, Vector2 anchor, int align)> text;
    // The width in pixels the text takes in the font, for wrapping; may be empty.
    std::function<int(const std::string& text, int pixels, bool bold)> textWidth;
};

// Every enabled UI graphic, canvas by canvas in sorting order, over the world.
void DrawUi(Scene& scene, DrawList& list, const UiDrawing& draw);

// Whether a UI picture shown in cover mode, fully opaque and unclipped, fills the whole
// width x height screen, so that nothing drawn before the UI can be seen.
// `opaque` says whether a picture has no transparent pixel.
bool UiCoversScreen(Scene& scene, int width, int height, const std::function<bool(const std::string& id)>& opaque);

}  // namespace engine
