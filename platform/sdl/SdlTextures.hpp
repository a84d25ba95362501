#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/sdl/SteadyTextures.hpp"

namespace engine {

struct Image;
class PictureSource;

// The pictures' textures: uploaded on first use, made at the size they are drawn once that
// size is steady, nine-sliced plates put together once, and dropped once they left the screen.
class SdlTextures {
public:
    // `now`: the clock (seconds) that decides when textures that left the screen go.
    SdlTextures(SDL_Renderer* renderer, const PictureSource* pictures, std::function<double()> now);
    ~SdlTextures();
    SdlTextures(const SdlTextures&) = delete;
    SdlTextures& operator=(const SdlTextures&) = delete;

    // Drops every texture made from the previous source.
    void SetPictures(const PictureSource* pictures);
    const PictureSource* pictures() const { return pictures_; }
    // The drawn frame textures are stamped with, so that what the latest frame drew stays.
    void SetFrame(uint64_t drawn) { frame_ = drawn; }

    // The picture's texture and its size in pixels, uploaded on first use and again after
    // it was dropped; null when the source has no picture for the id.
    SDL_Texture* Picture(const std::string& id, int& w, int& h);
    // The picture's raster size, known without drawing it; false when there is no picture.
    bool RasterSize(const std::string& id, int& w, int& h);
    bool Opaque(const std::string& id);
    // A picture rasterised at this width by the source, uploaded once; null when the source
    // cannot draw it afresh. One width is kept per picture: the one the board uses now.
    SDL_Texture* Sized(const std::string& id, int width, int& w, int& h);
    // The centre w x h of the picture rasterised `width` wide, made once it is steady:
    // a cover picture's texture holds only what is seen.
    SDL_Texture* Cut(const std::string& id, int width, int w, int h);
    // A w x h texture painted once by `paint`, kept under `key` once it is steady.
    SDL_Texture* Compose(const std::string& key, int w, int h, const std::function<void()>& paint);

    // Drops the textures that left the screen a while ago, and gives the freed memory back;
    // returns how many went.
    uint64_t EvictStale();

private:
    // Per picture id, its raster's size and the texture made from it (null before it is
    // drawn and once dropped, made again from the source's raster of that size); no size
    // remembers that the source has no picture for the id.
    struct Held {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        bool opaque = false;
        uint64_t lastFrame = 0;
        double lastSeen = 0;
    };
    Held* Known(const std::string& id);
    SDL_Texture* Upload(const Image& img) const;
    void DropPictures();

    SDL_Renderer* renderer_;
    const PictureSource* pictures_;
    std::function<double()> now_;
    uint64_t frame_ = 0;
    double evictedAt_ = 0;
    bool trimmedAfterLoading_ = false;
    std::unordered_map<std::string, Held> textures_;
    // Pictures rasterised at the size they are drawn ("id@width"), and nine-sliced
    // plates put together at theirs.
    SteadyTextures sized_{4};
    SteadyTextures composed_{1 << 30};
};

}  // namespace engine
