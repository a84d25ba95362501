#include "platform/sdl/SdlBackend.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Image.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Transform.hpp"
#include "platform/sdl/DebugOverlay.hpp"
#include "platform/sdl/FramePacer.hpp"
#include "platform/sdl/FrameSignature.hpp"
#include "platform/sdl/SdlParticles.hpp"
#include "platform/sdl/SdlUi.hpp"
#include "platform/sdl/SteadyTextures.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/WorldViewport.hpp"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The backdrop's top colour shows wherever nothing is drawn, letterbox included.
constexpr SDL_Color kBackdrop{0x1B, 0x14, 0x40, 0xFF};
// A texture that has left the screen is dropped once it has not been drawn for this long;
// what an idle screen still shows is kept however long it idles.
constexpr double kStaleSeconds = 3.0;

bool Opaque(const Image& img) {
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return false;
    return true;
}

}  // namespace

SDL_Color ToSdl(const Color& c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

namespace {

SDL_Vertex Vertex(Vector2 p, SDL_Color c) { return SDL_Vertex{{p.x, p.y}, c, {0, 0}}; }

bool MapKey(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: key = Key::Escape; return true;
        case SDLK_F1: key = Key::F1; return true;
        case SDLK_F3: key = Key::F3; return true;
        case SDLK_SPACE: key = Key::Space; return true;
        case SDLK_RETURN: case SDLK_KP_ENTER: key = Key::Enter; return true;
        case SDLK_BACKSPACE: key = Key::Backspace; return true;
        case SDLK_DELETE: key = Key::Delete; return true;
        case SDLK_LEFT: key = Key::Left; return true;
        case SDLK_RIGHT: key = Key::Right; return true;
        case SDLK_HOME: key = Key::Home; return true;
        case SDLK_END: key = Key::End; return true;
        case SDLK_LSHIFT: case SDLK_RSHIFT: key = Key::Shift; return true;
        default: return false;
    }
}

bool MapButton(Uint8 button, MouseButton& out) {
    switch (button) {
        case SDL_BUTTON_LEFT: out = MouseButton::Left; return true;
        case SDL_BUTTON_RIGHT: out = MouseButton::Right; return true;
        case SDL_BUTTON_MIDDLE: out = MouseButton::Middle; return true;
        default: return false;
    }
}

}  // namespace

struct SdlBackend::Impl {
    const PictureSource* pictures = nullptr;
    SdlWindowOptions options;
    std::string error;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    bool ttf = false;
    bool image = false;
    std::unique_ptr<SdlAudio> audio;
    // F3: the log and the published values, over everything.
    std::unique_ptr<DebugOverlay> overlay;
    Input input;
    Ref<Camera> camera;
    bool quit = false;
    int pixelWidth = 1;
    int pixelHeight = 1;
    Uint64 lastFrame = 0;
    FramePacer pacer{60, true};
    double evictedAt = 0;
    bool trimmedAfterLoading = false;
    std::string screenshotPath;
    bool screenshotWritten = false;
    std::function<void(const SdlBackend::InputEvent&)> inputListener;
    std::function<void(bool)> pauseListener;
    bool paused = false;
    void Pause(bool on) {
        if (on == paused) return;
        paused = on;
        if (pauseListener) pauseListener(on);
    }
    SdlBackend::FrameStats stats;
    Uint64 workStart = 0;  // when this frame's work began, after the pacing sleep
    uint64_t lastSignature = 0;
    bool drewOnce = false;
    bool lastFrameDrawn = false;
    bool overlayWasShown = false;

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
    std::unordered_map<std::string, Held> textures;
    // Pictures rasterised at the size they are drawn ("id@width"), and nine-sliced
    // plates put together at theirs.
    SteadyTextures sized{4};
    SteadyTextures composed{1 << 30};
    std::map<std::tuple<int, bool, bool>, TTF_Font*> fonts;
    bool fontMissingLogged = false;
    struct TextKey {
        std::string text;
        int pixels;
        bool bold;
        bool operator<(const TextKey& o) const { return std::tie(text, pixels, bold) < std::tie(o.text, o.pixels, o.bold); }
    };
    std::map<TextKey, SDL_Texture*> texts;

    ~Impl() {
        for (auto& [id, held] : textures)
            if (held.texture) SDL_DestroyTexture(held.texture);
        sized.Clear();
        composed.Clear();
        ClearTexts();
        for (auto& [key, f] : fonts)
            if (f) TTF_CloseFont(f);
        audio.reset();
        overlay.reset();  // its font texture is the renderer's
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (image) IMG_Quit();
        if (ttf) TTF_Quit();
        SDL_Quit();
    }
    void Tell(SdlBackend::InputEvent::Kind kind, Vector2 point, Key key = Key::Escape) const {
        if (inputListener) inputListener(SdlBackend::InputEvent{kind, point, key});
    }
    void ClearTexts() {
        for (auto& [key, t] : texts)
            if (t) SDL_DestroyTexture(t);
        texts.clear();
    }

    void UpdateSize() {
        if (renderer && SDL_GetRendererOutputSize(renderer, &pixelWidth, &pixelHeight) != 0) pixelWidth = pixelHeight = 1;
        pixelWidth = std::max(pixelWidth, 1);
        pixelHeight = std::max(pixelHeight, 1);
    }

    // Window points to drawable pixels, y up from the bottom as Input expects.
    Vector2 FromWindow(int x, int y) const {
        int w = 1, h = 1;
        SDL_GetWindowSize(window, &w, &h);
        const float sx = static_cast<float>(pixelWidth) / static_cast<float>(std::max(w, 1));
        const float sy = static_cast<float>(pixelHeight) / static_cast<float>(std::max(h, 1));
        return {static_cast<float>(x) * sx, static_cast<float>(pixelHeight) - static_cast<float>(y) * sy};
    }
    Vector2 FromFinger(float x, float y) const {
        return {x * static_cast<float>(pixelWidth), (1.0f - y) * static_cast<float>(pixelHeight)};
    }
    // Screen pixels (y up) to the renderer's (y down).
    Vector2 Flip(Vector2 p) const { return {p.x, static_cast<float>(pixelHeight) - p.y}; }

    double Now() const {
        if (options.clock) return options.clock();
        return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    }

    // The picture's raster size, known without making its texture; null when the source
    // has no picture for the id.
    Held* Known(const std::string& id) {
        if (!pictures || id.empty()) return nullptr;
        auto it = textures.find(id);
        if (it == textures.end()) {
            Held held;
            if (const Image* img = pictures->Find(id)) {
                held.width = img->width;
                held.height = img->height;
                held.opaque = Opaque(*img);
                held.texture = Upload(*img);
                // The texture holds the pixels from now on; one that cannot be made is not tried again.
                if (held.texture) {
                    pictures->Release(id);
                } else {
                    Log::Warning("Window", "picture '" + id + "' could not be uploaded");
                    held.width = held.height = 0;
                }
            }
            it = textures.emplace(id, held).first;
        }
        return it->second.width > 0 ? &it->second : nullptr;
    }

    // The picture's texture and its size in pixels, uploaded on first use and again after
    // it was dropped; null when the source has no picture for the id.
    SDL_Texture* Picture(const std::string& id, int& w, int& h) {
        Held* held = Known(id);
        if (!held) return nullptr;
        if (!held->texture) {
            // Released before: the source draws it afresh at the size it had.
            const Image* img = pictures->FindSized(id, held->width);
            held->texture = img ? Upload(*img) : nullptr;
            if (!held->texture) {
                Log::Warning("Window", "picture '" + id + "' could not be drawn again");
                held->width = held->height = 0;
                return nullptr;
            }
            pictures->Release(id);
        }
        held->lastFrame = stats.drawn;
        held->lastSeen = Now();
        w = held->width;
        h = held->height;
        return held->texture;
    }

    bool PictureOpaque(const std::string& id) {
        const Held* held = Known(id);
        return held && held->opaque;
    }

    // The centre w x h of the picture rasterised `width` wide, made once it is steady:
    // a cover picture's texture holds only what is seen.
    SDL_Texture* CutPicture(const std::string& id, int width, int w, int h) {
        if (!pictures || id.empty() || width < 1 || w < 1 || h < 1) return nullptr;
        const std::string key = id + "@" + std::to_string(width) + "/" + std::to_string(w) + "x" + std::to_string(h);
        return sized.Get(key, stats.drawn, [&]() -> SDL_Texture* {
            const Image* img = pictures->FindSized(id, width);
            if (!img || img->width < w || img->height < h) return nullptr;
            Image cut(w, h);
            // Centred as the cover cut is: the rounding of the source rectangle.
            const int x0 = static_cast<int>(std::lround(static_cast<float>(img->width - w) / 2));
            const int y0 = static_cast<int>(std::lround(static_cast<float>(img->height - h) / 2));
            for (int y = 0; y < h; ++y) std::copy_n(img->At(x0, y0 + y), static_cast<size_t>(w) * 4, cut.At(0, y));
            SDL_Texture* made = Upload(cut);
            if (made) pictures->Release(id);
            return made;
        });
    }

    // Drops the textures that left the screen a while ago, and gives the freed memory back.
    void EvictStale() {
        const double now = Now();
        if (evictedAt == 0) evictedAt = now + kStaleSeconds;  // the first pass once loading is over
        if (now - evictedAt < 1.0) return;
        evictedAt = now;
        bool any = false;
        for (auto& [id, held] : textures)
            if (held.texture && held.lastFrame < stats.drawn && now - held.lastSeen > kStaleSeconds) {
                SDL_DestroyTexture(held.texture);
                held.texture = nullptr;
                ++stats.dropped;
                any = true;
            }
        sized.SetClock(now);
        composed.SetClock(now);
        for (SteadyTextures* cache : {&sized, &composed})
            if (cache->Evict(stats.drawn, kStaleSeconds)) {
                ++stats.dropped;
                any = true;
            }
#if defined(__GLIBC__)
        // Once loading is over (the first pass a few seconds in), and after any drop.
        if (any || !trimmedAfterLoading) malloc_trim(0);
#endif
        trimmedAfterLoading = true;
    }

    // A picture rasterised at this width by the source, uploaded once; null when the source
    // cannot draw it afresh. One width is kept per picture: the one the board uses now.
    SDL_Texture* SizedPicture(const std::string& id, int width, int& w, int& h) {
        if (!pictures || id.empty() || width < 1) return nullptr;
        sized.SetClock(Now());
        SDL_Texture* texture = sized.Get(id + "@" + std::to_string(width), stats.drawn, [&]() -> SDL_Texture* {
            const Image* img = pictures->FindSized(id, width);
            SDL_Texture* made = img ? Upload(*img) : nullptr;
            if (made) pictures->Release(id);
            return made;
        });
        if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return nullptr;
        return texture;
    }

    SDL_Texture* Compose(const std::string& key, int w, int h, const std::function<void()>& paint) {
        if (w < 1 || h < 1) return nullptr;
        composed.SetClock(Now());
        return composed.Get(key, stats.drawn, [&]() -> SDL_Texture* {
            SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!texture) return nullptr;
            SDL_Texture* previous = SDL_GetRenderTarget(renderer);
            SDL_SetRenderTarget(renderer, texture);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
            SDL_RenderClear(renderer);
            paint();
            SDL_SetRenderTarget(renderer, previous);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            return texture;
        });
    }

    SDL_Texture* Upload(const Image& img) {
        if (img.width <= 0 || img.height <= 0 ||
            img.rgba.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4)
            return nullptr;
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
        if (texture) {
            SDL_UpdateTexture(texture, nullptr, img.rgba.data(), img.width * 4);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
        return texture;
    }

    // fallback: the face that draws what the rounded one lacks. Null when the file is missing.
    TTF_Font* Font(int pixels, bool bold, bool fallback = false) {
        if (!ttf) return nullptr;
        const auto key = std::make_tuple(pixels, bold, fallback);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        const std::string& path = fallback ? (bold ? options.fallbackBoldFont : options.fallbackFont)
                                           : (bold ? options.boldFont : options.font);
        TTF_Font* font = TTF_OpenFont(path.c_str(), pixels);
        const bool none = !font && (fallback || !Font(pixels, bold, true));
        if (none && !fontMissingLogged) {
            fontMissingLogged = true;
            Log::Warning("Window", "no font, text is not drawn: " + std::string(TTF_GetError()));
        }
        fonts.emplace(key, font);
        return font;
    }

    // The whole text in one face: the rounded one when it has every glyph, else the fallback.
    TTF_Font* FontFor(const std::string& text, int pixels, bool bold) {
        TTF_Font* font = Font(pixels, bold);
        if (!font) return Font(pixels, bold, true);
        for (size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            Uint32 code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
            i += length;
            if (code > ' ' && !TTF_GlyphIsProvided32(font, code)) {
                TTF_Font* fallback = Font(pixels, bold, true);
                return fallback ? fallback : font;
            }
        }
        return font;
    }

    SDL_Texture* TextTexture(const std::string& text, int pixels, bool bold) {
        TextKey key{text, pixels, bold};
        auto it = texts.find(key);
        if (it != texts.end()) return it->second;
        // Changing texts (a score, a timer) would otherwise pile up textures.
        if (texts.size() > 128) ClearTexts();
        SDL_Texture* texture = nullptr;
        if (TTF_Font* font = FontFor(text, pixels, bold)) {
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
                texture = SDL_CreateTextureFromSurface(renderer, s);
                SDL_FreeSurface(s);
            }
        }
        texts.emplace(std::move(key), texture);
        return texture;
    }

    // A filled convex polygon around `centre` (renderer pixels), turned by `degrees` clockwise.
    void RoundedQuad(Vector2 centre, Vector2 size, float degrees, SDL_Color colour) {
        const float w = std::abs(size.x), h = std::abs(size.y);
        if (w < 0.5f || h < 0.5f) return;
        const float r = std::min(w, h) * 0.2f;
        if (std::abs(degrees) < 0.01f) return UprightRoundedQuad(centre, w, h, r, colour);
        std::vector<Vector2> outline;
        const Vector2 corners[4] = {{w / 2 - r, h / 2 - r}, {-w / 2 + r, h / 2 - r}, {-w / 2 + r, -h / 2 + r}, {w / 2 - r, -h / 2 + r}};
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s <= 4; ++s) {
                const double a = (c * 90 + s * 22.5) * kPi / 180;
                outline.push_back(corners[c] + Vector2(std::cos(a), std::sin(a)) * r);
            }
        const double turn = degrees * kPi / 180;
        const float cs = static_cast<float>(std::cos(turn)), sn = static_cast<float>(std::sin(turn));
        std::vector<SDL_Vertex> v;
        const SDL_Vertex middle = Vertex(centre, colour);
        for (size_t i = 0; i < outline.size(); ++i) {
            auto place = [&](Vector2 p) { return Vertex(centre + Vector2(p.x * cs - p.y * sn, p.x * sn + p.y * cs), colour); };
            v.push_back(middle);
            v.push_back(place(outline[i]));
            v.push_back(place(outline[(i + 1) % outline.size()]));
        }
        SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    }

    // Unturned, the body is three rectangles the renderer fills fast and only the four
    // corners are triangles; the software renderer draws large triangles slowly.
    void UprightRoundedQuad(Vector2 centre, float w, float h, float r, SDL_Color colour) {
        // On whole pixels, so that the pieces meet without a seam or a doubled line.
        const float x0 = std::round(centre.x - w / 2), x3 = std::round(centre.x + w / 2);
        const float y0 = std::round(centre.y - h / 2), y3 = std::round(centre.y + h / 2);
        const float x1 = std::round(x0 + r), x2 = std::max(x1, std::round(x3 - r));
        const float y1 = std::round(y0 + r), y2 = std::max(y1, std::round(y3 - r));
        const SDL_FRect body[3] = {{x1, y0, x2 - x1, y3 - y0}, {x0, y1, x1 - x0, y2 - y1}, {x2, y1, x3 - x2, y2 - y1}};
        SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderFillRectsF(renderer, body, 3);
        std::vector<SDL_Vertex> v;
        const Vector2 corners[4] = {{x2, y2}, {x1, y2}, {x1, y1}, {x2, y1}};
        const Vector2 radii[4] = {{x3 - x2, y3 - y2}, {x1 - x0, y3 - y2}, {x1 - x0, y1 - y0}, {x3 - x2, y1 - y0}};
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s < 4; ++s) {
                const double a0 = (c * 90 + s * 22.5) * kPi / 180, a1 = (c * 90 + (s + 1) * 22.5) * kPi / 180;
                const Vector2 e0(static_cast<float>(std::cos(a0)), static_cast<float>(std::sin(a0)));
                const Vector2 e1(static_cast<float>(std::cos(a1)), static_cast<float>(std::sin(a1)));
                v.push_back(Vertex(corners[c], colour));
                v.push_back(Vertex(corners[c] + e0 * radii[c], colour));
                v.push_back(Vertex(corners[c] + e1 * radii[c], colour));
            }
        SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    }

    // A strip through renderer-pixel points, with a width and colour per point.
    void Strip(const std::vector<Vector2>& points, const std::vector<float>& widths, const std::vector<SDL_Color>& colours) {
        std::vector<SDL_Vertex> v;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const Vector2 d = points[i + 1] - points[i];
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            if (length < 1e-4f) continue;
            const Vector2 n(-d.y / length, d.x / length);
            const Vector2 a0 = points[i] + n * (widths[i] / 2), a1 = points[i] - n * (widths[i] / 2);
            const Vector2 b0 = points[i + 1] + n * (widths[i + 1] / 2), b1 = points[i + 1] - n * (widths[i + 1] / 2);
            v.insert(v.end(), {Vertex(a0, colours[i]), Vertex(a1, colours[i]), Vertex(b0, colours[i + 1]),
                               Vertex(a1, colours[i]), Vertex(b1, colours[i + 1]), Vertex(b0, colours[i + 1])});
        }
        if (!v.empty()) SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    }

    void DrawText(const std::string& text, int pixels, bool bold, SDL_Color colour, Vector2 anchor, int align, float degrees) {
        if (text.empty() || pixels < 2 || colour.a == 0) return;
        SDL_Texture* t = TextTexture(text, std::min(pixels, 512), bold);
        if (!t) return;
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        const float left = align == 0 ? anchor.x : (align == 1 ? anchor.x - w / 2.0f : anchor.x - static_cast<float>(w));
        const SDL_FRect dst{left, anchor.y - h / 2.0f, static_cast<float>(w), static_cast<float>(h)};
        SDL_SetTextureColorMod(t, colour.r, colour.g, colour.b);
        SDL_SetTextureAlphaMod(t, colour.a);
        const SDL_FPoint pivot{anchor.x - left, h / 2.0f};
        SDL_RenderCopyExF(renderer, t, nullptr, &dst, degrees, &pivot, SDL_FLIP_NONE);
    }

    void DrawWorld(Scene& scene, const Camera& cam);
    void DrawBackdrop();
    // Cuts the world to the shown WorldViewport, if any.
    void ClipWorld(Scene& scene);
};

SdlBackend::SdlBackend(const PictureSource* pictures, SdlWindowOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.pictures = pictures;
    m.options = std::move(options);
    m.pacer = FramePacer(m.options.frameCap, m.options.fixedStep <= 0);
    // Touches arrive as finger events; synthetic mouse events would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const std::string noDisplay =
        "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); run under Xvfb "
        "(xvfb-run -a tools/play ...) or with no window at all (SDL_VIDEODRIVER=dummy tools/play ...)";
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m.error = std::string("SDL could not start: ") + SDL_GetError();
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) m.error += "; " + noDisplay;
        return;
    }
    // With no screen SDL falls back to its offscreen driver unasked: a window nobody sees, forever.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::string_view(driver ? driver : "") == "offscreen" && !(asked && *asked)) {
        m.error = noDisplay;
        SDL_Quit();
        return;
    }
    m.window = SDL_CreateWindow(m.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m.options.width,
                                m.options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.window) {
        m.error = std::string("no window: ") + SDL_GetError();
        return;
    }
    m.renderer = SDL_CreateRenderer(m.window, -1, m.options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (!m.renderer) {
        m.error = std::string("no renderer: ") + SDL_GetError();
        return;
    }
    SDL_RendererInfo info{};
    // The software renderer reports vertical sync without waiting for it, so it is paced by the cap.
    if (SDL_GetRendererInfo(m.renderer, &info) == 0)
        m.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
    m.UpdateSize();
    m.ttf = TTF_Init() == 0;
    if (!m.ttf) Log::Warning("Window", std::string("no text: ") + TTF_GetError());
    m.image = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    m.audio = std::make_unique<SdlAudio>();
    m.overlay = std::make_unique<DebugOverlay>(m.window, m.renderer);
    const std::string_view platform = SDL_GetPlatform();
    m.input.SetScreen(m.pixelWidth, m.pixelHeight, platform == "Android" || platform == "iOS");
    SDL_StartTextInput();
}

SdlBackend::~SdlBackend() = default;

bool SdlBackend::isOpen() const { return impl_->renderer != nullptr; }
const std::string& SdlBackend::error() const { return impl_->error; }
const Input& SdlBackend::input() const { return impl_->input; }
SdlAudio& SdlBackend::audio() {
    if (!impl_->audio) impl_->audio = std::make_unique<SdlAudio>();
    return *impl_->audio;
}
void SdlBackend::SetCamera(Camera* camera) { impl_->camera = camera; }
void SdlBackend::SetPictures(const PictureSource* pictures) {
    for (auto& [id, held] : impl_->textures)
        if (held.texture) SDL_DestroyTexture(held.texture);
    impl_->textures.clear();
    impl_->sized.Clear();
    impl_->pictures = pictures;
}
int SdlBackend::pixelWidth() const { return impl_->pixelWidth; }
int SdlBackend::pixelHeight() const { return impl_->pixelHeight; }
bool SdlBackend::quitRequested() const { return impl_->quit; }
void SdlBackend::RequestQuit() { impl_->quit = true; }
void SdlBackend::SetPauseListener(std::function<void(bool paused)> listener) { impl_->pauseListener = std::move(listener); }
void SdlBackend::RequestScreenshot(std::string path) {
    impl_->screenshotPath = std::move(path);
    impl_->screenshotWritten = false;
}
bool SdlBackend::screenshotWritten() const { return impl_->screenshotWritten; }

double SdlBackend::NextFrameSeconds() {
    Impl& m = *impl_;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    if (m.lastFrame == 0) {
        m.lastFrame = m.workStart = now;
        m.pacer.Wait(static_cast<double>(now) / frequency, false, m.vsync);
        return m.options.fixedStep > 0 ? m.options.fixedStep : 1.0 / std::max(m.options.frameCap, 1);
    }
    const double wait = m.pacer.Wait(static_cast<double>(now) / frequency, m.lastFrameDrawn, m.vsync);
    bool woken = false;
    if (const int ms = static_cast<int>(std::lround(wait * 1000.0)); ms > 0) {
        woken = SDL_WaitEventTimeout(nullptr, ms) == 1;
        now = SDL_GetPerformanceCounter();
    }
    m.pacer.Begin(static_cast<double>(now) / frequency, woken);
    const double seconds = static_cast<double>(now - m.lastFrame) / frequency;
    m.lastFrame = m.workStart = now;
    return m.options.fixedStep > 0 ? m.options.fixedStep : seconds;
}

void SdlBackend::SetInputListener(std::function<void(const InputEvent&)> listener) {
    impl_->inputListener = std::move(listener);
}

void SdlBackend::PushPointer(InputEvent::Kind kind, Vector2 point) {
    Impl& m = *impl_;
    int w = 1, h = 1;
    if (m.window) SDL_GetWindowSize(m.window, &w, &h);
    // Screen pixels (y up) to window points (y down), the inverse of FromWindow.
    const int x = static_cast<int>(std::lround(point.x * static_cast<float>(w) / static_cast<float>(m.pixelWidth)));
    const int y = static_cast<int>(
        std::lround((static_cast<float>(m.pixelHeight) - point.y) * static_cast<float>(h) / static_cast<float>(m.pixelHeight)));
    SDL_Event e{};
    if (kind == InputEvent::Kind::PointerMove) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = m.window ? SDL_GetWindowID(m.window) : 0;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = m.input.GetMouseButton(MouseButton::Left) ? SDL_BUTTON_LMASK : 0;
    } else if (kind == InputEvent::Kind::PointerDown || kind == InputEvent::Kind::PointerUp) {
        e.type = kind == InputEvent::Kind::PointerDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = m.window ? SDL_GetWindowID(m.window) : 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = kind == InputEvent::Kind::PointerDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    } else {
        return;
    }
    SDL_PushEvent(&e);
}

void SdlBackend::PushKey(Key key, bool down) {
    SDL_Keycode code = SDLK_UNKNOWN;
    switch (key) {
        case Key::Escape: code = SDLK_ESCAPE; break;
        case Key::F1: code = SDLK_F1; break;
        case Key::F3: code = SDLK_F3; break;
        case Key::Space: code = SDLK_SPACE; break;
        case Key::Enter: code = SDLK_RETURN; break;
        case Key::Backspace: code = SDLK_BACKSPACE; break;
        case Key::Delete: code = SDLK_DELETE; break;
        case Key::Left: code = SDLK_LEFT; break;
        case Key::Right: code = SDLK_RIGHT; break;
        case Key::Home: code = SDLK_HOME; break;
        case Key::End: code = SDLK_END; break;
        case Key::Shift: code = SDLK_LSHIFT; break;
        default: return;
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = impl_->window ? SDL_GetWindowID(impl_->window) : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    SDL_PushEvent(&e);
}

const SdlBackend::FrameStats& SdlBackend::stats() const { return impl_->stats; }

void SdlBackend::PollInput(Scene&) {
    Impl& m = *impl_;
    Input& in = m.input;
    in.BeginFrame();
    m.UpdateSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (m.overlay && m.overlay->HandleEvent(e)) continue;
        switch (e.type) {
            case SDL_QUIT: m.quit = true; break;
            case SDL_APP_WILLENTERBACKGROUND: m.Pause(true); break;
            case SDL_APP_DIDENTERFOREGROUND: m.Pause(false); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) m.UpdateSize();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) m.Pause(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED) m.Pause(false);
                // Uncovered or restored: what was on screen may be gone.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED) m.drewOnce = false;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                in.SetMousePosition(m.FromWindow(e.motion.x, e.motion.y));
                m.Tell(InputEvent::Kind::PointerMove, in.mousePosition());
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton b;
                if (e.button.which == SDL_TOUCH_MOUSEID || !MapButton(e.button.button, b)) break;
                in.SetMousePosition(m.FromWindow(e.button.x, e.button.y));
                if (e.type == SDL_MOUSEBUTTONDOWN) in.PressMouse(b);
                else in.ReleaseMouse(b);
                if (b == MouseButton::Left)
                    m.Tell(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
                           in.mousePosition());
                break;
            }
            case SDL_MOUSEWHEEL: {
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                in.AddScroll(Vector2(e.wheel.preciseX, e.wheel.preciseY) * flip);
                break;
            }
            case SDL_FINGERDOWN:
                in.TouchDown(static_cast<int>(e.tfinger.fingerId), m.FromFinger(e.tfinger.x, e.tfinger.y));
                m.Tell(InputEvent::Kind::PointerDown, m.FromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                in.TouchMove(static_cast<int>(e.tfinger.fingerId), m.FromFinger(e.tfinger.x, e.tfinger.y));
                m.Tell(InputEvent::Kind::PointerMove, m.FromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                in.TouchUp(static_cast<int>(e.tfinger.fingerId), m.FromFinger(e.tfinger.x, e.tfinger.y));
                m.Tell(InputEvent::Kind::PointerUp, m.FromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key k;
                if (!MapKey(e.key.keysym.sym, k)) break;
                if (e.type == SDL_KEYDOWN) {
                    if (e.key.repeat) break;
                    in.PressKey(k);
                    m.Tell(InputEvent::Kind::KeyDown, {}, k);
                } else {
                    in.ReleaseKey(k);
                    m.Tell(InputEvent::Kind::KeyUp, {}, k);
                }
                break;
            }
            case SDL_TEXTINPUT: in.AddText(e.text.text); break;
            default: break;
        }
    }
    in.SetScreen(m.pixelWidth, m.pixelHeight, in.isMobilePlatform());
    // Set before the frame's hooks, so screen-to-world conversions in this frame use the new size.
    if (Camera* cam = m.camera ? m.camera.get() : Camera::main)
        cam->SetScreenSize({static_cast<float>(m.pixelWidth), static_cast<float>(m.pixelHeight)});
}

void SdlBackend::Impl::DrawBackdrop() {
    if (options.backdrop.empty() || !pictures) return;
    const Held* held = Known(options.backdrop);
    if (!held) return;
    const int pw = held->width, ph = held->height;
    // Cut to the window rather than stretched, so a wide or square window shows the same picture.
    const float k = std::max(static_cast<float>(pixelWidth) / static_cast<float>(pw),
                             static_cast<float>(pixelHeight) / static_cast<float>(ph));
    const int coverWidth = static_cast<int>(std::ceil(static_cast<float>(pw) * k));
    // Once steady, a texture of the screen's size: the parts cut away are never kept.
    if (SDL_Texture* cut = CutPicture(options.backdrop, coverWidth, pixelWidth, pixelHeight)) {
        SDL_SetTextureColorMod(cut, 255, 255, 255);
        SDL_SetTextureAlphaMod(cut, 255);
        SDL_RenderCopy(renderer, cut, nullptr, nullptr);
        return;
    }
    int w = 0, h = 0;
    SDL_Texture* texture = Picture(options.backdrop, w, h);
    if (!texture || w <= 0 || h <= 0) return;
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    const float cw = static_cast<float>(w) * static_cast<float>(pixelWidth) / (static_cast<float>(pw) * k);
    const float ch = static_cast<float>(h) * static_cast<float>(pixelHeight) / (static_cast<float>(ph) * k);
    const SDL_Rect src{static_cast<int>(std::lround((static_cast<float>(w) - cw) / 2)),
                       static_cast<int>(std::lround((static_cast<float>(h) - ch) / 2)),
                       std::max(1, static_cast<int>(std::lround(cw))), std::max(1, static_cast<int>(std::lround(ch)))};
    SDL_RenderCopy(renderer, texture, &src, nullptr);
}

void SdlBackend::Impl::ClipWorld(Scene& scene) {
    const WorldViewport* viewport = nullptr;
    for (const WorldViewport* v : scene.FindObjectsOfType<WorldViewport>())
        if (v->isActiveAndEnabled() && v->GetComponent<RectTransform>()) viewport = v;
    if (!viewport) return;
    const Rect r = viewport->GetComponent<RectTransform>()->screenRect();
    const SDL_Rect clip{static_cast<int>(std::lround(r.min.x)), static_cast<int>(std::lround(static_cast<float>(pixelHeight) - r.max().y)),
                        std::max(0, static_cast<int>(std::lround(r.size.x))), std::max(0, static_cast<int>(std::lround(r.size.y)))};
    SDL_RenderSetClipRect(renderer, &clip);
}

void SdlBackend::Impl::DrawWorld(Scene& scene, const Camera& cam) {
    std::vector<const Renderer*> list;
    for (const Renderer* r : scene.FindObjectsOfType<Renderer>())
        if (r->isVisible()) list.push_back(r);
    std::stable_sort(list.begin(), list.end(), [](const Renderer* a, const Renderer* b) { return DrawsBefore(*a, *b); });
    const float pixelsPerUnit = static_cast<float>(pixelHeight) / (2.0f * cam.orthographicSize);
    const float cameraTurn = cam.transform().rotation();
    auto screen = [&](const Vector3& world) { return Flip(cam.WorldToScreenPoint(world)); };
    ParticleDrawing particles;
    particles.pixelsPerUnit = pixelsPerUnit;
    particles.screen = screen;
    particles.quad = [this](Vector2 centre, Vector2 size, float degrees, SDL_Color colour) { RoundedQuad(centre, size, degrees, colour); };
    particles.picture = [this](const std::string& id, int& w, int& h) { return Picture(id, w, h); };
    particles.renderer = renderer;

    for (const Renderer* r : list) {
        const Transform& t = r->transform();
        // SDL turns clockwise on a y-down screen; the world turns anticlockwise.
        const float degrees = -(t.rotation() - cameraTurn);
        const Vector3 scale = t.lossyScale();
        if (const auto* s = dynamic_cast<const SpriteRenderer*>(r)) {
            const SDL_Color colour = ToSdl(s->color);
            if (colour.a == 0) continue;
            int pw = 0, ph = 0;
            SDL_Texture* texture = Picture(s->sprite, pw, ph);
            Vector2 size = s->size * Vector2(scale.x, scale.y) * pixelsPerUnit;
            const Vector2 centre = screen(t.position());
            if (texture) {
                const float width = pictures->WorldWidth(s->sprite);
                size = Vector2(width * s->size.x * scale.x,
                               width * static_cast<float>(ph) / static_cast<float>(pw) * s->size.y * scale.y) *
                       pixelsPerUnit;
                int flip = (s->flipX != (size.x < 0) ? SDL_FLIP_HORIZONTAL : 0) | (s->flipY != (size.y < 0) ? SDL_FLIP_VERTICAL : 0);
                SDL_FRect dst{centre.x - std::abs(size.x) / 2, centre.y - std::abs(size.y) / 2, std::abs(size.x), std::abs(size.y)};
                const bool upright = std::abs(degrees) < 0.01f && flip == 0;
                // A picture drawn in its own proportions is copied from a raster of its
                // drawn size: scaling every frame is what costs most when the renderer
                // has no graphics card.
                const float sx = std::abs(scale.x * s->size.x), sy = std::abs(scale.y * s->size.y);
                const bool proportional = std::abs(sx - sy) <= 1e-3f * std::max(sx, sy);
                if (upright && proportional) {
                    int w = 0, h = 0;
                    if (SDL_Texture* sized = SizedPicture(s->sprite, static_cast<int>(std::lround(dst.w)), w, h)) {
                        texture = sized;
                        dst = {std::round(centre.x - static_cast<float>(w) / 2), std::round(centre.y - static_cast<float>(h) / 2),
                               static_cast<float>(w), static_cast<float>(h)};
                    }
                }
                SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
                SDL_SetTextureAlphaMod(texture, colour.a);
                if (upright)
                    SDL_RenderCopyF(renderer, texture, nullptr, &dst);
                else
                    SDL_RenderCopyExF(renderer, texture, nullptr, &dst, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
            } else {
                RoundedQuad(centre, size, degrees, colour);
            }
        } else if (const auto* l = dynamic_cast<const LineRenderer*>(r)) {
            const auto& pts = l->points();
            if (pts.size() < 2) continue;
            std::vector<Vector2> p;
            std::vector<float> w;
            std::vector<SDL_Color> c;
            for (size_t i = 0; i < pts.size(); ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
                p.push_back(screen(l->useWorldSpace ? pts[i] : t.TransformPoint(pts[i])));
                w.push_back(std::max(1.0f, (l->startWidth + (l->endWidth - l->startWidth) * f) * pixelsPerUnit));
                c.push_back(ToSdl(l->startColor + (l->endColor - l->startColor) * f));
            }
            Strip(p, w, c);
        } else if (const auto* tr = dynamic_cast<const TrailRenderer*>(r)) {
            std::vector<Vector3> world;
            for (const auto& point : tr->points()) world.push_back(point.position);
            world.push_back(t.position());
            if (world.size() < 2) continue;
            std::vector<Vector2> p;
            std::vector<float> w;
            std::vector<SDL_Color> c;
            // The start is at the object, the end at the oldest point.
            for (size_t i = 0; i < world.size(); ++i) {
                const float f = 1.0f - static_cast<float>(i) / static_cast<float>(world.size() - 1);
                p.push_back(screen(world[i]));
                w.push_back(std::max(0.0f, (tr->startWidth + (tr->endWidth - tr->startWidth) * f) * pixelsPerUnit));
                c.push_back(ToSdl(tr->startColor + (tr->endColor - tr->startColor) * f));
            }
            Strip(p, w, c);
        } else if (const auto* b = dynamic_cast<const ParticleBurst*>(r)) {
            DrawParticles(*b, particles);
        } else if (const auto* x = dynamic_cast<const TextRenderer*>(r)) {
            const int pixels = static_cast<int>(std::lround(x->fontSize * scale.y * pixelsPerUnit));
            const int align = x->alignment == TextAlignment::Left ? 0 : (x->alignment == TextAlignment::Center ? 1 : 2);
            DrawText(x->text, pixels, true, ToSdl(x->color), screen(t.position()), align, degrees);
        }
    }
}

void SdlBackend::Render(Scene& scene) {
    Impl& m = *impl_;
    if (!m.renderer) return;
    // The frame's work ends when it is drawn, or found not to need drawing.
    struct WorkTimer {
        Impl& m;
        ~WorkTimer() {
            if (m.workStart == 0) return;
            const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
            m.stats.work.push_back(static_cast<float>(static_cast<double>(SDL_GetPerformanceCounter() - m.workStart) / frequency));
            ++m.stats.frames;
        }
    } timer{m};
    m.UpdateSize();
    Camera* cam = m.camera ? m.camera.get() : Camera::main;
    if (cam) cam->SetScreenSize({static_cast<float>(m.pixelWidth), static_cast<float>(m.pixelHeight)});
    // A frame like the last one is not drawn again: an idle menu costs next to nothing.
    const uint64_t signature = FrameSignature(scene, cam, m.pixelWidth, m.pixelHeight);
    m.lastFrameDrawn = !m.options.skipUnchangedFrames || !m.drewOnce || signature != m.lastSignature ||
                       !m.screenshotPath.empty() || (m.overlay && m.overlay->wantsFrames()) || m.overlayWasShown;
    // One more frame after the overlay closes, to clear it away.
    m.overlayWasShown = m.overlay && m.overlay->wantsFrames();
    if (!m.lastFrameDrawn) return;
    m.drewOnce = true;
    m.lastSignature = signature;
    ++m.stats.drawn;
    SDL_SetRenderDrawColor(m.renderer, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
    SDL_RenderClear(m.renderer);
    // Under a full-screen opaque picture neither the backdrop nor the world can be seen.
    const bool covered = UiCoversScreen(scene, m.pixelWidth, m.pixelHeight,
                                        [&m](const std::string& id) { return m.PictureOpaque(id); });
    if (!covered) {
        m.DrawBackdrop();
        if (cam) {
            m.ClipWorld(scene);
            m.DrawWorld(scene, *cam);
            SDL_RenderSetClipRect(m.renderer, nullptr);
        }
    }
    UiDrawing ui;
    ui.pixelHeight = m.pixelHeight;
    ui.picture = [&m](const std::string& id, int& w, int& h) { return m.Picture(id, w, h); };
    ui.textWidth = [&m](const std::string& text, int pixels, bool bold) {
        int w = 0;
        TTF_Font* font = m.FontFor(text, pixels, bold);
        return font && TTF_SizeUTF8(font, text.c_str(), &w, nullptr) == 0 ? w : static_cast<int>(text.size()) * pixels / 2;
    };
    ui.sizedPicture = [&m](const std::string& id, int width, int& w, int& h) { return m.SizedPicture(id, width, w, h); };
    ui.cutPicture = [&m](const std::string& id, int width, int w, int h) { return m.CutPicture(id, width, w, h); };
    ui.composed = [&m](const std::string& key, int w, int h, const std::function<void()>& paint) {
        return m.Compose(key, w, h, paint);
    };
    ui.quad = [&m](Vector2 centre, Vector2 size, SDL_Color colour) { m.RoundedQuad(centre, size, 0, colour); };
    ui.text = [&m](const std::string& text, int pixels, bool bold, SDL_Color colour, Vector2 anchor, int align) {
        m.DrawText(text, pixels, bold, colour, anchor, align, 0);
    };
    DrawUi(scene, m.renderer, ui);
    if (m.overlay) m.overlay->Draw();
    if (!m.screenshotPath.empty()) {
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, m.pixelWidth, m.pixelHeight, 32, SDL_PIXELFORMAT_RGBA32);
        m.screenshotWritten = shot && SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0 &&
                              IMG_SavePNG(shot, m.screenshotPath.c_str()) == 0;
        if (!m.screenshotWritten) Log::Error("Window", "screenshot '" + m.screenshotPath + "' not written: " + SDL_GetError());
        if (shot) SDL_FreeSurface(shot);
        m.screenshotPath.clear();
    }
    SDL_RenderPresent(m.renderer);
    m.EvictStale();
}

}  // namespace engine
