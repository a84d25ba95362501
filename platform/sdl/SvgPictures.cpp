#include "platform/sdl/SvgPictures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Log.hpp"

namespace engine {

namespace {

// Larger than any picture the game has; a bad viewBox must not ask for gigabytes.
constexpr int maxSide = 8192;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct Job {
    std::string id;
    std::filesystem::path file;
    std::optional<Image> image;
    float viewWidth = 0;
    std::string error;
};

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

// Copies a surface into straight RGBA rows, whatever SDL gave.
std::optional<Image> ToImage(SDL_Surface* surface) {
    const Surface rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::nullopt;
    Image image(rgba->w, rgba->h);
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(pixels + static_cast<ptrdiff_t>(y) * rgba->pitch, static_cast<size_t>(rgba->w) * 4, image.At(0, y));
    return image;
}

void Rasterise(Job& job, float pixelsPerCell) {
    const std::optional<std::string> text = ReadFile(job.file);
    if (!text) {
        job.error = "cannot read " + job.file.string();
        return;
    }
    const auto box = SvgViewBox(*text);
    if (!box) {
        job.error = job.file.string() + ": no <svg> element with a viewBox of positive width and height";
        return;
    }
    const float scale = pixelsPerCell / SvgPictures::unitsPerCell;
    const long width = std::lround(box->first * scale), height = std::lround(box->second * scale);
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        job.error = job.file.string() + ": a viewBox of " + std::to_string(box->first) + " x " + std::to_string(box->second) +
                    " gives " + std::to_string(width) + " x " + std::to_string(height) + " px, outside 1 to " +
                    std::to_string(maxSide);
        return;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(text->data(), static_cast<int>(text->size()));
    if (!rw) {
        job.error = job.file.string() + ": " + SDL_GetError();
        return;
    }
    const Surface surface(IMG_LoadSizedSVG_RW(rw, static_cast<int>(width), static_cast<int>(height)));
    SDL_RWclose(rw);
    if (!surface) {
        job.error = job.file.string() + ": " + IMG_GetError();
        return;
    }
    job.image = ToImage(surface.get());
    if (!job.image) {
        job.error = job.file.string() + ": " + SDL_GetError();
        return;
    }
    job.viewWidth = box->first;
}

// order.txt: one id a line; blank lines and lines starting with '#' are skipped.
std::vector<std::string> ReadOrder(const std::filesystem::path& file) {
    std::vector<std::string> ids;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t\r");
        ids.push_back(line.substr(first, last - first + 1));
    }
    return ids;
}

// The value of attribute `name` inside one tag's text, or nothing.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // A whole attribute name, not the end of a longer one.
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r')) continue;
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const size_t end = tag.find(tag[i], i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<float, float>> SvgViewBox(std::string_view document) {
    size_t start = 0;
    for (;;) {
        start = document.find("<svg", start);
        if (start == std::string_view::npos) return std::nullopt;
        const char next = start + 4 < document.size() ? document[start + 4] : '\0';
        if (std::isspace(static_cast<unsigned char>(next)) || next == '>') break;
        start += 4;
    }
    const size_t end = document.find('>', start);
    if (end == std::string_view::npos) return std::nullopt;
    const auto value = Attribute(document.substr(start, end - start), "viewBox");
    if (!value) return std::nullopt;
    float numbers[4];
    const char* p = value->data();
    const char* const last = value->data() + value->size();
    for (float& n : numbers) {
        while (p < last && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
        const auto [next, ec] = std::from_chars(p, last, n);
        if (ec != std::errc() || !std::isfinite(n)) return std::nullopt;
        p = next;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return std::pair{numbers[2], numbers[3]};
}

SvgPictures::SvgPictures(std::filesystem::path folder, float pixelsPerCell, float cellWorldUnits, unsigned threads)
    : pixelsPerCell_(pixelsPerCell), cellWorld_(cellWorldUnits) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        Log::Error("Pictures", "no picture folder " + folder.string() + (ec ? ": " + ec.message() : std::string()));
        return;
    }
    std::set<std::string> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".svg") files.insert(it->path().stem().string());
    if (ec) Log::Error("Pictures", "cannot list " + folder.string() + ": " + ec.message());

    std::vector<Job> jobs;
    for (const std::string& id : ReadOrder(folder / "order.txt")) {
        if (files.erase(id)) {
            jobs.push_back({id, folder / (id + ".svg"), {}, 0, {}});
        } else if (std::none_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.id == id; })) {
            Log::Warning("Pictures", "order.txt names " + id + " but there is no " + (folder / (id + ".svg")).string());
        }
    }
    for (const std::string& id : files) jobs.push_back({id, folder / (id + ".svg"), {}, 0, {}});

    // Biggest files first keep the threads evenly busy: the backdrops take longest.
    std::vector<size_t> byCost(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) byCost[i] = i;
    std::vector<std::uintmax_t> sizes(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) sizes[i] = std::filesystem::file_size(jobs[i].file, ec);
    std::stable_sort(byCost.begin(), byCost.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });

    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k = next++; k < jobs.size(); k = next++) Rasterise(jobs[byCost[k]], pixelsPerCell_);
    };
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < jobs.size(); ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    // Logged here, in order, rather than from the workers.
    for (Job& job : jobs) {
        if (!job.image) {
            Log::Error("Pictures", job.error);
            continue;
        }
        order_.push_back(job.id);
        pictures_[job.id] = Picture{std::move(*job.image), job.viewWidth};
    }
    loadMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const Image* SvgPictures::Find(std::string_view id) const {
    const auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : &it->second.image;
}

float SvgPictures::WorldWidth(std::string_view id) const {
    const auto it = pictures_.find(id);
    return it == pictures_.end() ? 0.0f : it->second.viewWidth / unitsPerCell * cellWorld_;
}

std::optional<std::string> SavePng(const Image& image, const std::filesystem::path& file) {
    if (image.width <= 0 || image.height <= 0) return "the picture is empty";
    const Surface surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                                             32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return std::string("cannot make a surface: ") + SDL_GetError();
    if (IMG_SavePNG(surface.get(), file.c_str()) != 0) return "cannot write " + file.string() + ": " + IMG_GetError();
    return std::nullopt;
}

}  // namespace engine
