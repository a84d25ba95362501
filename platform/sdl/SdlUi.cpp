#include "platform/sdl/SdlUi.hpp"

#include <algorithm>
#include <vector>

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

void DrawUi(Scene& scene, SDL_Renderer* renderer, const UiDrawing& draw) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Canvases in their order; within one, graphics in creation order (parents before children).
    std::vector<const Graphic*> list;
    for (const Graphic* g : scene.FindObjectsOfType<Graphic>())
        if (g->isActiveAndEnabled() && g->GetComponent<RectTransform>()) list.push_back(g);
    auto order = [](const Graphic* g) {
        const Canvas* c = g->GetComponent<RectTransform>()->canvas();
        return c ? c->sortingOrder : 0;
    };
    std::stable_sort(list.begin(), list.end(), [&](const Graphic* a, const Graphic* b) { return order(a) < order(b); });
    auto flip = [&](Vector2 p) { return Vector2(p.x, static_cast<float>(draw.pixelHeight) - p.y); };
    for (const Graphic* g : list) {
        const RectTransform* rt = g->GetComponent<RectTransform>();
        const Canvas* canvas = rt->canvas();
        const float factor = canvas ? canvas->scaleFactor() : 1.0f;
        Rect rect = rt->screenRect();
        rect.min += g->stateOffset * factor;
        const SDL_Color colour = ToSdl(g->drawnColor());
        if (colour.a == 0) continue;
        if (const auto* img = dynamic_cast<const ImageGraphic*>(g)) {
            float fx = 1, fy = 1;
            if (img->fillMethod == ImageGraphic::FillMethod::Horizontal) fx = img->fillAmount();
            if (img->fillMethod == ImageGraphic::FillMethod::Vertical) fy = img->fillAmount();
            const Vector2 size(rect.size.x * fx, rect.size.y * fy);
            if (size.x < 0.5f || size.y < 0.5f) continue;
            const Vector2 topLeft = flip(rect.min + Vector2(0, size.y));
            int pw = 0, ph = 0;
            SDL_Texture* texture = img->picture.empty() ? nullptr : draw.picture(img->picture, pw, ph);
            if (texture) {
                const SDL_Rect src{0, static_cast<int>(ph * (1 - fy)), std::max(1, static_cast<int>(pw * fx)),
                                   std::max(1, static_cast<int>(ph * fy))};
                const SDL_FRect dst{topLeft.x, topLeft.y, size.x, size.y};
                SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
                SDL_SetTextureAlphaMod(texture, colour.a);
                SDL_RenderCopyF(renderer, texture, &src, &dst);
            } else {
                draw.quad(topLeft + size * 0.5f, size, colour);
            }
        } else if (const auto* text = dynamic_cast<const Text*>(g)) {
            const int pixels = static_cast<int>(std::lround(text->fontSize * factor));
            const int align = text->alignment == Text::Align::Left ? 0 : (text->alignment == Text::Align::Center ? 1 : 2);
            const float x = align == 0 ? rect.min.x : (align == 1 ? rect.center().x : rect.max().x);
            draw.text(text->text, pixels, text->bold, colour, flip({x, rect.center().y}), align);
        }
    }
}

}  // namespace engine
