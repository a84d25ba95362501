/*
 * Turns a folder of SVG files into pixel images, sharing the work between worker threads and the
 * calling thread. The constructor reads and measures the files, fills the lookup tables and the
 * queue, and starts the workers last. A picture then moves from Waiting through Working to Done
 * under mutex_, and the thread that sets Working rasterises it with the lock released. Work and
 * Rasterised both claim pictures this way, and finished_ wakes whoever waits for one. The scaled
 * copies in sized_ are not under the lock, so FindSized, Release and HeldBytes must share one
 * thread.
 */
#include "platform/sdl/SvgPictures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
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

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file passes as an empty string; SvgViewBox then finds no element in it and the file
    // is reported there.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

// Copies a surface into straight RGBA rows; converted first only if SDL gave another layout.
std::optional<Image> ToImage(SDL_Surface* surface) {
    // Owns the converted surface until the copy below is done; the surface passed in stays the
    // caller's.
    Surface converted;
    const SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
        if (!converted) return std::nullopt;
        rgba = converted.get();
    }
    Image image(rgba->w, rgba->h);
    // SDL may pad the end of a row, so rows are found by pitch and only width * 4 bytes of each
    // are copied.
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(pixels + static_cast<ptrdiff_t>(y) * rgba->pitch, static_cast<size_t>(rgba->w) * 4, image.At(0, y));
    return image;
}

// order.txt: one id a line; blank lines and lines starting with '#' are skipped.
std::vector<std::string> ReadOrder(const std::filesystem::path& file) {
    std::vector<std::string> ids;
    // A file that cannot be opened gives an empty list, which leaves the constructor with its
    // sorted order.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        // Stripping '\r' as well lets a file with Windows line ends match: "  Stone \r" becomes
        // "Stone".
        const auto last = line.find_last_not_of(" \t\r");
        ids.push_back(line.substr(first, last - first + 1));
    }
    return ids;
}

// The value of attribute `name` inside one tag's text, or nothing.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    // The result is a view into `tag`, so the text behind it must outlive it. A hit needs
    // whitespace before it, then '=' and a quoted value; data-viewBox="..." is passed over and the
    // search goes on one character later.
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // A whole attribute name, not the end of a longer one.
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r')) continue;
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        // The value runs to the same kind of quote that opened it, so it may contain the other
        // kind.
        const size_t end = tag.find(tag[i], i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

// The workers are the first threads to allocate much: uncapped, each keeps an arena of its
// own after its rasters are handed over. Rasters and textures above 256 KB are mapped
// apart, so freeing one gives its pages back at once. Together about 4 MB less resident.
void TuneAllocator() {
#if defined(__GLIBC__)
    static const bool tuned = [] {
        mallopt(M_ARENA_MAX, 2);
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        return true;
    }();
    (void)tuned;
#endif
}

}  // namespace

// Only the size is returned: viewBox="0 0 256 128" gives 256 and 128, and the two origin numbers
// are parsed but dropped.
std::optional<std::pair<float, float>> SvgViewBox(std::string_view document) {
    size_t start = 0;
    for (;; ++start) {
        start = document.find('<', start);
        if (start == std::string_view::npos) return std::nullopt;
        // The rasteriser skips comments, so an <svg> inside one is not the picture's.
        if (document.substr(start, 4) == "<!--") {
            start = document.find("-->", start + 4);
            if (start == std::string_view::npos) return std::nullopt;
            continue;
        }
        if (document.substr(start, 4) != "<svg") continue;
        // The name must end right after "<svg", so an element whose name merely begins that way is
        // skipped.
        const char next = start + 4 < document.size() ? document[start + 4] : '\0';
        if (std::isspace(static_cast<unsigned char>(next)) || next == '>') break;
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
        // from_chars accepts "inf" and "nan", hence the finite test. It also fails at the end of
        // the text, so fewer than four numbers give nothing.
        if (ec != std::errc() || !std::isfinite(n)) return std::nullopt;
        p = next;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return std::pair{numbers[2], numbers[3]};
}

struct SvgPictures::Picture {
    // Changed under mutex_ once the workers run. The thread that sets Working alone writes image
    // and error until it sets Done.
    enum class State { Waiting, Working, Done };

    std::string id;
    std::filesystem::path file;
    std::string document;  // kept for rasters of other sizes
    float viewWidth = 0;   // viewBox units
    int width = 0, height = 0;
    State state = State::Waiting;
    // Empty after Done means the raster failed, unless `released` is set.
    std::optional<Image> image;
    std::string error;
    bool errorLogged = false;
    bool released = false;  // the window holds its own copy
    bool queued = false;    // in the workers' queue
};

namespace {

// Largest raster first: the backdrops take longest.
void LargestFirst(std::vector<SvgPictures::Picture*>& pictures) {
    std::stable_sort(pictures.begin(), pictures.end(), [](const SvgPictures::Picture* a, const SvgPictures::Picture* b) {
        // Prepare caps both sides at maxSide, so the product is at most 8192 * 8192 = 67108864 and
        // fits an int. Equal areas keep their given order.
        return a->width * a->height > b->width * b->height;
    });
}

// Reads the file and sizes its raster; an error names the file.
std::string Prepare(SvgPictures::Picture& p, float pixelsPerCell) {
    std::optional<std::string> text = ReadFile(p.file);
    if (!text) return "cannot read " + p.file.string();
    const auto box = SvgViewBox(*text);
    if (!box) return p.file.string() + ": no <svg> element with a viewBox of positive width and height";
    // At 64 pixels a cell the scale is 64 / 128 = 0.5, so a viewBox of 256 x 128 becomes a raster
    // of 128 x 64.
    const float scale = pixelsPerCell / SvgPictures::unitsPerCell;
    const double width = std::round(static_cast<double>(box->first) * scale);
    const double height = std::round(static_cast<double>(box->second) * scale);
    // Written as a negated range so that NaN, which fails every comparison, is rejected too,
    // before the casts to int.
    if (!(width >= 1 && height >= 1 && width <= maxSide && height <= maxSide)) {
        return p.file.string() + ": a viewBox of " + std::to_string(box->first) + " x " + std::to_string(box->second) +
               " at " + std::to_string(pixelsPerCell) + " px a cell is outside 1 to " + std::to_string(maxSide) + " px";
    }
    // These fields are not written again after the constructor, which is why other methods read
    // them without the lock.
    p.document = std::move(*text);
    p.viewWidth = box->first;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    return {};
}

// Thread-safe: each call has its own memory stream, parser and rasteriser.
void Rasterise(SvgPictures::Picture& p) {
    // The stream reads the document in place, so the string must stay alive and unchanged until
    // the stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(p.document.data(), static_cast<int>(p.document.size()));
    if (!rw) {
        p.error = p.file.string() + ": " + SDL_GetError();
        return;
    }
    const Surface surface(IMG_LoadSizedSVG_RW(rw, p.width, p.height));
    // The loader leaves the stream open, so it is closed here whether or not a surface came back.
    SDL_RWclose(rw);
    if (!surface) {
        p.error = p.file.string() + ": " + IMG_GetError();
        return;
    }
    p.image = ToImage(surface.get());
    if (!p.image) p.error = p.file.string() + ": " + SDL_GetError();
}

}  // namespace

SvgPictures::SvgPictures(std::filesystem::path folder, float pixelsPerCell, float cellWorldUnits, unsigned threads,
                         Ahead ahead)
    : pixelsPerCell_(pixelsPerCell), cellWorld_(cellWorldUnits) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        Log::Error("Pictures", "no picture folder " + folder.string() + (ec ? ": " + ec.message() : std::string()));
        return;
    }
    std::set<std::string> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".svg") files.insert(it->path().stem().string());
    if (ec) Log::Error("Pictures", "cannot list " + folder.string() + ": " + ec.message());

    std::vector<std::string> ids;
    for (const std::string& id : ReadOrder(folder / "order.txt")) {
        // Erasing marks the file as placed. A repeated id erases nothing the second time but is
        // already in `ids`, so it is dropped without a warning.
        if (files.erase(id)) {
            ids.push_back(id);
        } else if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            Log::Warning("Pictures", "order.txt names " + id + " but there is no " + (folder / (id + ".svg")).string());
        }
    }
    // What is left comes out of the set sorted: with files A, B and Stone and an order of Stone,
    // A, the result is Stone, A, B.
    ids.insert(ids.end(), files.begin(), files.end());

    for (const std::string& id : ids) {
        auto picture = std::make_unique<Picture>();
        picture->id = id;
        picture->file = folder / (id + ".svg");
        if (const std::string error = Prepare(*picture, pixelsPerCell_); !error.empty()) {
            Log::Error("Pictures", error);
            continue;
        }
        order_.push_back(id);
        // The raw pointer stays good while pictures_ grows, because each Picture is a heap object
        // of its own. A file that failed Prepare gets no entry, so its id is unknown from here on.
        byId_[id] = picture.get();
        pictures_.push_back(std::move(picture));
    }
    if (ahead == Ahead::Everything) {
        for (const auto& p : pictures_) {
            p->queued = true;
            queue_.push_back(p.get());
        }
        LargestFirst(queue_);
    }
    TuneAllocator();
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, which
    // means no workers.
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Counts from 1 because the caller is one of the threads: 4 threads and 2 pictures start 2
    // workers, 4 threads and 10 pictures start 3.
    for (unsigned t = 1; t < threads && t <= pictures_.size(); ++t) workers_.emplace_back([this] { Work(); });
}

SvgPictures::~SvgPictures() {
    {
        // Set under the lock so that a worker between its check and its wait cannot miss the
        // wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void SvgPictures::Work() {
    for (;;) {
        Picture* next = nullptr;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                // Find may have done a queued picture itself meanwhile.
                while (nextForWorkers_ < queue_.size() && queue_[nextForWorkers_]->state != Picture::State::Waiting)
                    ++nextForWorkers_;
                // Tested before taking more work, so shutdown waits for rasters in progress but
                // not for the rest of the queue.
                if (stopping_) return;
                if (nextForWorkers_ < queue_.size()) break;
                queued_.wait(lock);
            }
            next = queue_[nextForWorkers_++];
            // Claimed under the same lock that found it Waiting, so Rasterised cannot start it
            // too.
            next->state = Picture::State::Working;
        }
        Rasterise(*next);
        {
            const std::lock_guard lock(mutex_);
            next->state = Picture::State::Done;
        }
        // Wakes all, since Rasterised and WaitAhead wait on the same variable for different
        // conditions.
        finished_.notify_all();
    }
}

const SvgPictures::Picture* SvgPictures::Rasterised(Picture& p) const {
    std::unique_lock lock(mutex_);
    if (p.state == Picture::State::Waiting) {
        // No worker has reached it: the caller needs it now, so it does it itself.
        p.state = Picture::State::Working;
        // Unlocked while drawing so workers can go on with other pictures; the Working state keeps
        // them off this one.
        lock.unlock();
        Rasterise(p);
        lock.lock();
        p.state = Picture::State::Done;
        finished_.notify_all();
    }
    finished_.wait(lock, [&] { return p.state == Picture::State::Done; });
    // A released picture has no image either, but that is no error. A real failure is logged once,
    // however often it is asked for.
    if (!p.image && !p.errorLogged && !p.released) {
        p.errorLogged = true;
        Log::Error("Pictures", p.error);
    }
    return &p;
}

const Image* SvgPictures::Find(std::string_view id) const {
    const auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    const Picture* p = Rasterised(*it->second);
    return p->image ? &*p->image : nullptr;
}

const Image* SvgPictures::FindSized(std::string_view id, int width) const {
    const auto it = byId_.find(id);
    if (it == byId_.end() || width < 1 || width > maxSide) return nullptr;
    Picture& base = *it->second;
    // After Release the base has no image but its document remains, so scaled copies can still be
    // made.
    if (!Rasterised(base)->image && !base.released) return nullptr;  // a broken file
    if (width == base.width && base.image) return &*base.image;
    // One copy is kept per id, so asking for another width replaces it and ends the earlier
    // pointer's use.
    Sized& sized = sized_[std::string(id)];
    if (sized.width != width || !sized.image) {
        // The document only changes hands once the base raster is done, so no worker touches it now.
        Picture raster;
        raster.file = base.file;
        raster.document = base.document;
        raster.width = width;
        // Keeps the proportions of the base raster: 128 x 64 at width 50 gives 64 * 50 / 128 = 25.
        // A very flat picture still gets one row.
        raster.height = std::max(1, static_cast<int>(std::lround(static_cast<double>(base.height) * width / base.width)));
        Rasterise(raster);
        sized = {width, std::move(raster.image)};
    }
    return sized.image ? &*sized.image : nullptr;
}

void SvgPictures::Release(std::string_view id) const {
    const auto it = byId_.find(id);
    if (it == byId_.end()) return;
    Picture& p = *it->second;
    // The scaled copy goes whether or not the base raster went before it: once the
    // base is released, every later texture is made from a scaled copy alone.
    if (const auto sized = sized_.find(id); sized != sized_.end()) sized_.erase(sized);
    const std::lock_guard lock(mutex_);
    // A picture not yet done, or one that failed, is left alone; `released` therefore implies that
    // a raster once existed.
    if (p.state != Picture::State::Done || !p.image) return;
    p.image.reset();
    p.released = true;
}

size_t SvgPictures::HeldBytes() const {
    size_t bytes = 0;
    for (const auto& [id, sized] : sized_)
        if (sized.image) bytes += sized.image->rgba.size();
    const std::lock_guard lock(mutex_);
    // Only Done pictures are looked at, because the image of a Working one is being written
    // without the lock.
    for (const auto& p : pictures_)
        if (p->state == Picture::State::Done && p->image) bytes += p->image->rgba.size();
    return bytes;
}

void SvgPictures::RasteriseAhead(const std::vector<std::string>& ids) const {
    if (workers_.empty()) return;  // nobody to do it: Find draws each on demand
    std::vector<Picture*> batch;
    {
        const std::lock_guard lock(mutex_);
        for (const std::string& id : ids) {
            const auto it = byId_.find(id);
            if (it == byId_.end()) continue;
            Picture* p = it->second;
            if (p->queued || p->state != Picture::State::Waiting) continue;
            // Set at once, so an id listed twice in `ids` is queued only once.
            p->queued = true;
            batch.push_back(p);
        }
        // Sorts the new batch alone: with A already queued, a small B and a large C are appended
        // as C, B.
        LargestFirst(batch);
        queue_.insert(queue_.end(), batch.begin(), batch.end());
    }
    if (!batch.empty()) queued_.notify_all();
}

void SvgPictures::WaitAhead() const {
    std::unique_lock lock(mutex_);
    // Without workers nothing drains the queue, and waiting for it would never end.
    if (workers_.empty()) return;
    finished_.wait(lock, [&] {
        return std::all_of(queue_.begin(), queue_.end(), [](const Picture* p) { return p->state == Picture::State::Done; });
    });
}

float SvgPictures::WorldWidth(std::string_view id) const {
    const auto it = byId_.find(id);
    // A viewBox 256 units wide is two cells, so at 0.7 world units a cell it is 1.4 wide. An
    // unknown id gives 0.
    return it == byId_.end() ? 0.0f : it->second->viewWidth / unitsPerCell * cellWorld_;
}

std::optional<std::string> SavePng(const Image& image, const std::filesystem::path& file) {
    if (image.width <= 0 || image.height <= 0) return "the picture is empty";
    // The surface borrows the image's pixels without copying or freeing them, so the image must
    // outlive it. SDL wants a non-const pointer, though saving only reads.
    const Surface surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                                             32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return std::string("cannot make a surface: ") + SDL_GetError();
    if (IMG_SavePNG(surface.get(), file.c_str()) != 0) return "cannot write " + file.string() + ": " + IMG_GetError();
    return std::nullopt;
}

}  // namespace engine
