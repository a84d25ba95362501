#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A picture in memory: straight (not premultiplied) RGBA, 8 bits a channel,
// rows top to bottom. The game's pictures are drawn by code at start-up into
// these, and a window backend uploads them once.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// Where a backend finds the picture of a sprite's picture id ("SimpleChipRed",
// "Block2", ...). The game's content provides one; an id it does not know has
// no picture (the backend draws nothing, or a marker in debug builds).
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual const Image* Find(std::string_view id) const = 0;
    // Size in world units of the picture's width when drawn at scale 1.
    virtual float WorldWidth(std::string_view id) const = 0;
    // The picture drawn afresh `width` pixels wide (its height in proportion), so a
    // window can copy it without scaling; null when the source cannot.
    virtual const Image* FindSized(std::string_view id, int width) const {
        (void)id;
        (void)width;
        return nullptr;
    }
    // The window has its own copy of the picture now: the source may drop its pixels,
    // scaled copies included. Find answers null for it afterwards; FindSized may still
    // draw it afresh (the window redraws through it).
    virtual void Release(std::string_view id) const { (void)id; }
    // The pictures a screen about to show needs: a source that rasterises in the background
    // may start on them now, so that Find has them ready. Only a hint: a picture asked for
    // before it is ready is still drawn at once, and one already drawn is left as it is.
    virtual void RasteriseAhead(const std::vector<std::string>& ids) const { (void)ids; }
};

}  // namespace engine
