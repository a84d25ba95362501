#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Image.hpp"

namespace engine {

// The game's pictures: one SVG file a picture id in a folder (`Stone.svg` is
// "Stone"), rasterised once at start-up. 128 viewBox units are one board cell,
// so a file's viewBox fixes both its size on screen and its raster size.
//
// The folder's `order.txt` (one id a line) gives Ids() its order; files it does
// not name come after, sorted. A missing folder or a broken file is logged as an
// error naming it, and that id has no picture.
class SvgPictures : public PictureSource {
public:
    static constexpr float unitsPerCell = 128.0f;

    // `threads` 0 takes one a core, at most eight; each picture is rasterised
    // whole on one thread, so the count changes no pixel.
    SvgPictures(std::filesystem::path folder, float pixelsPerCell, float cellWorldUnits = 0.7f, unsigned threads = 0);

    const Image* Find(std::string_view id) const override;
    float WorldWidth(std::string_view id) const override;

    // Every id with a picture, in the folder's order.
    const std::vector<std::string>& Ids() const { return order_; }
    float PixelsPerCell() const { return pixelsPerCell_; }
    // Wall-clock time the constructor spent reading and rasterising.
    double LoadMilliseconds() const { return loadMs_; }

private:
    struct Picture {
        Image image;
        float viewWidth = 0;  // viewBox units
    };

    float pixelsPerCell_;
    float cellWorld_;
    double loadMs_ = 0;
    std::vector<std::string> order_;
    std::map<std::string, Picture, std::less<>> pictures_;
};

// The width and height of an SVG document's viewBox, or nothing if it has no
// <svg> element with a valid one.
std::optional<std::pair<float, float>> SvgViewBox(std::string_view document);

// Writes a picture as PNG (SDL2_image); returns an error message on failure.
std::optional<std::string> SavePng(const Image& image, const std::filesystem::path& file);

}  // namespace engine
