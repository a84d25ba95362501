/*
 * Draws a scene by recording it into a list and replaying that list, either whole or only where it
 * differs from the last drawn frame. Render asks NeedsDrawing whether the frame can be skipped; if
 * not, Record fills current_, DrawRecorded replays it, and the overlay, a requested screenshot and
 * the present follow in that order. The two lists are then swapped, so previous_ describes what
 * was last put on the screen. Whoever learns that the screen's pixels may be lost has to call
 * Invalidate, or an unchanged scene could stay undrawn.
 */
#include "platform/sdl/SdlRenderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Camera.hpp"
#include "platform/Log.hpp"
#include "platform/sdl/DebugOverlay.hpp"
#include "platform/sdl/Damage.hpp"
#include "platform/sdl/FrameSignature.hpp"
#include "platform/sdl/SdlUi.hpp"
#include "platform/sdl/SdlWorld.hpp"

namespace engine {

namespace {

// The backdrop's top colour shows wherever nothing is drawn, letterbox included.
constexpr SDL_Color kBackdrop{0x1B, 0x14, 0x40, 0xFF};

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const PictureSource* pictures, const SdlWindowOptions& options,
                         bool hasText, DebugOverlay* overlay)
    : renderer_(renderer),
      options_(options),
      overlay_(overlay),
      textures_(renderer, pictures, [this] { return Now(); }),
      text_(renderer, options, hasText),
      current_(renderer),
      previous_(renderer) {
    // Partial redrawing stays off for a null renderer, when the options do not ask for it, or when
    // SDL cannot describe the renderer.
    SDL_RendererInfo info{};
    // Only the software renderer is sure to keep the last frame's pixels on its screen.
    partial_ = renderer && options_.redrawOnlyChanges && SDL_GetRendererInfo(renderer, &info) == 0 &&
               (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Both flags are needed. The first makes NeedsDrawing draw even if the signature is the same; the
// second makes that frame whole, since comparing two equal lists would find nothing to redraw.
void SdlRenderer::Invalidate() {
    drewOnce_ = false;
    previousValid_ = false;
}

// The last list was recorded with the old source's textures, so the next drawn frame is not
// compared with it.
void SdlRenderer::SetPictures(const PictureSource* pictures) {
    textures_.SetPictures(pictures);
    previousValid_ = false;
}

// In seconds. The texture store reads its time through this as well, so a clock given in the
// options drives both.
double SdlRenderer::Now() const {
    if (options_.clock) return options_.clock();
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// A path that is not empty is the request itself: it makes the next Render draw even an unchanged
// scene.
void SdlRenderer::RequestScreenshot(std::string path) {
    screenshotPath_ = std::move(path);
    screenshotWritten_ = false;
}

bool SdlRenderer::NeedsDrawing(Scene& scene, const Camera* camera, int pixelWidth, int pixelHeight) {
    // A frame like the last one is not drawn again: an idle menu costs next to nothing.
    const uint64_t signature = FrameSignature(scene, camera, pixelWidth, pixelHeight);
    const bool overlayShown = overlay_ && overlay_->wantsFrames();
    lastFrameDrawn_ = !options_.skipUnchangedFrames || !drewOnce_ || signature != lastSignature_ || !screenshotPath_.empty() ||
                      overlayShown || overlayWasShown_;
    // The overlay is drawn over everything, and one more frame after it closes clears it away.
    overlayDrawn_ = overlayShown || overlayWasShown_;
    // Updated only after the lines above have used last frame's value. If the overlay shows in
    // frame 1 and closes before frame 2, frame 2 is still drawn, and frame 3 may be skipped again.
    overlayWasShown_ = overlayShown;
    if (lastFrameDrawn_) lastSignature_ = signature;
    return lastFrameDrawn_;
}

void SdlRenderer::Render(Scene& scene, Camera* camera, int pixelWidth, int pixelHeight) {
    if (!renderer_) return;
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    if (!NeedsDrawing(scene, camera, pixelWidth, pixelHeight)) return;
    drewOnce_ = true;
    // Numbers drawn frames only, so the texture store's frame count stands still while unchanged
    // frames are skipped.
    textures_.SetFrame(++drawn_);
    Record(scene, camera);
    DrawRecorded();
    // The overlay is not part of the recorded list, so comparing lists cannot notice it;
    // overlayDrawn_ therefore forces a whole redraw.
    if (overlay_) overlay_->Draw();
    if (!screenshotPath_.empty()) WriteScreenshot();
    SDL_RenderPresent(renderer_);
    std::swap(previous_, current_);
    previousValid_ = true;
    // Runs after the replay, which still needed the textures of this frame.
    dropped_ += textures_.EvictStale();
}

void SdlRenderer::Record(Scene& scene, Camera* camera) {
    current_.Begin(pixelWidth_, pixelHeight_);
    // Under a full-screen opaque picture neither the backdrop nor the world can be seen.
    const bool covered =
        UiCoversScreen(scene, pixelWidth_, pixelHeight_, [this](const std::string& id) { return textures_.Opaque(id); });
    if (!covered) {
        current_.BeginItem(&options_.backdrop);
        RecordBackdrop();
        // Without a camera only the backdrop and the UI are recorded.
        if (camera) {
            const WorldDrawing world{&current_, &textures_, &text_, pixelHeight_};
            ClipWorld(scene, world);
            DrawWorld(scene, *camera, world);
            // The UI recorded next must not be cut to the world's area.
            current_.SetClip(nullptr);
        }
    }
    DrawUi(scene, current_, Ui());
}

void SdlRenderer::DrawRecorded() {
    // Text textures made again may take the addresses of others still on screen.
    const bool textsKept = text_.generation() == textGeneration_;
    textGeneration_ = text_.generation();
    // Lists are compared only when the screen still holds exactly what previous_ drew: a renderer
    // that keeps its pixels, a valid list, the same text textures and no overlay on top.
    const Damage damage = partial_ && previousValid_ && textsKept && !overlayDrawn_
                              ? FindDamage(previous_, current_)
                              : Damage{};
    if (damage.full) {
        ++drawnWhole_;
        SDL_SetRenderDrawColor(renderer_, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
        SDL_RenderClear(renderer_);
        current_.Replay(nullptr);
        return;
    }
    for (const SDL_Rect& r : damage.rects) {
        // What a clear would leave there, then everything that falls in it, cut to it.
        SDL_RenderSetClipRect(renderer_, &r);
        // With blending off the fill replaces the old pixels instead of mixing with them.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
        SDL_RenderFillRect(renderer_, &r);
        current_.Replay(&r);
    }
    // The overlay is drawn after this and must not be cut to the last rectangle.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// The functions capture `this` and record into current_, so they are for use while a frame is
// being recorded.
UiDrawing SdlRenderer::Ui() {
    UiDrawing ui;
    ui.pixelHeight = pixelHeight_;
    ui.picture = [this](const std::string& id, int& w, int& h) { return textures_.Picture(id, w, h); };
    ui.textWidth = [this](const std::string& text, int pixels, bool bold) { return text_.Width(text, pixels, bold); };
    ui.sizedPicture = [this](const std::string& id, int width, int& w, int& h) { return textures_.Sized(id, width, w, h); };
    ui.cutPicture = [this](const std::string& id, int width, int w, int h) { return textures_.Cut(id, width, w, h); };
    ui.composed = [this](const std::string& key, int w, int h, const std::function<void()>& paint) {
        return textures_.Compose(key, w, h, paint);
    };
    ui.quad = [this](Vector2 centre, Vector2 size, SDL_Color colour) { RoundedQuad(current_, centre, size, 0, colour); };
    ui.text = [this](const std::string& text, int pixels, bool bold, SDL_Color colour, Vector2 anchor, int align) {
        text_.Draw(current_, text, pixels, bold, colour, anchor, align, 0);
    };
    return ui;
}

void SdlRenderer::RecordBackdrop() {
    if (options_.backdrop.empty() || !textures_.pictures()) return;
    int pw = 0, ph = 0;
    if (!textures_.RasterSize(options_.backdrop, pw, ph)) return;
    // Cut to the window rather than stretched, so a wide or square window shows the same picture.
    const float k = std::max(static_cast<float>(pixelWidth_) / static_cast<float>(pw),
                             static_cast<float>(pixelHeight_) / static_cast<float>(ph));
    // The larger ratio makes the picture cover the window both ways. A 1000 by 2000 picture in a
    // 1500 by 2000 window gets k = 1.5 and a cover width of 1500; its height becomes 3000, of
    // which 1000 is cut away.
    const int coverWidth = static_cast<int>(std::ceil(static_cast<float>(pw) * k));
    // Once steady, a texture of the screen's size: the parts cut away are never kept.
    if (SDL_Texture* cut = textures_.Cut(options_.backdrop, coverWidth, pixelWidth_, pixelHeight_)) {
        // SDL keeps colour and alpha modulation on the texture, so a tint from an earlier use
        // would otherwise show in the backdrop.
        SDL_SetTextureColorMod(cut, 255, 255, 255);
        SDL_SetTextureAlphaMod(cut, 255);
        current_.Copy(cut, nullptr, nullptr);
        return;
    }
    int w = 0, h = 0;
    // With no cut texture to use, the whole picture is drawn through a source rectangle that shows
    // the same part.
    SDL_Texture* texture = textures_.Picture(options_.backdrop, w, h);
    if (!texture || w <= 0 || h <= 0) return;
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    // The share of the texture that stays visible, in its own pixels, since its size may differ
    // from the raster size. In the example above, a 500 by 1000 texture gives 500 by about 667,
    // and centring it puts the top at 167.
    const float cw = static_cast<float>(w) * static_cast<float>(pixelWidth_) / (static_cast<float>(pw) * k);
    const float ch = static_cast<float>(h) * static_cast<float>(pixelHeight_) / (static_cast<float>(ph) * k);
    const SDL_Rect src{static_cast<int>(std::lround((static_cast<float>(w) - cw) / 2)),
                       static_cast<int>(std::lround((static_cast<float>(h) - ch) / 2)),
                       std::max(1, static_cast<int>(std::lround(cw))), std::max(1, static_cast<int>(std::lround(ch)))};
    current_.Copy(texture, &src, nullptr);
}

void SdlRenderer::WriteScreenshot() {
    // Read back before the present, while the frame is still the renderer's.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, pixelWidth_, pixelHeight_, 32, SDL_PIXELFORMAT_RGBA32);
    // The steps stop at the first failure. The surface has the same pixel format as the read, so
    // the rows go straight into it.
    screenshotWritten_ = shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0 &&
                         IMG_SavePNG(shot, screenshotPath_.c_str()) == 0;
    if (!screenshotWritten_) Log::Error("Window", "screenshot '" + screenshotPath_ + "' not written: " + SDL_GetError());
    if (shot) SDL_FreeSurface(shot);
    // Cleared after a failure too; a path left here would make NeedsDrawing draw, and this method
    // try again, every frame.
    screenshotPath_.clear();
}

}  // namespace engine
