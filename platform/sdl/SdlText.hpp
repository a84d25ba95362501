#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/Math.hpp"
#include "platform/sdl/DrawList.hpp"
#include "platform/sdl/SdlWindowOptions.hpp"

namespace engine {

// Text through SDL2_ttf: the faces per size and weight, and a texture per text.
class SdlText {
public:
    // `enabled`: SDL2_ttf started; without it nothing is drawn.
    SdlText(SDL_Renderer* renderer, const SdlWindowOptions& options, bool enabled);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // align: 0 left, 1 centre, 2 right of the anchor (renderer pixels); turned clockwise about it.
    void Draw(DrawList& list, const std::string& text, int pixels, bool bold, SDL_Color colour, Vector2 anchor, int align, float degrees);
    // The width in pixels the text takes, or an estimate when there is no font.
    int Width(const std::string& text, int pixels, bool bold);
    // Changes whenever text textures are destroyed (and their addresses may come back).
    uint64_t generation() const { return generation_; }

private:
    // fallback: the face that draws what the rounded one lacks. Null when the file is missing.
    TTF_Font* Font(int pixels, bool bold, bool fallback = false);
    // The whole text in one face: the rounded one when it has every glyph, else the fallback.
    TTF_Font* FontFor(const std::string& text, int pixels, bool bold);
    SDL_Texture* Texture(const std::string& text, int pixels, bool bold);
    void Clear();

    struct Key {
        std::string text;
        int pixels;
        bool bold;
        bool operator<(const Key& o) const { return std::tie(text, pixels, bold) < std::tie(o.text, o.pixels, o.bold); }
    };
    SDL_Renderer* renderer_;
    std::string font_, boldFont_, fallbackFont_, fallbackBoldFont_;
    bool enabled_;
    bool missingLogged_ = false;
    uint64_t generation_ = 0;
    std::map<std::tuple<int, bool, bool>, TTF_Font*> fonts_;
    std::map<Key, SDL_Texture*> texts_;
};

}  // namespace engine
