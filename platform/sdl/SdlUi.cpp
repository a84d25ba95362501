/*
 * Draws the canvases of a scene through a DrawList and tells whether the UI hides everything
 * behind it. DrawUi sorts the canvases and walks each object tree; every visible graphic passes
 * through Graphic1, which sets the clip and sends it to Image or Label. These fetch textures and
 * draw quads and text through the callbacks in UiDrawing, of which composed, sizedPicture,
 * cutPicture and textWidth may be empty. UiCoversScreen walks the same trees without drawing.
 * Layout is in screen pixels with y up and is flipped on its way to the renderer.
 */
#include "platform/sdl/SdlUi.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

namespace {

// Comfortaa's mean advance, in font sizes; the widget pass cannot measure
// text, so wrapping breaks lines by this estimate.
constexpr float kAdvance = 0.56f;

// The state of one DrawUi call. It holds references to the list and the callbacks, so it must not
// outlive them.
struct Pass {
    DrawList& list;
    const UiDrawing& draw;
    // The clip in force, set again after a composed picture borrowed the renderer.
    mutable std::optional<Rect> clip;

    // Flips a point, not a rectangle: with a height of 1080, y 100 becomes 980. For a rectangle
    // the callers flip its upper left corner, min plus the height.
    Vector2 Flip(Vector2 p) const { return {p.x, static_cast<float>(draw.pixelHeight) - p.y}; }

    // Screen pixels (y up) to the renderer's clip rectangle (y down).
    void Clip(const std::optional<Rect>& to) const {
        // Image passes this very member to set the clip again; assigning it to itself changes
        // nothing.
        clip = to;
        if (!to) {
            list.SetClip(nullptr);
            return;
        }
        const Vector2 topLeft = Flip(to->min + Vector2(0, to->size.y));
        // The position rounds down and the size up: x 10.4 with width 20.2 gives 10 and 21. A
        // negative size becomes an empty clip.
        const SDL_Rect r{static_cast<int>(std::floor(topLeft.x)), static_cast<int>(std::floor(topLeft.y)),
                         std::max(0, static_cast<int>(std::ceil(to->size.x))),
                         std::max(0, static_cast<int>(std::ceil(to->size.y)))};
        list.SetClip(&r);
    }

    // Takes the first way that applies: a plain quad without a picture, Whole for covering or
    // mirrored ones, nine pieces for sliced ones, a raster of the drawn size, and last a stretched
    // copy of the filled part.
    void Image(const ImageGraphic& img, Rect rect, SDL_Color colour) const {
        float fx = 1, fy = 1;
        if (img.fillMethod == ImageGraphic::FillMethod::Horizontal) fx = img.fillAmount();
        if (img.fillMethod == ImageGraphic::FillMethod::Vertical) fy = img.fillAmount();
        const Vector2 size(rect.size.x * fx, rect.size.y * fy);
        if (size.x < 0.5f || size.y < 0.5f) return;
        // rect.min is the lower left corner, so a vertical fill grows from the bottom and a
        // horizontal one from the left.
        const Vector2 topLeft = Flip(rect.min + Vector2(0, size.y));
        int pw = 0, ph = 0;
        SDL_Texture* texture = img.picture.empty() ? nullptr : draw.picture(img.picture, pw, ph);
        if (!texture || pw <= 0 || ph <= 0) {
            draw.quad(topLeft + size * 0.5f, size, colour);
            return;
        }
        // An untinted picture keeps its own colours and takes only the state's tint and the alpha
        // of its colour.
        const SDL_Color tint = img.tintPicture ? colour : ToSdl(img.stateTint * Color(1, 1, 1, img.color.a));
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        if (img.cover || img.flipX) {
            Whole(img, texture, pw, ph, {topLeft.x, topLeft.y, size.x, size.y}, tint);
            return;
        }
        // With a fill method set, the borders are ignored and the picture is cropped at the end of
        // this function.
        if (img.slice.any() && img.fillMethod == ImageGraphic::FillMethod::None) {
            // Nine stretched pieces cost a software renderer dearly every frame: once the
            // rectangle has kept its size, they are put together once and copied whole.
            const int w = static_cast<int>(std::lround(size.x)), h = static_cast<int>(std::lround(size.y));
            const auto& b = img.slice;
            // The key names all that shapes the plate. The tint is left out because it is applied
            // on copying, so one plate serves every tint.
            const std::string key = img.picture + "/" + std::to_string(w) + "x" + std::to_string(h) + "/" +
                                    std::to_string(b.left) + "," + std::to_string(b.bottom) + "," +
                                    std::to_string(b.right) + "," + std::to_string(b.top);
            SDL_Texture* whole = draw.composed ? draw.composed(key, w, h, [&] {
                // The pieces must reach the renderer while the plate is its target, not be
                // recorded for later.
                const DrawList::Immediate now(list);
                // The tint set above would otherwise be baked into the plate and then applied a
                // second time.
                SDL_SetTextureColorMod(texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(texture, 255);
                // Pixels are copied with their alpha instead of blended. Blended onto the
                // transparent plate, white at alpha 128 would be stored as grey 128 and darkened
                // again when the plate is drawn.
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
                Sliced(texture, pw, ph, b, {0, 0, static_cast<float>(w), static_cast<float>(h)});
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            }) : nullptr;
            if (whole) {
                Clip(clip);
                SDL_SetTextureColorMod(whole, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(whole, tint.a);
                // On whole pixels and at the plate's own size, so it is copied without resampling.
                const SDL_FRect to{std::round(topLeft.x), std::round(topLeft.y), static_cast<float>(w), static_cast<float>(h)};
                list.Copy(whole, nullptr, &to);
                return;
            }
            // Painting a plate leaves this texture white, so the tint is set again before it is
            // drawn directly.
            SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(texture, tint.a);
            Sliced(texture, pw, ph, img.slice, {topLeft.x, topLeft.y, size.x, size.y});
            return;
        }
        // A whole picture in its own proportions is copied from a raster of its drawn size.
        if (fx == 1 && fy == 1 && draw.sizedPicture &&
            std::abs(size.y - size.x * static_cast<float>(ph) / static_cast<float>(pw)) <= 2) {
            // Filled with the raster's own size, which is then drawn instead of the rectangle's.
            // For a 400 by 200 picture in 100 by 51 the expected height is 50; a difference of 1
            // is within the 2 allowed.
            int w = 0, h = 0;
            if (SDL_Texture* sized = draw.sizedPicture(img.picture, static_cast<int>(std::lround(size.x)), w, h)) {
                SDL_SetTextureColorMod(sized, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(sized, tint.a);
                const SDL_FRect to{std::round(topLeft.x), std::round(topLeft.y), static_cast<float>(w), static_cast<float>(h)};
                list.Copy(sized, nullptr, &to);
                return;
            }
        }
        // Takes the part that matches the fill: a picture 200 high filled vertically to 0.25 is
        // read from row 150, 50 rows. At least one pixel is read however small the fill.
        const SDL_Rect src{0, static_cast<int>(ph * (1 - fy)), std::max(1, static_cast<int>(pw * fx)),
                           std::max(1, static_cast<int>(ph * fy))};
        const SDL_FRect dst{topLeft.x, topLeft.y, size.x, size.y};
        list.Copy(texture, &src, &dst);
    }

    // The picture in its own proportions over (or, with cover, around) the rectangle, cut to it;
    // from a raster of the drawn size where the source has one.
    void Whole(const ImageGraphic& img, SDL_Texture* texture, int pw, int ph, SDL_FRect dst, SDL_Color tint) const {
        // The size the full picture would be drawn at. Without cover it stays the rectangle's, so
        // src below becomes the whole picture.
        float w = dst.w, h = dst.h;
        if (img.cover) {
            // The larger scale leaves no gap: a 400 by 200 picture in 100 by 100 gets k 0.5 and is
            // 200 by 100, with 50 cut from each side.
            const float k = std::max(dst.w / static_cast<float>(pw), dst.h / static_cast<float>(ph));
            w = static_cast<float>(pw) * k, h = static_cast<float>(ph) * k;
        }
        // Copy cannot mirror, so a flipped cover goes on to CopyEx below.
        if (img.cover && !img.flipX && draw.cutPicture) {
            const int cw = static_cast<int>(std::lround(dst.w)), ch = static_cast<int>(std::lround(dst.h));
            if (SDL_Texture* cut = draw.cutPicture(img.picture, static_cast<int>(std::lround(w)), cw, ch)) {
                SDL_SetTextureColorMod(cut, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(cut, tint.a);
                const SDL_FRect to{std::round(dst.x), std::round(dst.y), static_cast<float>(cw), static_cast<float>(ch)};
                list.Copy(cut, nullptr, &to);
                return;
            }
        }
        // The size of whichever texture is drawn in the end; sizedPicture replaces it with its
        // raster's, and kx and ky below turn drawn pixels into that texture's pixels.
        int sw = pw, sh = ph;
        if (draw.sizedPicture && img.cover)
            if (SDL_Texture* sized = draw.sizedPicture(img.picture, static_cast<int>(std::lround(w)), sw, sh))
                texture = sized;
        // Image tinted the original texture, but this may now be the sized one.
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        // The part of the picture that falls in the rectangle, centred.
        const float kx = static_cast<float>(sw) / w, ky = static_cast<float>(sh) / h;
        // For the 400 by 200 picture drawn 200 wide in 100 by 100, kx is 2, so src starts at 100
        // and is 200 wide: the middle half.
        const SDL_Rect src{static_cast<int>(std::lround((w - dst.w) / 2 * kx)), static_cast<int>(std::lround((h - dst.h) / 2 * ky)),
                           std::max(1, static_cast<int>(std::lround(dst.w * kx))), std::max(1, static_cast<int>(std::lround(dst.h * ky)))};
        list.CopyEx(texture, &src, &dst, 0, nullptr, img.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }

    // Nine pieces: the corners at the picture's own proportions (scaled as
    // the picture would be to the rectangle's shorter side), edges and middle
    // stretched. Borders wider than half the rectangle shrink to fit.
    void Sliced(SDL_Texture* texture, int pw, int ph, const ImageGraphic::Border& b, SDL_FRect dst) const {
        // Borders are fractions of the picture. With 0.2 on a 100 by 100 picture drawn into 300 by
        // 50, k is 0.5, and the 20 pixel border is drawn 10 wide.
        const float k = std::min(dst.w / static_cast<float>(pw), dst.h / static_cast<float>(ph));
        // Source borders in picture pixels (x: left, right; y: top, bottom, renderer order).
        const float sx[2] = {b.left * pw, b.right * pw};
        const float sy[2] = {b.top * ph, b.bottom * ph};
        float dx[2] = {sx[0] * k, sx[1] * k};
        float dy[2] = {sy[0] * k, sy[1] * k};
        // Both sides shrink by one factor and keep their ratio: 40 and 40 in a width of 60 become
        // 30 and 30, and the middle column vanishes.
        if (dx[0] + dx[1] > dst.w) {
            const float f = dst.w / (dx[0] + dx[1]);
            dx[0] *= f, dx[1] *= f;
        }
        if (dy[0] + dy[1] > dst.h) {
            const float f = dst.h / (dy[0] + dy[1]);
            dy[0] *= f, dy[1] *= f;
        }
        const float srcX[4] = {0, sx[0], pw - sx[1], static_cast<float>(pw)};
        const float srcY[4] = {0, sy[0], ph - sy[1], static_cast<float>(ph)};
        // Whole pixels, so neighbouring pieces meet without a seam.
        const float dstX[4] = {std::round(dst.x), std::round(dst.x + dx[0]), std::round(dst.x + dst.w - dx[1]),
                               std::round(dst.x + dst.w)};
        const float dstY[4] = {std::round(dst.y), std::round(dst.y + dy[0]), std::round(dst.y + dst.h - dy[1]),
                               std::round(dst.y + dst.h)};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const SDL_Rect src{static_cast<int>(std::lround(srcX[col])), static_cast<int>(std::lround(srcY[row])),
                                   static_cast<int>(std::lround(srcX[col + 1] - srcX[col])),
                                   static_cast<int>(std::lround(srcY[row + 1] - srcY[row]))};
                const SDL_FRect to{dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]};
                // A zero border or a middle squeezed to nothing leaves an empty piece.
                if (src.w <= 0 || src.h <= 0 || to.w <= 0 || to.h <= 0) continue;
                list.Copy(texture, &src, &to);
            }
    }

    // Lines that fit `width` pixels: measured in the font when the window can, else by
    // the mean advance.
    std::vector<std::string> Lines(const std::string& text, float width, int pixels, bool bold) const {
        // Without a measure, 200 pixels at size 20 give 200 / 11.2, so 17 bytes a line; at least
        // 1, however narrow the rectangle.
        const size_t fit = std::max<size_t>(1, static_cast<size_t>(width / (kAdvance * static_cast<float>(pixels))));
        auto fits = [&](const std::string& candidate) {
            if (draw.textWidth) return static_cast<float>(draw.textWidth(candidate, pixels, bold)) <= width;
            return candidate.size() <= fit;
        };
        std::vector<std::string> lines;
        std::string line;
        size_t start = 0;
        // Runs once more when the text ends in a space; the last start lies past the end and stops
        // the loop.
        while (start <= text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(start, end - start);
            // A line takes its first word whatever its width, so an overlong word stands alone and
            // is not broken.
            if (!line.empty() && !fits(line + " " + word)) {
                lines.push_back(line);
                line.clear();
            }
            // Spaces at the start of a line are dropped, while repeated ones inside it are kept as
            // empty words.
            line += (line.empty() ? "" : " ") + word;
            start = end + 1;
        }
        // Empty text gives no lines, and Label then draws nothing.
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

    void Label(const Text& text, Rect rect, float factor, SDL_Color colour) const {
        const int pixels = static_cast<int>(std::lround(text.fontSize * factor));
        const int align = text.alignment == Text::Align::Left ? 0 : (text.alignment == Text::Align::Center ? 1 : 2);
        const float x = align == 0 ? rect.min.x : (align == 1 ? rect.center().x : rect.max().x);
        const std::vector<std::string> lines =
            text.wrap ? Lines(text.text, rect.size.x, pixels, text.bold) : std::vector<std::string>{text.text};
        const float step = text.lineSpacing * static_cast<float>(pixels);
        // Centres the block on the rectangle with y up: three lines with a step of 24 sit at +24,
        // 0 and -24.
        const float top = rect.center().y + step * static_cast<float>(lines.size() - 1) * 0.5f;
        // Takes on the text's alpha, so the two fade together.
        const SDL_Color shadow = ToSdl(text.shadow * Color(1, 1, 1, text.drawnColor().a));
        for (size_t i = 0; i < lines.size(); ++i) {
            const Vector2 at(x, top - step * static_cast<float>(i));
            if (shadow.a > 0)
                draw.text(lines[i], pixels, text.bold, shadow, Flip(at + text.shadowOffset * factor), align);
            draw.text(lines[i], pixels, text.bold, colour, Flip(at), align);
        }
    }

    // A parent before its children, children in sibling order: the reverse of
    // the ray cast, so what is drawn on top is what takes the press.
    void Walk(const GameObject& object, std::optional<Rect> clip) const {
        // Skips the whole subtree, not only this object.
        if (!object.activeInHierarchy() || object.IsDestroying()) return;
        const RectTransform* rt = object.GetComponent<RectTransform>();
        if (rt)
            if (const Graphic* g = object.GetComponent<Graphic>(); g && g->isActiveAndEnabled())
                Graphic1(*g, *rt, clip);
        if (rt && rt->clipsChildren) {
            // Narrowed only after the object's own graphic is drawn, so that one is cut by its
            // ancestors but not by itself. clip is a copy, so siblings keep the wider one.
            const Rect own = rt->screenRect();
            if (clip) {
                // The overlap of both rectangles. When they lie apart, hi falls below lo; the max
                // makes that an empty clip, which Graphic1 skips, rather than a negative size.
                const Vector2 lo = glm::max(clip->min, own.min), hi = glm::min(clip->max(), own.max());
                clip = Rect{lo, glm::max(hi - lo, Vector2(0.0f))};
            } else {
                clip = own;
            }
        }
        for (const GameObject* child : object.children()) Walk(*child, clip);
    }

    void Graphic1(const Graphic& g, const RectTransform& rt, const std::optional<Rect>& clip) const {
        const SDL_Color colour = ToSdl(g.drawnColor());
        if (colour.a == 0) return;
        const Canvas* canvas = rt.canvas();
        const float factor = canvas ? canvas->scaleFactor() : 1.0f;
        Rect rect = rt.screenRect();
        // stateOffset is in canvas units, so it is scaled to pixels like the rest of the layout.
        rect.min += g.stateOffset * factor;
        // Text grows and shrinks with its rectangle's scale (a popup's grow clip).
        const float layoutHeight = rt.layoutRect().size.y;
        // The drawn height over the laid out height. With a factor of 2 and a layout height of 50,
        // a rectangle 50 pixels high is at half scale, and the text gets factor 1. A height of
        // zero keeps the canvas factor.
        const float textFactor = layoutHeight > 0 ? factor * rect.size.y / (layoutHeight * factor) : factor;
        if (clip && (clip->size.x <= 0 || clip->size.y <= 0)) return;
        list.BeginItem(&g);
        Clip(clip);
        // A graphic of another type draws nothing.
        if (const auto* img = dynamic_cast<const ImageGraphic*>(&g))
            Image(*img, rect, colour);
        else if (const auto* text = dynamic_cast<const Text*>(&g))
            Label(*text, rect, textFactor, colour);
        if (clip) Clip(std::nullopt);
    }
};

// Searches a subtree for one opaque picture that hides the whole screen. It answers true only when
// a single image does so alone; several that cover it together do not count.
bool Covers(const GameObject& object, int width, int height, const std::function<bool(const std::string&)>& opaque) {
    if (!object.activeInHierarchy() || object.IsDestroying()) return false;
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (rt)
        if (const auto* img = object.GetComponent<ImageGraphic>(); img && img->isActiveAndEnabled() && img->cover &&
                                                                   !img->picture.empty()) {
            const float factor = rt->canvas() ? rt->canvas()->scaleFactor() : 1.0f;
            Rect rect = rt->screenRect();
            // Moved as Graphic1 moves it, since an offset can uncover an edge.
            rect.min += img->stateOffset * factor;
            const bool whole = img->fillMethod == ImageGraphic::FillMethod::None || img->fillAmount() >= 1.0f;
            const SDL_Color colour = ToSdl(img->drawnColor());
            const SDL_Color tint = img->tintPicture ? colour : ToSdl(img->stateTint * Color(1, 1, 1, img->color.a));
            // Both alphas have to be full, because an untinted picture is drawn with tint and not
            // with colour. opaque is asked last, so the picture is looked up only once everything
            // else fits.
            if (whole && colour.a == 255 && tint.a == 255 && rect.min.x <= 0 && rect.min.y <= 0 &&
                rect.max().x >= static_cast<float>(width) && rect.max().y >= static_cast<float>(height) && opaque(img->picture))
                return true;
        }
    // Children of a clipping parent are cut to it: it has to span the screen itself.
    if (rt && rt->clipsChildren) {
        // Checked after the object's own image, which its own clip does not cut.
        const Rect own = rt->screenRect();
        if (own.min.x > 0 || own.min.y > 0 || own.max().x < static_cast<float>(width) || own.max().y < static_cast<float>(height))
            return false;
    }
    for (const GameObject* child : object.children())
        if (Covers(*child, width, height, opaque)) return true;
    return false;
}

}  // namespace

// The order of the canvases does not matter here: one covering picture on any of them hides what
// is drawn behind the UI.
bool UiCoversScreen(Scene& scene, int width, int height, const std::function<bool(const std::string& id)>& opaque) {
    for (const Canvas* canvas : scene.FindObjectsOfType<Canvas>())
        if (canvas->isActiveAndEnabled() && Covers(canvas->gameObject(), width, height, opaque)) return true;
    return false;
}

void DrawUi(Scene& scene, DrawList& list, const UiDrawing& draw) {
    list.SetDrawBlend(SDL_BLENDMODE_BLEND);
    std::vector<Canvas*> canvases = scene.FindObjectsOfType<Canvas>();
    // Stable, so equal orders keep creation order; the later one is drawn over.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const Pass pass{list, draw, std::nullopt};
    for (const Canvas* canvas : canvases)
        if (canvas->isActiveAndEnabled()) pass.Walk(canvas->gameObject(), std::nullopt);
    // Leaves no clip behind for what is drawn after the UI.
    list.SetClip(nullptr);
}

}  // namespace engine
