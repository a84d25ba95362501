/*
 * Moves the content by writing its anchoredPosition, with edges judged by Overshoot. While a drag
 * lasts, OnDrag places the content and OnLateUpdate just samples its velocity; after the release
 * OnLateUpdate takes over and springs, glides or stops it per axis. Drag, wheel, glide and
 * SetNormalizedPosition all end in SetContentPosition, which keeps locked axes still and fires the
 * event.
 */
#include "platform/ui/ScrollRect.hpp"

#include <cmath>

#include "platform/GameObject.hpp"
#include "platform/Time.hpp"

namespace engine {

namespace {

// Past an edge the content follows the finger less and less, so an overdrag
// reads as resistance; never more than the viewport's size.
float RubberBand(float overshoot, float viewSize) {
    // With a view of 500, an overshoot of 100 shows as about 50: 1 - 1 / 1.11 is 0.099, times 500.
    // The sign of the overshoot is kept.
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::abs(overshoot) * 0.55f / viewSize + 1)) * viewSize * (overshoot < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards 0 (the classic smooth damp).
float SmoothDampToZero(float current, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when elasticity is zero or negative.
    smoothTime = smoothTime < 0.0001f ? 0.0001f : smoothTime;
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float temp = (velocity + omega * current) * dt;
    velocity = (velocity - omega * temp) * decay;
    float next = (current + temp) * decay;
    // A step that reaches or crosses zero ends there, so the content cannot swing past the edge
    // and back.
    if ((current > 0) != (next > 0) && current != 0) {
        next = 0;
        velocity = 0;
    }
    return next;
}

constexpr float kRestTolerance = 1e-3f;

}  // namespace

void ScrollRect::OnCreate() {
    if (!viewport) viewport = Ref<RectTransform>(GetComponent<RectTransform>());
}

void ScrollRect::OnDisable() {
    // Without this, a view disabled in mid-drag would come back still dragging, or gliding on its
    // old velocity.
    dragging_ = false;
    velocity_ = Vector2(0.0f);
}

Rect ScrollRect::ViewRect() const {
    const RectTransform* v = viewport.get();
    return v ? v->rect() : Rect{};
}

Vector2 ScrollRect::ToCanvas(Vector2 screenDelta) const {
    const RectTransform* v = viewport.get();
    const Canvas* c = v ? v->canvas() : nullptr;
    return c ? c->ScreenToCanvas(screenDelta) : screenDelta;
}

Vector2 ScrollRect::Overshoot(Vector2 anchoredPosition) const {
    const RectTransform* c = content.get();
    if (!c) return Vector2(0.0f);
    const Rect view = ViewRect();
    Rect r = c->rect();
    // The rectangle is shifted to where the asked position would put it, so callers can test a
    // position before applying it.
    r.min += anchoredPosition - c->anchoredPosition;
    Vector2 out(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = r.min[axis], hi = r.min[axis] + r.size[axis];
        const float vlo = view.min[axis], vhi = view.min[axis] + view.size[axis];
        // The result is signed so that position minus overshoot is at rest. For a view from 0 to
        // 100, content from 20 to 320 gives 20. Content from 30 to 90 fits, so on the vertical
        // axis it gives 90 - 100 = -10 and is moved up to the top edge.
        if (r.size[axis] <= view.size[axis]) {
            // Content smaller than the view rests at the view's top (or left) edge.
            out[axis] = axis == 1 ? hi - vhi : lo - vlo;
        } else if (lo > vlo) {
            out[axis] = lo - vlo;
        } else if (hi < vhi) {
            out[axis] = hi - vhi;
        }
    }
    // Rectangles are summed through the hierarchy in float: a rest position
    // comes back a few millionths off, which must read as at rest, not move on.
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(out[axis]) < kRestTolerance) out[axis] = 0;
    }
    return out * Axes();
}

Vector2 ScrollRect::Overshoot() const {
    const RectTransform* c = content.get();
    return c ? Overshoot(c->anchoredPosition) : Vector2(0.0f);
}

void ScrollRect::SetContentPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    // OnLateUpdate calls this on idle frames too; leaving here keeps listeners from hearing about
    // content that did not move.
    if (position == c->anchoredPosition) return;
    c->anchoredPosition = position;
    onValueChanged.Invoke(normalizedPosition());
}

Vector2 ScrollRect::normalizedPosition() const {
    const RectTransform* c = content.get();
    if (!c) return Vector2(0.0f);
    const Rect view = ViewRect();
    const Rect r = c->rect();
    Vector2 n(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float room = r.size[axis] - view.size[axis];
        if (room <= 0) {
            // Content that fits reports the end it rests at: the top, or the left.
            n[axis] = axis == 1 ? 1.0f : 0.0f;
            continue;
        }
        // How much of the room lies below (left of) the view's low edge.
        n[axis] = (view.min[axis] - r.min[axis]) / room;
    }
    return n;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    const Rect view = ViewRect();
    const Rect r = c->rect();
    Vector2 target = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
        const float room = r.size[axis] - view.size[axis];
        if (room <= 0) continue;
        // The inverse of normalizedPosition: for the same sizes, 1 asks for a low edge at -300,
        // which puts the content's top at 100, the view's top.
        const float wantedMin = view.min[axis] - position[axis] * room;
        target[axis] += wantedMin - r.min[axis];
    }
    SetContentPosition(target);
}

bool ScrollRect::OnBeginDrag(PointerEvent&) {
    if (!content) return false;
    dragging_ = true;
    velocity_ = Vector2(0.0f);
    dragStartContent_ = content->anchoredPosition;
    dragPointer_ = Vector2(0.0f);
    previous_ = content->anchoredPosition;
    return true;
}

bool ScrollRect::OnDrag(PointerEvent& e) {
    if (!dragging_ || !content) return false;
    // The pointer's travel is summed apart from the content's position. Starting from the position
    // already held back by the rubber band would apply the resistance again on each event, and
    // dragging back would not retrace the path.
    dragPointer_ += ToCanvas(e.delta);
    Vector2 position = dragStartContent_ + dragPointer_;
    const Vector2 over = Overshoot(position);
    const Rect view = ViewRect();
    for (int axis = 0; axis < 2; ++axis) {
        if (over[axis] == 0) continue;
        if (movementType == MovementType::Clamped) {
            position[axis] -= over[axis];
        } else {
            position[axis] = position[axis] - over[axis] + RubberBand(over[axis], view.size[axis]);
        }
    }
    SetContentPosition(position);
    return true;
}

bool ScrollRect::OnEndDrag(PointerEvent&) {
    // velocity_ is left as sampled, for OnLateUpdate to glide on.
    dragging_ = false;
    return true;
}

bool ScrollRect::OnScroll(PointerEvent& e) {
    if (!content) return false;
    Vector2 delta = e.scrollDelta;
    // A plain wheel turns whichever axis the view scrolls.
    if (!vertical && horizontal && delta.x == 0) delta.x = delta.y;
    // Turning the wheel away moves the content down, showing what lies above.
    Vector2 position = content->anchoredPosition + Vector2(delta.x, -delta.y) * scrollSensitivity;
    const Vector2 over = Overshoot(position);
    // The wheel stops at the edge in both movement types, with no rubber band, and ends a running
    // glide.
    position -= over;
    velocity_ = Vector2(0.0f);
    SetContentPosition(position);
    return true;
}

void ScrollRect::OnLateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    const float dt = time().unscaledDeltaTime();
    // A zero step would divide by zero in the frame velocity below.
    if (dt <= 0) return;
    Vector2 position = c->anchoredPosition;
    if (dragging_) {
        // The release velocity follows the recent frames, not the whole drag.
        const Vector2 frameVelocity = (position - previous_) / dt;
        // The newest frame weighs dt * 10: about a sixth at 60 frames a second, all of it from 0.1
        // seconds up. A finger held still before the release thus lets the velocity fade.
        velocity_ = glm::mix(velocity_, frameVelocity, std::min(1.0f, dt * 10));
        previous_ = position;
        return;
    }
    const Vector2 over = Overshoot(position);
    for (int axis = 0; axis < 2; ++axis) {
        if (movementType == MovementType::Elastic && over[axis] != 0) {
            float springV = velocity_[axis];
            // The spring works on the overshoot, not the position, and starts from the glide's
            // velocity, so a fling past an edge runs on a little before it is pulled back.
            float next = SmoothDampToZero(over[axis], springV, elasticity, dt);
            if (std::abs(next) < 0.01f) {
                next = 0;
                springV = 0;
            }
            position[axis] += next - over[axis];
            velocity_[axis] = springV;
        } else if (inertia) {
            // Raising the rate to dt makes the decay independent of the frame rate: 0.135 leaves
            // 13.5 % after one second, however many frames that took.
            velocity_[axis] *= std::pow(decelerationRate, dt);
            if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
            position[axis] += velocity_[axis] * dt;
        } else {
            velocity_[axis] = 0;
        }
    }
    if (movementType == MovementType::Clamped) position -= Overshoot(position);
    previous_ = position;
    SetContentPosition(position);
}

}  // namespace engine
