#pragma once
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/ui/Canvas.hpp"

namespace engine {

// A widget's rectangle, placed in its parent's rectangle (or the canvas's):
// anchorMin/anchorMax are fractions of the parent rectangle; equal anchors pin
// a point, different ones stretch with the parent. sizeDelta is the size
// beyond the anchors' span, anchoredPosition the pivot's offset from the
// anchor point the pivot picks. All in canvas units.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f};
    Vector2 anchorMax{0.5f};
    Vector2 pivot{0.5f};
    Vector2 anchoredPosition{0.0f};
    Vector2 sizeDelta{100.0f};
    // Children are hit and drawn only inside this rectangle (a scroll view's viewport).
    bool clipsChildren = false;

    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Fills the parent, with inset margins of zero.
    void Stretch() {
        SetAnchors({0, 0}, {1, 1});
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }

    // The rectangle in canvas units, from the canvas's bottom-left corner, as
    // drawn: the local scale of this object and of every parent rectangle
    // shrinks or grows it about that rectangle's pivot (a popup's grow clip).
    Rect rect() const;
    // The same before any scale: where the anchors alone put it.
    Rect layoutRect() const;
    Vector2 size() const { return rect().size; }
    // The rectangle in screen pixels.
    Rect screenRect() const;
    // The nearest parent rectangle, or null under the canvas itself.
    RectTransform* parentRect() const;
    Canvas* canvas() const;
    Rect parentArea() const;
};

}  // namespace engine
