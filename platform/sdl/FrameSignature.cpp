/*
 * Folds what a scene would show into one 64-bit number, so that a frame can be compared with
 * another without drawing either. The pixel size goes in first, then the camera's pose if there is
 * one, then the visible renderers and the active graphics in the order the scene lists them. The
 * helpers mix in the fields shared by a kind, then those of the concrete type, so a new field that
 * alters the picture has to be added there to count.
 */
#include "platform/sdl/FrameSignature.hpp"

#include <cstring>
#include <string_view>

#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Transform.hpp"
#include "platform/sdl/Fnv1a.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

namespace {

struct Hash : Fnv1a {
    using Fnv1a::Add;
    void Add(std::string_view s) {
        // The length goes first to keep neighbouring strings apart: "ab", "c" would otherwise hash
        // like "a", "bc".
        Add(s.size());
        Bytes(s.data(), s.size());
    }
    void Add(const Vector2& v) { Add(v.x), Add(v.y); }
    void Add(const Vector3& v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(const Color& c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
};

void AddRenderer(Hash& h, const Renderer& r) {
    const Transform& t = r.transform();
    h.Add(static_cast<const void*>(&r));
    h.Add(t.position());
    h.Add(t.rotation());
    h.Add(t.lossyScale());
    h.Add(r.sortingLayer());
    h.Add(r.sortingOrder);
    if (const auto* s = dynamic_cast<const SpriteRenderer*>(&r)) {
        // The explicit string_view picks the overload that hashes the characters; a std::string
        // passed as it is would fit the base's template better and hash the object's own bytes,
        // pointer included.
        h.Add(std::string_view(s->sprite));
        h.Add(s->color);
        h.Add(s->size);
        h.Add(s->flipX), h.Add(s->flipY);
    } else if (const auto* l = dynamic_cast<const LineRenderer*>(&r)) {
        h.Add(l->startWidth), h.Add(l->endWidth), h.Add(l->startColor), h.Add(l->endColor), h.Add(l->useWorldSpace);
        for (const Vector3& p : l->points()) h.Add(p);
    } else if (const auto* tr = dynamic_cast<const TrailRenderer*>(&r)) {
        h.Add(tr->startWidth), h.Add(tr->endWidth), h.Add(tr->startColor), h.Add(tr->endColor);
        for (const auto& p : tr->points()) h.Add(p.position);
    } else if (const auto* b = dynamic_cast<const ParticleBurst*>(&r)) {
        // A playing burst moves every frame.
        h.Add(b->isPlaying());
        if (b->isPlaying()) h.Add(b->elapsed());
    } else if (const auto* x = dynamic_cast<const TextRenderer*>(&r)) {
        h.Add(std::string_view(x->text)), h.Add(x->color), h.Add(x->fontSize), h.Add(x->alignment);
    } else {
        // A kind this hash does not know: never take it for unchanged.
        static uint64_t unknown = 0;
        // The counter outlives the call, so one such renderer in view is enough to give each frame
        // a new signature.
        h.Add(++unknown);
    }
}

void AddGraphic(Hash& h, const Graphic& g) {
    const RectTransform* rt = g.GetComponent<RectTransform>();
    // Without a RectTransform there is no screen rectangle to hash, and the graphic adds nothing.
    if (!rt) return;
    const Rect rect = rt->screenRect();
    h.Add(static_cast<const void*>(&g));
    h.Add(rect.min), h.Add(rect.size);
    h.Add(g.drawnColor());
    h.Add(g.stateOffset);
    // A graphic that is neither image nor text counts by the shared fields above alone.
    if (const auto* img = dynamic_cast<const ImageGraphic*>(&g)) {
        h.Add(std::string_view(img->picture));
        h.Add(img->fillMethod);
        h.Add(img->fillAmount());
        h.Add(img->cover), h.Add(img->flipX);
        h.Add(img->tintPicture);
        h.Add(img->slice.left), h.Add(img->slice.bottom), h.Add(img->slice.right), h.Add(img->slice.top);
    } else if (const auto* text = dynamic_cast<const Text*>(&g)) {
        h.Add(std::string_view(text->text)), h.Add(text->fontSize), h.Add(text->bold), h.Add(text->alignment);
        h.Add(text->shadow), h.Add(text->shadowOffset), h.Add(text->wrap), h.Add(text->lineSpacing);
    }
}

}  // namespace

uint64_t FrameSignature(Scene& scene, const Camera* camera, int pixelWidth, int pixelHeight) {
    Hash h;
    h.Add(pixelWidth), h.Add(pixelHeight);
    if (camera) {
        h.Add(camera->transform().position());
        h.Add(camera->transform().rotation());
        h.Add(camera->orthographicSize);
    }
    for (const Renderer* r : scene.FindObjectsOfType<Renderer>())
        if (r->isVisible()) AddRenderer(h, *r);
    for (const Graphic* g : scene.FindObjectsOfType<Graphic>())
        if (g->isActiveAndEnabled()) AddGraphic(h, *g);
    return h.value;
}

}  // namespace engine
