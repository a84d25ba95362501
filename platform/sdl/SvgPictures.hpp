#pragma once
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Image.hpp"

namespace engine {

// The game's pictures: one SVG file a picture id in a folder (`Stone.svg` is
// "Stone"). 128 viewBox units are one board cell, so a file's viewBox fixes both
// its size on screen and its raster size.
//
// The constructor only reads the files; worker threads then rasterise them,
// largest first (the backdrops take longest), and Find() of a picture no worker has reached rasterises it on
// the caller's thread (or waits for the worker already on it). So the first
// frame waits only for the pictures it shows, not for a backdrop it does not.
// With `Ahead::Asked` the workers rasterise only what RasteriseAhead names (the
// next screen's pictures), so a raster no screen has shown yet is not held.
//
// The folder's `order.txt` (one id a line) gives Ids() its order; files it does
// not name come after, sorted. A missing folder or a broken file is logged as an
// error naming it, and that id has no picture.
class SvgPictures : public PictureSource {
public:
    static constexpr float unitsPerCell = 128.0f;

    // What the workers start on: every picture, or only those RasteriseAhead names.
    enum class Ahead { Everything, Asked };

    // `threads` counts the caller's thread: threads - 1 workers rasterise ahead
    // (0: one thread a core, at most eight; 1: only what Find asks for, on the
    // caller's thread). Each picture is rasterised whole on one thread, so
    // neither the count nor `ahead` changes a pixel.
    SvgPictures(std::filesystem::path folder, float pixelsPerCell, float cellWorldUnits = 0.7f, unsigned threads = 0,
                Ahead ahead = Ahead::Everything);
    ~SvgPictures() override;
    SvgPictures(const SvgPictures&) = delete;
    SvgPictures& operator=(const SvgPictures&) = delete;

    // Blocks until that one picture is rasterised. Call from one thread (the window's).
    const Image* Find(std::string_view id) const override;
    float WorldWidth(std::string_view id) const override;
    // Queues the named pictures no thread has started on, largest first, after any
    // queued before; unknown ids, and pictures done or released, are skipped.
    void RasteriseAhead(const std::vector<std::string>& ids) const override;
    // Blocks until every picture queued so far is rasterised (for tests and measures).
    void WaitAhead() const;
    // Rasterised at that width on the caller's thread and kept until another width is
    // asked for; for pieces drawn smaller or larger than the shared raster, which the
    // window then copies unscaled.
    const Image* FindSized(std::string_view id, int width) const override;
    // The window holds the pixels: the raster and any scaled copy are freed (a window
    // that drops the texture later draws it afresh with FindSized).
    void Release(std::string_view id) const override;

    // Bytes of raster pixels held now, shared and scaled rasters alike (what the window
    // has not yet taken into textures).
    size_t HeldBytes() const;

    // Every id whose file has a valid viewBox, in the folder's order.
    const std::vector<std::string>& Ids() const { return order_; }
    float PixelsPerCell() const { return pixelsPerCell_; }

    struct Picture;  // one file's state; defined with the loader

private:
    void Work();
    const Picture* Rasterised(Picture& picture) const;

    float pixelsPerCell_;
    float cellWorld_;
    std::vector<std::string> order_;
    std::vector<std::unique_ptr<Picture>> pictures_;  // in order_
    std::map<std::string, Picture*, std::less<>> byId_;
    // What the workers take, in order; a picture is queued once at most.
    mutable std::vector<Picture*> queue_;
    mutable size_t nextForWorkers_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable finished_;
    mutable std::condition_variable queued_;
    bool stopping_ = false;  // under mutex_
    std::vector<std::thread> workers_;
    // The last width asked for, per id; a missing raster is remembered as none.
    struct Sized {
        int width = 0;
        std::optional<Image> image;
    };
    mutable std::map<std::string, Sized, std::less<>> sized_;
};

// The width and height of an SVG document's viewBox, or nothing if it has no
// <svg> element with a valid one.
std::optional<std::pair<float, float>> SvgViewBox(std::string_view document);

// Writes a picture as PNG (SDL2_image); returns an error message on failure.
std::optional<std::string> SavePng(const Image& image, const std::filesystem::path& file);

}  // namespace engine
