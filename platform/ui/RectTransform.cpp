#include "platform/ui/RectTransform.hpp"

#include "platform/GameObject.hpp"

namespace engine {

RectTransform* RectTransform::parentRect() const {
    GameObject* p = gameObject().parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const { return GetComponentInParent<Canvas>(); }

Rect RectTransform::parentArea() const {
    if (RectTransform* parent = parentRect()) return parent->rect();
    if (Canvas* c = canvas()) return c->rect();
    return {};
}

Rect RectTransform::rect() const {
    const Rect area = parentArea();
    const Vector2 boxMin = area.min + anchorMin * area.size;
    const Vector2 span = (anchorMax - anchorMin) * area.size;
    const Vector2 size = span + sizeDelta;
    const Vector2 anchorPoint = boxMin + span * pivot;
    return {anchorPoint + anchoredPosition - pivot * size, size};
}

Rect RectTransform::screenRect() const {
    const Rect r = rect();
    const Canvas* c = canvas();
    const float scale = c ? c->scaleFactor() : 1.0f;
    return {r.min * scale, r.size * scale};
}

}  // namespace engine
