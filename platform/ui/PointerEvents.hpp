#pragma once
#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace engine {

class GameObject;

// One pointer (the mouse, or one finger) as the widgets see it.
struct PointerEvent {
    int pointerId = 0;          // -1 the mouse, else the finger id
    Vector2 position{0.0f};     // screen pixels, origin at the bottom left
    Vector2 pressPosition{0.0f};
    Vector2 delta{0.0f};        // since the previous event of this pointer
    Vector2 scrollDelta{0.0f};  // wheel steps, for OnScroll
    GameObject* pressed = nullptr;
};

// A component that takes pointer events. Each returns whether it handles that
// kind of event: the router gives an event to the nearest object under the
// pointer, or the nearest parent of it, that handles it.
class PointerHandler : public Component {
public:
    virtual bool OnPointerDown(PointerEvent&) { return false; }
    virtual bool OnPointerUp(PointerEvent&) { return false; }
    virtual bool OnPointerClick(PointerEvent&) { return false; }
    virtual bool OnBeginDrag(PointerEvent&) { return false; }
    virtual bool OnDrag(PointerEvent&) { return false; }
    virtual bool OnEndDrag(PointerEvent&) { return false; }
    virtual bool OnScroll(PointerEvent&) { return false; }
    // A held press slid off the control that took it (false) or back over it (true).
    virtual void OnPressInside(bool) {}
    // The keyboard went elsewhere (another control was pressed, or this one hidden).
    virtual void OnDeselect() {}

    // Which kinds this component takes; asked before an event is sent.
    virtual bool HandlesPress() const { return false; }
    virtual bool HandlesClick() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    virtual bool HandlesScroll() const { return false; }
};

}  // namespace engine
