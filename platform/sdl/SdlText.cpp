/*
 * Turns strings into white textures and tints them as they are drawn, so one texture serves every
 * colour. Draw takes its texture from Texture, which on a miss picks a face with FontFor and
 * rasterises the text; FontFor gets its faces from Font. Both maps also store null for a failure,
 * so a missing file or failed text is not tried again each frame.
 */
#include "platform/sdl/SdlText.hpp"

#include <algorithm>

#include "platform/Log.hpp"

namespace engine {

SdlText::SdlText(SDL_Renderer* renderer, const SdlWindowOptions& options, bool enabled)
    : renderer_(renderer),
      font_(options.font),
      boldFont_(options.boldFont),
      fallbackFont_(options.fallbackFont),
      fallbackBoldFont_(options.fallbackBoldFont),
      enabled_(enabled) {}

SdlText::~SdlText() {
    Clear();
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

void SdlText::Clear() {
    for (auto& [key, t] : texts_)
        if (t) SDL_DestroyTexture(t);
    texts_.clear();
    ++generation_;
}

TTF_Font* SdlText::Font(int pixels, bool bold, bool fallback) {
    if (!enabled_) return nullptr;
    const auto key = std::make_tuple(pixels, bold, fallback);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string& path = fallback ? (bold ? fallbackBoldFont_ : fallbackFont_) : (bold ? boldFont_ : font_);
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixels);
    // A missing main face makes this call itself once for the fallback; a fallback request stops
    // at the short circuit, so it goes no deeper.
    const bool none = !font && (fallback || !Font(pixels, bold, true));
    if (none && !missingLogged_) {
        missingLogged_ = true;
        Log::Warning("Window", "no font, text is not drawn: " + std::string(TTF_GetError()));
    }
    fonts_.emplace(key, font);
    return font;
}

TTF_Font* SdlText::FontFor(const std::string& text, int pixels, bool bold) {
    TTF_Font* font = Font(pixels, bold);
    if (!font) return Font(pixels, bold, true);
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence. For C3 A9 the length is 2, the
        // mask 0x1F leaves 3, and (3 << 6) | 0x29 gives 0xE9.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        Uint32 code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
        i += length;
        // Spaces and control characters are not looked up, so a face without them is still used.
        if (code > ' ' && !TTF_GlyphIsProvided32(font, code)) {
            TTF_Font* fallback = Font(pixels, bold, true);
            return fallback ? fallback : font;
        }
    }
    return font;
}

SDL_Texture* SdlText::Texture(const std::string& text, int pixels, bool bold) {
    Key key{text, pixels, bold};
    auto it = texts_.find(key);
    if (it != texts_.end()) return it->second;
    // Changing texts (a score, a timer) would otherwise pile up textures.
    if (texts_.size() > 128) Clear();
    SDL_Texture* texture = nullptr;
    if (TTF_Font* font = FontFor(text, pixels, bold)) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            texture = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
        }
    }
    texts_.emplace(std::move(key), texture);
    return texture;
}

int SdlText::Width(const std::string& text, int pixels, bool bold) {
    int w = 0;
    TTF_Font* font = FontFor(text, pixels, bold);
    // The estimate is half the font size per byte: 10 bytes at size 20 give 100.
    return font && TTF_SizeUTF8(font, text.c_str(), &w, nullptr) == 0 ? w : static_cast<int>(text.size()) * pixels / 2;
}

void SdlText::Draw(DrawList& list, const std::string& text, int pixels, bool bold, SDL_Color colour, Vector2 anchor, int align, float degrees) {
    if (text.empty() || pixels < 2 || colour.a == 0) return;
    // The cap bounds the texture: text asked for above 512 is drawn at 512, not stretched.
    SDL_Texture* t = Texture(text, std::min(pixels, 512), bold);
    if (!t) return;
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    const float left = align == 0 ? anchor.x : (align == 1 ? anchor.x - w / 2.0f : anchor.x - static_cast<float>(w));
    const SDL_FRect dst{left, anchor.y - h / 2.0f, static_cast<float>(w), static_cast<float>(h)};
    // The tint belongs to the shared texture, so it has to be set before each CopyEx; a shadow and
    // its text differ only here.
    SDL_SetTextureColorMod(t, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(t, colour.a);
    // SDL takes the pivot relative to dst, so x is 0, w / 2 or w for the three alignments and the
    // text turns about the anchor.
    const SDL_FPoint pivot{anchor.x - left, h / 2.0f};
    list.CopyEx(t, nullptr, &dst, degrees, &pivot, SDL_FLIP_NONE);
}

}  // namespace engine
