/*
 * Draws all pictures into one PNG. ContactSheetCommand parses the options, has every picture
 * rasterised, stops if one failed or none exist, then passes the set to ContactSheet and saves the
 * result. ContactSheet paints an opaque backdrop and tiles, shrinks pictures larger than a tile
 * and blends them on with Over. The order matters: ContactSheet dereferences each picture without
 * a test, so the command looks for missing ones first.
 */
#include "app/ContactSheet.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "app/CommandLine.hpp"

#ifndef TESSAROO_CONTENT_DIR
// Must be a string literal, as it is joined to "/art" by literal concatenation.
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace {

// The sheet's backdrop and tile colours: the game's twilight, so light rims show.
constexpr uint8_t sheetColour[3] = {0x1B, 0x14, 0x40};
constexpr uint8_t tileColour[3] = {0x2E, 0x24, 0x60};

// Box-filtered, alpha-weighted downscale: large pictures stay readable in one tile.
engine::Image Shrink(const engine::Image& pic, int w, int h) {
    engine::Image scaled(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The source columns under this target column; when shrinking, neighbouring boxes meet
            // without gap or overlap. From 100 wide to 64, x = 1 covers columns 1 and 2 (100 / 64
            // = 1, 200 / 64 = 3). The max keeps at least one column in the box.
            const int sx0 = x * pic.width / w, sx1 = std::max(sx0 + 1, (x + 1) * pic.width / w);
            const int sy0 = y * pic.height / h, sy1 = std::max(sy0 + 1, (y + 1) * pic.height / h);
            float acc[4] = {0, 0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy) {
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* p = pic.At(sx, sy);
                    // Colour counts by its alpha, so the hidden colour of transparent pixels does
                    // not bleed into the edges: an opaque 200 and a clear 0 give colour 200 at
                    // alpha 128.
                    const float a = p[3] / 255.0f;
                    for (int k = 0; k < 3; ++k) acc[k] += p[k] * a;
                    acc[3] += a;
                }
            }
            const float area = static_cast<float>((sx1 - sx0) * (sy1 - sy0));
            uint8_t* q = scaled.At(x, y);
            // Dividing by the summed alpha undoes the weighting; a fully clear box has none to
            // divide by and becomes 0.
            for (int k = 0; k < 3; ++k) q[k] = acc[3] > 0 ? static_cast<uint8_t>(std::lround(acc[k] / acc[3])) : 0;
            q[3] = static_cast<uint8_t>(std::lround(acc[3] / area * 255.0f));
        }
    }
    return scaled;
}

// Straight-alpha picture over an opaque sheet.
void Over(engine::Image& sheet, const engine::Image& pic, int ox, int oy) {
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const uint8_t* p = pic.At(x, y);
            uint8_t* q = sheet.At(ox + x, oy + y);
            const int a = p[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 over 46 is (25600 + 5842 + 127) / 255
            // = 123. The sheet's own alpha is left at 255.
            for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>((p[k] * a + q[k] * (255 - a) + 127) / 255);
        }
    }
}

}  // namespace

engine::Image ContactSheet(const engine::SvgPictures& pictures, int columns) {
    const int tile = static_cast<int>(std::lround(pictures.PixelsPerCell())), gap = std::max(2, tile / 16);
    columns = std::max(1, columns);
    const int count = static_cast<int>(pictures.Ids().size());
    // Rounded up: 23 pictures in 10 columns need (23 + 9) / 10 = 3 rows. With no pictures one
    // blank row remains.
    const int rows = std::max(1, (count + columns - 1) / columns);
    engine::Image sheet(columns * (tile + gap) + gap, rows * (tile + gap) + gap);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        std::copy_n(sheetColour, 3, &sheet.rgba[i]);
        sheet.rgba[i + 3] = 255;
    }
    for (int n = 0; n < count; ++n) {
        const engine::Image& pic = *pictures.Find(pictures.Ids()[static_cast<size_t>(n)]);
        const int ox = gap + (n % columns) * (tile + gap), oy = gap + (n / columns) * (tile + gap);
        for (int y = 0; y < tile; ++y)
            for (int x = 0; x < tile; ++x) std::copy_n(tileColour, 3, sheet.At(ox + x, oy + y));
        const int longest = std::max(pic.width, pic.height);
        // Pictures are never enlarged; a 128 x 64 one in a 64 pixel tile gets scale 0.5, becomes
        // 64 x 32 and sits 16 below the tile's top.
        const float scale = longest > tile ? static_cast<float>(tile) / static_cast<float>(longest) : 1.0f;
        const int w = std::max(1, static_cast<int>(static_cast<float>(pic.width) * scale));
        const int h = std::max(1, static_cast<int>(static_cast<float>(pic.height) * scale));
        Over(sheet, scale < 1 ? Shrink(pic, w, h) : pic, ox + (tile - w) / 2, oy + (tile - h) / 2);
    }
    return sheet;
}

int ContactSheetCommand(int argc, char** argv) {
    CLI::App app{"Rasterises every picture and writes them in a grid, in a fixed order, to a PNG file.",
                 "tessaroo contact-sheet"};
    std::string path;
    int cell = 64;
    int threads = 0;
    app.add_option("FILE.png", path, "the sheet to write")->required();
    app.add_option("--cell", cell, "pixels per board cell")->check(CLI::Range(16, 512))->capture_default_str();
    app.add_option("--threads", threads, "threads that rasterise (default one a core, at most 8)")
        ->check(CLI::Range(1, 64));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo contact-sheet");
    }
    const std::optional<std::string> file = path;
    const auto start = std::chrono::steady_clock::now();
    const engine::SvgPictures pictures(TESSAROO_CONTENT_DIR "/art", static_cast<float>(cell), 0.7f, static_cast<unsigned>(threads));
    // Asking for every picture waits for the last of them: the time to have them all.
    size_t missing = 0;
    for (const std::string& id : pictures.Ids()) missing += pictures.Find(id) == nullptr;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (missing > 0) {
        std::cerr << "tessaroo contact-sheet: " << missing << " pictures could not be rasterised\n";
        return 1;
    }
    // Without this an empty folder would yield a sheet of bare backdrop.
    if (pictures.Ids().empty()) {
        std::cerr << "tessaroo contact-sheet: no pictures in " TESSAROO_CONTENT_DIR "/art\n";
        return 1;
    }
    const engine::Image sheet = ContactSheet(pictures);
    if (const auto error = engine::SavePng(sheet, *file)) {
        std::cerr << "tessaroo contact-sheet: " << *error << "\n";
        return 1;
    }
    std::cout << pictures.Ids().size() << " pictures at " << cell << " px a cell rasterised in " << ms << " ms; sheet " << sheet.width << "x" << sheet.height << " written to " << *file << "\n";
    return 0;
}
