#pragma once
#include "platform/Ref.hpp"
#include "platform/ui/Event.hpp"
#include "platform/ui/PointerEvents.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

// A view over a content rectangle larger than its viewport: dragged by the
// pointer, turned by the wheel, gliding on after a release with a velocity
// that decays, and pulled back with a spring when dragged past an edge
// (elastic) or held inside (clamped). Motion runs on real time. Put the
// content under the viewport; the viewport clips its children.
class ScrollRect : public PointerHandler {
public:
    enum class MovementType { Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // this object's rectangle when unset
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;         // seconds the spring takes to bring an edge back, about
    bool inertia = true;
    float decelerationRate = 0.135f;  // the share of velocity left after one second
    float scrollSensitivity = 60;     // canvas units per wheel step
    // Fired with normalizedPosition whenever the content moves.
    Event<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = Vector2(0.0f); }
    // Sets the glide, as a release would (canvas units a second); the content
    // moves on it from the next late update, with onValueChanged.
    void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
    bool dragging() const { return dragging_; }
    // 0 at the left / bottom end, 1 at the right / top end, per axis.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    // How far the content lies past the edges it may reach (zero inside them).
    Vector2 Overshoot() const;

    bool HandlesDrag() const override { return isActiveAndEnabled(); }
    bool HandlesScroll() const override { return isActiveAndEnabled(); }
    bool OnBeginDrag(PointerEvent&) override;
    bool OnDrag(PointerEvent&) override;
    bool OnEndDrag(PointerEvent&) override;
    bool OnScroll(PointerEvent&) override;

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    Rect ViewRect() const;
    Vector2 ToCanvas(Vector2 screenDelta) const;
    Vector2 Overshoot(Vector2 anchoredPosition) const;
    Vector2 Axes() const { return {horizontal ? 1.0f : 0.0f, vertical ? 1.0f : 0.0f}; }
    void SetContentPosition(Vector2 position);

    Vector2 velocity_{0.0f};
    bool dragging_ = false;
    Vector2 dragStartContent_{0.0f};
    Vector2 dragPointer_{0.0f};  // canvas units moved since the drag began
    Vector2 previous_{0.0f};
    Vector2 springVelocity_{0.0f};
};

}  // namespace engine
