/*
 * Draws a scene's visible renderers into a draw list, back to front as DrawsBefore orders them.
 * DrawWorld computes the scale and camera turn once, keeps them in a View, and hands each renderer
 * to the function for its kind. Those functions turn world positions and sizes into renderer
 * pixels, taking textures and text from the WorldDrawing they were given. ClipWorld is a separate
 * step that DrawWorld does not call: it sets the list's clip rectangle from the scene's viewport.
 */
#include "platform/sdl/SdlWorld.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Image.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Transform.hpp"
#include "platform/sdl/SdlParticles.hpp"
#include "platform/sdl/SdlShapes.hpp"
#include "platform/sdl/SdlText.hpp"
#include "platform/sdl/SdlTextures.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/WorldViewport.hpp"

namespace engine {

namespace {

// The camera's view of the screen, shared by every renderer of the frame.
struct View {
    // Both references are borrowed, so a View must not outlive the DrawWorld call that builds it.
    const Camera& camera;
    const WorldDrawing& draw;
    float pixelsPerUnit;
    float cameraTurn;
    // World point to renderer pixels (y down).
    Vector2 Screen(const Vector3& world) const {
        const Vector2 p = camera.WorldToScreenPoint(world);
        // The camera measures y up from the bottom: on a 1920 pixel high screen, y 1500 becomes
        // 420.
        return {p.x, static_cast<float>(draw.pixelHeight) - p.y};
    }
};

// A picture drawn in its own proportions is copied from a raster of its drawn size:
// scaling every frame is what costs most when the renderer has no graphics card.
SDL_Texture* SizedForCopy(const View& view, const SpriteRenderer& s, Vector3 scale, Vector2 centre, SDL_FRect& dst) {
    const float sx = std::abs(scale.x * s.size.x), sy = std::abs(scale.y * s.size.y);
    // Stretched pictures are refused, with a tolerance of one part in a thousand: factors 2 and
    // 2.001 pass, 2 and 2.01 do not. On null the caller keeps the full picture and its unchanged
    // rectangle.
    if (std::abs(sx - sy) > 1e-3f * std::max(sx, sy)) return nullptr;
    int w = 0, h = 0;
    SDL_Texture* sized = view.draw.textures->Sized(s.sprite, static_cast<int>(std::lround(dst.w)), w, h);
    // Take the raster's own size and whole pixel positions, so the copy needs no scaling. A 51
    // pixel wide raster centred at 100.3 starts at 74.8, rounded to 75.
    if (sized)
        dst = {std::round(centre.x - static_cast<float>(w) / 2), std::round(centre.y - static_cast<float>(h) / 2),
               static_cast<float>(w), static_cast<float>(h)};
    return sized;
}

void DrawSprite(const View& view, const SpriteRenderer& s, float degrees) {
    const SDL_Color colour = ToSdl(s.color);
    if (colour.a == 0) return;
    const Transform& t = s.transform();
    const Vector3 scale = t.lossyScale();
    int pw = 0, ph = 0;
    SDL_Texture* texture = view.draw.textures->Picture(s.sprite, pw, ph);
    Vector2 size = s.size * Vector2(scale.x, scale.y) * view.pixelsPerUnit;
    const Vector2 centre = view.Screen(t.position());
    // Without a picture the sprite is drawn as a plain quad in its colour, with s.size read
    // directly as world units.
    if (!texture) return RoundedQuad(*view.draw.list, centre, size, degrees, colour);
    const float width = view.draw.textures->pictures()->WorldWidth(s.sprite);
    // Here s.size is a factor on the picture's own size, and the height follows from its pixel
    // proportions. A 200 x 100 picture 2 units wide, at factor and scale 1 and 192 pixels per
    // unit, comes out 384 x 192.
    size = Vector2(width * s.size.x * scale.x, width * static_cast<float>(ph) / static_cast<float>(pw) * s.size.y * scale.y) *
           view.pixelsPerUnit;
    // A negative scale mirrors too, so it cancels a set flip flag: the picture is mirrored only
    // when exactly one of the two applies.
    const int flip = (s.flipX != (size.x < 0) ? SDL_FLIP_HORIZONTAL : 0) | (s.flipY != (size.y < 0) ? SDL_FLIP_VERTICAL : 0);
    SDL_FRect dst{centre.x - std::abs(size.x) / 2, centre.y - std::abs(size.y) / 2, std::abs(size.x), std::abs(size.y)};
    // Only an unturned, unmirrored sprite can use the sized raster and the plain copy.
    const bool upright = std::abs(degrees) < 0.01f && flip == 0;
    if (upright)
        if (SDL_Texture* sized = SizedForCopy(view, s, scale, centre, dst)) texture = sized;
    // SDL keeps these settings on the texture, so they are set after the final choice of texture
    // and anew for each sprite; otherwise the tint could land on the wrong one or linger from
    // another.
    SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(texture, colour.a);
    if (upright)
        view.draw.list->Copy(texture, nullptr, &dst);
    else
        view.draw.list->CopyEx(texture, nullptr, &dst, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void DrawLine(const View& view, const LineRenderer& l) {
    const auto& pts = l.points();
    // One point has no length, and would make the division below 0 / 0.
    if (pts.size() < 2) return;
    const Transform& t = l.transform();
    std::vector<Vector2> p;
    std::vector<float> w;
    std::vector<SDL_Color> c;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Progress goes by point index, not by distance: five points give 0, 0.25, 0.5, 0.75 and 1
        // however they are spaced.
        const float f = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
        p.push_back(view.Screen(l.useWorldSpace ? pts[i] : t.TransformPoint(pts[i])));
        // At least one pixel wide, so a thin line stays visible when the camera shows a large
        // area.
        w.push_back(std::max(1.0f, (l.startWidth + (l.endWidth - l.startWidth) * f) * view.pixelsPerUnit));
        c.push_back(ToSdl(l.startColor + (l.endColor - l.startColor) * f));
    }
    Strip(*view.draw.list, p, w, c);
}

void DrawTrail(const View& view, const TrailRenderer& tr) {
    std::vector<Vector3> world;
    for (const auto& point : tr.points()) world.push_back(point.position);
    // The object's present position closes the strip, so the trail reaches the object even if it
    // moved since the last stored point.
    world.push_back(tr.transform().position());
    if (world.size() < 2) return;
    std::vector<Vector2> p;
    std::vector<float> w;
    std::vector<SDL_Color> c;
    // The start is at the object, the end at the oldest point.
    for (size_t i = 0; i < world.size(); ++i) {
        // Points run from oldest to newest, so the fraction runs backwards: four points give 1,
        // 2/3, 1/3 and 0.
        const float f = 1.0f - static_cast<float>(i) / static_cast<float>(world.size() - 1);
        p.push_back(view.Screen(world[i]));
        // Unlike a line, a trail may taper to nothing.
        w.push_back(std::max(0.0f, (tr.startWidth + (tr.endWidth - tr.startWidth) * f) * view.pixelsPerUnit));
        c.push_back(ToSdl(tr.startColor + (tr.endColor - tr.startColor) * f));
    }
    Strip(*view.draw.list, p, w, c);
}

void DrawWorldText(const View& view, const TextRenderer& x, float degrees) {
    const Transform& t = x.transform();
    // Only the vertical scale sets the letter size: font size 0.5 at scale 1 and 192 pixels per
    // unit gives 96 pixels.
    const int pixels = static_cast<int>(std::lround(x.fontSize * t.lossyScale().y * view.pixelsPerUnit));
    const int align = x.alignment == TextAlignment::Left ? 0 : (x.alignment == TextAlignment::Center ? 1 : 2);
    view.draw.text->Draw(*view.draw.list, x.text, pixels, true, ToSdl(x.color), view.Screen(t.position()), align, degrees);
}

ParticleDrawing Particles(const View& view) {
    ParticleDrawing particles;
    particles.pixelsPerUnit = view.pixelsPerUnit;
    // Captures the view by reference, so the result is valid only while that View lives.
    particles.screen = [&view](const Vector3& world) { return view.Screen(world); };
    DrawList* list = view.draw.list;
    particles.quad = [list](Vector2 centre, Vector2 size, float degrees, SDL_Color colour) {
        RoundedQuad(*list, centre, size, degrees, colour);
    };
    SdlTextures* textures = view.draw.textures;
    particles.picture = [textures](const std::string& id, int& w, int& h) { return textures->Picture(id, w, h); };
    particles.list = list;
    return particles;
}

}  // namespace

void DrawWorld(Scene& scene, const Camera& camera, const WorldDrawing& draw) {
    std::vector<const Renderer*> list;
    for (const Renderer* r : scene.FindObjectsOfType<Renderer>())
        if (r->isVisible()) list.push_back(r);
    // Stable, so renderers that DrawsBefore does not separate keep the order in which the scene
    // listed them.
    std::stable_sort(list.begin(), list.end(), [](const Renderer* a, const Renderer* b) { return DrawsBefore(*a, *b); });
    // orthographicSize is half the visible height in world units: 1920 pixels at size 5 give 192
    // pixels per unit.
    const View view{camera, draw, static_cast<float>(draw.pixelHeight) / (2.0f * camera.orthographicSize),
                    camera.transform().rotation()};
    const ParticleDrawing particles = Particles(view);
    for (const Renderer* r : list) {
        // SDL turns clockwise on a y-down screen; the world turns anticlockwise.
        const float degrees = -(r->transform().rotation() - view.cameraTurn);
        draw.list->BeginItem(r);
        if (const auto* s = dynamic_cast<const SpriteRenderer*>(r)) DrawSprite(view, *s, degrees);
        else if (const auto* l = dynamic_cast<const LineRenderer*>(r)) DrawLine(view, *l);
        else if (const auto* tr = dynamic_cast<const TrailRenderer*>(r)) DrawTrail(view, *tr);
        else if (const auto* b = dynamic_cast<const ParticleBurst*>(r)) DrawParticles(*b, particles);
        else if (const auto* x = dynamic_cast<const TextRenderer*>(r)) DrawWorldText(view, *x, degrees);
    }
}

void ClipWorld(Scene& scene, const WorldDrawing& draw) {
    const WorldViewport* viewport = nullptr;
    // With several usable viewports the last one found wins; with none the list's clip is left as
    // it was.
    for (const WorldViewport* v : scene.FindObjectsOfType<WorldViewport>())
        if (v->isActiveAndEnabled() && v->GetComponent<RectTransform>()) viewport = v;
    if (!viewport) return;
    const Rect r = viewport->GetComponent<RectTransform>()->screenRect();
    // The rectangle's upper edge, its largest y, becomes the clip's top: on 1920 pixels, a
    // rectangle from y 400 to 1600 gives top 320 and height 1200. Negative sizes are held at 0.
    const SDL_Rect clip{static_cast<int>(std::lround(r.min.x)),
                        static_cast<int>(std::lround(static_cast<float>(draw.pixelHeight) - r.max().y)),
                        std::max(0, static_cast<int>(std::lround(r.size.x))), std::max(0, static_cast<int>(std::lround(r.size.y)))};
    draw.list->SetClip(&clip);
}

}  // namespace engine
