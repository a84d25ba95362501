/*
 * Keeps three kinds of texture: whole pictures by id, rasters made for a drawn width or cut, and
 * composed plates. Known is the single entry to the first kind; Picture, RasterSize and Opaque go
 * through it, while Sized, Cut and Compose hand a making callback to a SteadyTextures cache. Uses
 * are stamped with the frame number and the clock, and EvictStale compares both to decide what
 * goes. A null result tells the caller to draw some other way.
 */
#include "platform/sdl/SdlTextures.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>

#include "platform/Image.hpp"
#include "platform/Log.hpp"

namespace engine {

namespace {

// A texture that has left the screen is dropped once it has not been drawn for this long;
// what an idle screen still shows is kept however long it idles.
constexpr double kStaleSeconds = 3.0;

// Looks at every fourth byte, the alpha. An image without pixels counts as opaque here, but its
// upload fails and Opaque then answers false.
bool AllOpaque(const Image& img) {
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return false;
    return true;
}

}  // namespace

SdlTextures::SdlTextures(SDL_Renderer* renderer, const PictureSource* pictures, std::function<double()> now)
    : renderer_(renderer), pictures_(pictures), now_(std::move(now)) {}

// SDL_DestroyRenderer frees its textures too, so this object has to go before the renderer does.
SdlTextures::~SdlTextures() {
    DropPictures();
    sized_.Clear();
    composed_.Clear();
}

void SdlTextures::DropPictures() {
    for (auto& [id, held] : textures_)
        if (held.texture) SDL_DestroyTexture(held.texture);
    textures_.clear();
}

void SdlTextures::SetPictures(const PictureSource* pictures) {
    DropPictures();
    sized_.Clear();
    pictures_ = pictures;
}

SDL_Texture* SdlTextures::Upload(const Image& img) const {
    // SDL_UpdateTexture reads width * 4 bytes for each row, so a buffer of another length is
    // refused. The product is taken in size_t, where large sizes do not overflow an int.
    if (img.width <= 0 || img.height <= 0 ||
        img.rgba.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, img.rgba.data(), img.width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return texture;
}

// Looks an id up once and remembers the answer, including that there is no picture (width 0). The
// pointer stays valid while other ids are added, since unordered_map does not move its elements,
// but not past DropPictures.
SdlTextures::Held* SdlTextures::Known(const std::string& id) {
    if (!pictures_ || id.empty()) return nullptr;
    auto it = textures_.find(id);
    if (it == textures_.end()) {
        Held held;
        if (const Image* img = pictures_->Find(id)) {
            held.width = img->width;
            held.height = img->height;
            held.opaque = AllOpaque(*img);
            held.texture = Upload(*img);
            // The texture holds the pixels from now on; one that cannot be made is not tried again.
            if (held.texture) {
                // Released only after AllOpaque and Upload have read the pixels.
                pictures_->Release(id);
            } else {
                Log::Warning("Window", "picture '" + id + "' could not be uploaded");
                held.width = held.height = 0;
            }
        }
        it = textures_.emplace(id, held).first;
    }
    return it->second.width > 0 ? &it->second : nullptr;
}

bool SdlTextures::RasterSize(const std::string& id, int& w, int& h) {
    const Held* held = Known(id);
    if (!held) return false;
    w = held->width;
    h = held->height;
    return true;
}

bool SdlTextures::Opaque(const std::string& id) {
    const Held* held = Known(id);
    return held && held->opaque;
}

SDL_Texture* SdlTextures::Picture(const std::string& id, int& w, int& h) {
    Held* held = Known(id);
    if (!held) return nullptr;
    if (!held->texture) {
        // Released before: the source draws it afresh at the size it had.
        const Image* img = pictures_->FindSized(id, held->width);
        held->texture = img ? Upload(*img) : nullptr;
        if (!held->texture) {
            Log::Warning("Window", "picture '" + id + "' could not be drawn again");
            // From here on the id counts as having no picture, for RasterSize and Opaque as well.
            held->width = held->height = 0;
            return nullptr;
        }
        pictures_->Release(id);
    }
    // Only drawing stamps the entry; asking for its size or opacity does not keep its texture
    // alive.
    held->lastFrame = frame_;
    held->lastSeen = now_();
    w = held->width;
    h = held->height;
    return held->texture;
}

SDL_Texture* SdlTextures::Sized(const std::string& id, int width, int& w, int& h) {
    if (!pictures_ || id.empty() || width < 1) return nullptr;
    sized_.SetClock(now_());
    SDL_Texture* texture = sized_.Get(id + "@" + std::to_string(width), frame_, [&]() -> SDL_Texture* {
        const Image* img = pictures_->FindSized(id, width);
        SDL_Texture* made = img ? Upload(*img) : nullptr;
        if (made) pictures_->Release(id);
        return made;
    });
    // The size comes from the texture itself, as the source's raster decides the height.
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return nullptr;
    return texture;
}

SDL_Texture* SdlTextures::Cut(const std::string& id, int width, int w, int h) {
    if (!pictures_ || id.empty() || width < 1 || w < 1 || h < 1) return nullptr;
    // A key such as "sky@800/600x400": the part after the slash keeps a cut apart from the full
    // raster that Sized stores in the same cache.
    const std::string key = id + "@" + std::to_string(width) + "/" + std::to_string(w) + "x" + std::to_string(h);
    return sized_.Get(key, frame_, [&]() -> SDL_Texture* {
        const Image* img = pictures_->FindSized(id, width);
        // A raster smaller than the cut would make the row copy below read outside it.
        if (!img || img->width < w || img->height < h) return nullptr;
        Image cut(w, h);
        // Centred as the cover cut is: the rounding of the source rectangle.
        const int x0 = static_cast<int>(std::lround(static_cast<float>(img->width - w) / 2));
        // A surplus of 1 rounds to an offset of 1, and 1 + h is then exactly the raster's height,
        // so the cut still fits.
        const int y0 = static_cast<int>(std::lround(static_cast<float>(img->height - h) / 2));
        for (int y = 0; y < h; ++y) std::copy_n(img->At(x0, y0 + y), static_cast<size_t>(w) * 4, cut.At(0, y));
        SDL_Texture* made = Upload(cut);
        if (made) pictures_->Release(id);
        return made;
    });
}

SDL_Texture* SdlTextures::Compose(const std::string& key, int w, int h, const std::function<void()>& paint) {
    if (w < 1 || h < 1) return nullptr;
    composed_.SetClock(now_());
    return composed_.Get(key, frame_, [&]() -> SDL_Texture* {
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!texture) return nullptr;
        // The frame may itself be drawn into a target, so the one in force is put back rather than
        // the screen.
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, texture);
        // A new target's content is undefined; whatever paint leaves untouched must be
        // transparent.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        paint();
        SDL_SetRenderTarget(renderer_, previous);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    });
}

uint64_t SdlTextures::EvictStale() {
    const double now = now_();
    // Zero means no pass has run. A first call at 10 s sets 13, so the first pass comes at 14 s or
    // later, and after that at most one a second.
    if (evictedAt_ == 0) evictedAt_ = now + kStaleSeconds;  // the first pass once loading is over
    if (now - evictedAt_ < 1.0) return 0;
    evictedAt_ = now;
    uint64_t dropped = 0;
    // Only the texture goes: the entry keeps its size, so layout still knows it and Picture can
    // have it drawn again at that width.
    for (auto& [id, held] : textures_)
        if (held.texture && held.lastFrame < frame_ && now - held.lastSeen > kStaleSeconds) {
            SDL_DestroyTexture(held.texture);
            held.texture = nullptr;
            ++dropped;
        }
    sized_.SetClock(now);
    composed_.SetClock(now);
    for (SteadyTextures* cache : {&sized_, &composed_})
        if (cache->Evict(frame_, kStaleSeconds)) ++dropped;
#if defined(__GLIBC__)
    // Once loading is over (the first pass a few seconds in), and after any drop.
    if (dropped > 0 || !trimmedAfterLoading_) malloc_trim(0);
#endif
    trimmedAfterLoading_ = true;
    return dropped;
}

}  // namespace engine
