// png_check FILE.png: succeeds when the picture exists, has pixels and is not one flat colour.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <set>

// Exit status 2 means wrong usage, 1 an unreadable, empty or single-coloured picture, and 0 a
// pass.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_check FILE.png\n");
        return 2;
    }
    SDL_Surface* loaded = IMG_Load(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "png_check: cannot read %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba || rgba->w < 1 || rgba->h < 1) {
        std::fprintf(stderr, "png_check: %s has no pixels\n", argv[1]);
        return 1;
    }
    std::set<Uint32> colours;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows start at multiples of the pitch, which may exceed width * 4.
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
        for (int x = 0; x < rgba->w; ++x) {
            Uint32 c;
            // Copies the four bytes rather than casting the pointer, which avoids alignment and
            // aliasing trouble. Alpha is included, so pixels differing only in opacity count as
            // two colours.
            std::memcpy(&c, row + x * 4, 4);
            colours.insert(c);
        }
    }
    std::printf("%s: %dx%d, %zu colours\n", argv[1], rgba->w, rgba->h, colours.size());
    SDL_FreeSurface(rgba);
    if (colours.size() < 2) {
        std::fprintf(stderr, "png_check: %s is one flat colour\n", argv[1]);
        return 1;
    }
    return 0;
}
