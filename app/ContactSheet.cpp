#include "app/ContactSheet.hpp"

#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "content/Pictures.hpp"

namespace {

constexpr std::string_view contactUsage =
    "usage: tessaroo contact-sheet FILE.png [--cell PIXELS]\n"
    "  draws every picture at PIXELS per board cell (default 64, 16 to 512) and writes\n"
    "  them in a grid, in a fixed order, to FILE.png\n";

}  // namespace

int ContactSheetCommand(int argc, char** argv) {
    std::optional<std::string> file;
    int cell = 64;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << contactUsage;
            return 0;
        }
        if (arg == "--cell") {
            if (i + 1 >= argc) {
                std::cerr << "tessaroo contact-sheet: --cell needs a value\n" << contactUsage;
                return 2;
            }
            const std::string_view value = argv[++i];
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), cell);
            if (ec != std::errc() || end != value.data() + value.size() || cell < 16 || cell > 512) {
                std::cerr << "tessaroo contact-sheet: --cell needs a whole number from 16 to 512, got '" << value << "'\n";
                return 2;
            }
        } else if (!file && !arg.starts_with("-")) {
            file = std::string(arg);
        } else {
            std::cerr << "tessaroo contact-sheet: unexpected '" << arg << "'\n" << contactUsage;
            return 2;
        }
    }
    if (!file) {
        std::cerr << "tessaroo contact-sheet: no output file\n" << contactUsage;
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const GamePictures pictures(cell);
    const auto drawn = std::chrono::steady_clock::now();
    const engine::Image sheet = ContactSheet(pictures);
    if (const auto error = WritePng(sheet, *file)) {
        std::cerr << "tessaroo contact-sheet: " << *error << "\n";
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(drawn - start).count();
    std::cout << pictures.Ids().size() << " pictures at " << cell << " px a cell drawn in " << ms << " ms; sheet "
              << sheet.width << "x" << sheet.height << " written to " << *file << "\n";
    return 0;
}
