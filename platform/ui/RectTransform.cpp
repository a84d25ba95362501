/*
 * Works out where a widget's rectangle lies. layoutRect recurses up the parents to place it from
 * anchors alone; rect then applies the local scales, and screenRect multiplies by the canvas's
 * scale factor. Nothing is cached, so a changed anchor or scale shows in the next call.
 */
#include "platform/ui/RectTransform.hpp"

#include "platform/GameObject.hpp"
#include "platform/Transform.hpp"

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

// An example on one axis: a parent from 0 to 200, anchors 0 and 1, pivot 0.5, sizeDelta -20. The
// span is 200, the size 180 and the anchor point 100, so the result starts at 10 and leaves 10
// units at both ends.
Rect RectTransform::layoutRect() const {
    const RectTransform* parent = parentRect();
    const Canvas* c = parent ? nullptr : canvas();
    const Rect area = parent ? parent->layoutRect() : (c ? c->rect() : Rect{});
    const Vector2 boxMin = area.min + anchorMin * area.size;
    const Vector2 span = (anchorMax - anchorMin) * area.size;
    const Vector2 size = span + sizeDelta;
    const Vector2 anchorPoint = boxMin + span * pivot;
    return {anchorPoint + anchoredPosition - pivot * size, size};
}

Rect RectTransform::rect() const {
    Rect r = layoutRect();
    // Innermost scale first: every layout rectangle lives in the same unscaled
    // canvas space, so each ancestor's scale maps the result about its own pivot.
    for (const RectTransform* t = this; t; t = t->parentRect()) {
        const Vector3 s = t->transform().localScale();
        if (s.x == 1 && s.y == 1) continue;
        const Rect own = t->layoutRect();
        const Vector2 centre = own.min + t->pivot * own.size;
        const Vector2 scale(s.x, s.y);
        r.min = centre + (r.min - centre) * scale;
        r.size *= scale;
        // A negative scale mirrors; the rectangle keeps a positive size.
        for (int axis = 0; axis < 2; ++axis)
            if (r.size[axis] < 0) {
                // Scale -1 about centre 50 turns min 0, size 100 into min 100, size -100; this
                // restores 0 and 100.
                r.min[axis] += r.size[axis];
                r.size[axis] = -r.size[axis];
            }
    }
    return r;
}

Rect RectTransform::screenRect() const {
    const Rect r = rect();
    const Canvas* c = canvas();
    const float scale = c ? c->scaleFactor() : 1.0f;
    return {r.min * scale, r.size * scale};
}

}  // namespace engine
