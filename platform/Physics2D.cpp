/*
 * Finds which colliders contain a world point. Both queries gather hits through Collect, which
 * asks each enabled collider the scene returns via its virtual OverlapPoint, then rank them with
 * NearerFirst. The list query sorts all hits, while the single one takes the minimum by the same
 * comparison. Every query walks all those colliders, so its cost grows with their number.
 */
#include "platform/Physics2D.hpp"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

namespace engine {
namespace {

size_t IndexOnObject(const Collider2D& collider) {
    const auto& list = collider.gameObject().components();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &collider) return i;
    return list.size();
}

// True when a comes before b in query order.
bool NearerFirst(const Collider2D* a, const Collider2D* b) {
    const float za = a->transform().position().z, zb = b->transform().position().z;
    if (za != zb) return za < zb;
    const GameObject& oa = a->gameObject();
    const GameObject& ob = b->gameObject();
    // The larger creation order wins: of objects 4 and 7 at equal z, 7 comes first.
    if (&oa != &ob) return oa.creationOrder() > ob.creationOrder();
    return IndexOnObject(*a) > IndexOnObject(*b);
}

void Collect(Scene& scene, const Vector2& point, std::vector<Collider2D*>& out) {
    for (Collider2D* collider : scene.FindObjectsOfType<Collider2D>())
        if (collider->enabled() && collider->OverlapPoint(point)) out.push_back(collider);
}

}  // namespace

bool CircleCollider2D::OverlapPoint(const Vector2& worldPoint) const {
    const Vector3 scale = transform().lossyScale();
    // A radius of 0.5 under scale (2, -3) gives 1.5.
    const float r = radius * std::max(std::abs(scale.x), std::abs(scale.y));
    // Negated so that NaN is refused too. Without this test, radius 0 would still hit its exact
    // centre, and a negative radius would turn positive when squared below.
    if (!(r > 0)) return false;
    const Vector3 centre = transform().TransformPoint({offset, 0.0f});
    const Vector2 d = worldPoint - Vector2(centre);
    return glm::dot(d, d) <= r * r;
}

bool BoxCollider2D::OverlapPoint(const Vector2& worldPoint) const {
    const Vector3 scale = transform().lossyScale();
    const float halfWidth = 0.5f * size.x * std::abs(scale.x);
    const float halfHeight = 0.5f * size.y * std::abs(scale.y);
    if (!(halfWidth > 0 && halfHeight > 0)) return false;
    const Vector3 centre = transform().TransformPoint({offset, 0.0f});
    // Into the box's own axes in world units; dividing by the scale instead
    // would make a zero scale cover the whole plane.
    const Vector2 d = RotateZ(worldPoint - Vector2(centre), -transform().rotation());
    return std::abs(d.x) <= halfWidth && std::abs(d.y) <= halfHeight;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Scene& scene, const Vector2& point) {
    std::vector<Collider2D*> hits;
    Collect(scene, point, hits);
    std::sort(hits.begin(), hits.end(), NearerFirst);
    return hits;
}

Collider2D* Physics2D::OverlapPoint(Scene& scene, const Vector2& point) {
    std::vector<Collider2D*> hits;
    Collect(scene, point, hits);
    // One linear pass finds the front hit without sorting the rest.
    return hits.empty() ? nullptr : *std::min_element(hits.begin(), hits.end(), NearerFirst);
}

}  // namespace engine
