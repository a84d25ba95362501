/*
 * Draws one particle burst with the tools lent by ParticleDrawing. Each particle that is not fully
 * transparent becomes a copy of the burst's picture or, when there is no usable picture, a rounded
 * quad, with a glow beneath it if the burst is additive. The blending of the list and of the
 * texture is chosen once before the loop and set back after it.
 */
#include "platform/sdl/SdlParticles.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Renderers.hpp"
#include "platform/sdl/SdlUi.hpp"

namespace engine {
namespace {

constexpr int kHaloSides = 12;

// A disc fading from `colour` at the centre to nothing at the rim: the glow of a spark.
void Halo(DrawList* list, Vector2 centre, float radius, SDL_Color colour) {
    if (!list || radius < 0.5f) return;
    SDL_Color rim = colour;
    rim.a = 0;
    std::vector<SDL_Vertex> v;
    v.reserve(kHaloSides * 3);
    auto vertex = [](Vector2 p, SDL_Color c) { return SDL_Vertex{{p.x, p.y}, c, {0, 0}}; };
    // Each step adds a triangle of the centre and two rim points 30 degrees apart, starting where
    // the last one ended: 12 triangles, 36 vertices. Only alpha differs between centre and rim, so
    // the colour fades without shifting.
    for (int i = 0; i < kHaloSides; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kHaloSides;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kHaloSides;
        v.push_back(vertex(centre, colour));
        v.push_back(vertex(centre + Vector2(std::cos(a0), std::sin(a0)) * radius, rim));
        v.push_back(vertex(centre + Vector2(std::cos(a1), std::sin(a1)) * radius, rim));
    }
    list->Geometry(v.data(), static_cast<int>(v.size()));
}

// Sets the renderer's blending for one burst and puts the old one back.
class BlendScope {
public:
    // A null list_ marks a scope that changes nothing, so the destructor has nothing to put back.
    BlendScope(DrawList* list, bool additive) : list_(additive ? list : nullptr) {
        if (!list_) return;
        old_ = list_->drawBlend();
        list_->SetDrawBlend(SDL_BLENDMODE_ADD);
    }
    ~BlendScope() {
        if (list_) list_->SetDrawBlend(old_);
    }
    BlendScope(const BlendScope&) = delete;
    BlendScope& operator=(const BlendScope&) = delete;

private:
    DrawList* list_;
    SDL_BlendMode old_ = SDL_BLENDMODE_BLEND;
};

}  // namespace

void DrawParticles(const ParticleBurst& b, const ParticleDrawing& draw) {
    const std::vector<ParticleBurst::Particle> particles = b.Particles();
    if (particles.empty()) return;
    int width = 0, height = 0;
    SDL_Texture* texture = !b.picture.empty() && draw.picture ? draw.picture(b.picture, width, height) : nullptr;
    // The height is a divisor below, so a picture without a real size is treated as missing.
    if (texture && (width <= 0 || height <= 0)) texture = nullptr;
    if (texture) SDL_SetTextureBlendMode(texture, b.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    const BlendScope blend(draw.list, b.additive);
    for (const ParticleBurst::Particle& p : particles) {
        const SDL_Color colour = ToSdl(p.color);
        if (colour.a == 0) continue;
        const Vector2 at = draw.screen(p.position);
        const Vector2 size = p.size * draw.pixelsPerUnit;
        // The world turns anticlockwise, SDL clockwise on a y-down screen.
        const float degrees = -p.rotation;
        if (texture) {
            // The particle's height sets the scale and the picture's shape gives the width: a 200
            // by 100 picture on a 10 by 10 pixel particle is drawn 20 by 10.
            const float w = size.x * static_cast<float>(width) / static_cast<float>(height), h = size.y;
            const SDL_FRect dst{at.x - w / 2, at.y - h / 2, w, h};
            SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
            SDL_SetTextureAlphaMod(texture, colour.a);
            draw.list->CopyEx(texture, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
            continue;
        }
        if (b.additive) {
            SDL_Color glow = colour;
            // The glow is weaker than the particle: alpha 255 becomes 114.
            glow.a = static_cast<Uint8>(colour.a * 0.45f);
            // Sized by the narrow side, so many streaks together do not wash out to white.
            Halo(draw.list, at, std::min(size.x, size.y) * 1.5f, glow);
        }
        // Comes after the glow, so the particle lies on top of it.
        draw.quad(at, size, degrees, colour);
    }
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

}  // namespace engine
