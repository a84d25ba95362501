/*
 * Turns mouse and touch input into calls on pointer handlers. OnUpdate translates the frame's
 * input into PointerDown, PointerMove, PointerUp and Scroll, which ray-cast the canvases and climb
 * from the front hit to the first willing handler. A press stores its press, click and drag
 * handlers in an entry of pointers_, and later steps find that entry by id until Release removes
 * it. Handlers can re-enter this class and change pointers_, so the order of storing, erasing and
 * calling matters throughout.
 */
#include "platform/ui/EventSystem.hpp"

#include <algorithm>

#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

namespace {

// Draw order: a parent, then its children in order; the hits are collected in
// that order and reversed, so the last drawn comes first.
void Collect(const GameObject& object, Vector2 screenPoint, bool clipped, std::vector<GameObject*>& hits) {
    // Returning here drops the whole subtree, so the children of a hidden or dying object are not
    // hit either.
    if (!object.activeInHierarchy() || object.IsDestroying()) return;
    const RectTransform* rect = object.GetComponent<RectTransform>();
    bool inside = false;
    if (rect) inside = rect->screenRect().Contains(screenPoint);
    if (!clipped && inside) {
        const Graphic* graphic = object.GetComponent<Graphic>();
        if (graphic && graphic->raycastTarget && graphic->isActiveAndEnabled()) hits.push_back(const_cast<GameObject*>(&object));
    }
    // Clipping is inherited: once the point is outside a clipping ancestor, nothing deeper can be
    // hit. Without clipsChildren, a child that sticks out of its parent's rectangle still can be.
    const bool childClipped = clipped || (rect && rect->clipsChildren && !inside);
    for (const GameObject* child : object.children()) Collect(*child, screenPoint, childClipped, hits);
}

// Climbs from the object through its parents, so a press on a picture inside a button reaches the
// button. Disabled or unwilling handlers are passed over and the climb goes on; a null object
// gives null.
template <class Wants>
PointerHandler* HandlerFrom(GameObject* object, Wants wants) {
    for (GameObject* o = object; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && h->isActiveAndEnabled() && wants(*h)) return h;
        }
    }
    return nullptr;
}

template <class Wants>
PointerHandler* HandlerAt(const Scene& scene, Vector2 screenPoint, Wants wants) {
    // The nearest hit decides: a panel over a button hides the button even
    // when the panel itself takes no presses.
    const std::vector<GameObject*> hits = RaycastAll(scene, screenPoint);
    return hits.empty() ? nullptr : HandlerFrom(hits.front(), wants);
}

}  // namespace

std::vector<GameObject*> RaycastAll(const Scene& scene, Vector2 screenPoint) {
    std::vector<Canvas*> canvases = scene.FindObjectsOfType<Canvas>();
    // Stable, so equal orders keep creation order; the later one is drawn over.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<GameObject*> hits;
    for (const Canvas* canvas : canvases) {
        if (!canvas->isActiveAndEnabled()) continue;
        Collect(canvas->gameObject(), screenPoint, false, hits);
    }
    // With hits A and B on a canvas of order 0 and C on one of order 5, the list is built as A, B,
    // C and returned as C, B, A.
    std::reverse(hits.begin(), hits.end());
    return hits;
}


void EventSystem::OnCreate() {
    SceneInstance<EventSystem>::Claim(this);
    if (!input_ && Services::main()) input_ = Services::main()->input;
}

void EventSystem::OnDestroy() {
    SceneInstance<EventSystem>::Release(this);
}

void EventSystem::OnDisable() {
    // Presses in flight end without a click: the pointer may be lifted while we are off.
    while (!pointers_.empty()) Release(pointers_.front(), pointers_.front().last, false);
    mouseHeld_ = false;
}

void EventSystem::SetSelected(PointerHandler* handler) {
    PointerHandler* old = selected_.get();
    if (old == handler) return;
    // Replaced before OnDeselect runs: an InputField clears the selection if it still finds itself
    // selected, and now it finds the new one and leaves it alone.
    selected_ = Ref<PointerHandler>(handler);
    if (old) old->OnDeselect();
}

// The result goes stale once pointers_ grows or shrinks, which is why PointerMove and PointerUp
// look the entry up again after handlers have run.
EventSystem::Pointer* EventSystem::Find(int id) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == id; });
    return it == pointers_.end() ? nullptr : &*it;
}

void EventSystem::PointerDown(int pointerId, Vector2 position) {
    // A second press with an id still in use ends the first one without a click.
    if (Pointer* old = Find(pointerId)) Release(*old, position, false);
    Pointer p;
    p.id = pointerId;
    p.last = position;
    p.event.pointerId = pointerId;
    p.event.position = position;
    p.event.pressPosition = position;
    const std::vector<GameObject*> hits = RaycastAll(scene(), position);
    GameObject* top = hits.empty() ? nullptr : hits.front();
    // The three are chosen separately from the same hit, because one touch can press an item and
    // drag the scroll view around it.
    p.press = Ref<PointerHandler>(HandlerFrom(top, [](const PointerHandler& h) { return h.HandlesPress(); }));
    p.click = Ref<PointerHandler>(HandlerFrom(top, [](const PointerHandler& h) { return h.HandlesClick(); }));
    p.drag = Ref<PointerHandler>(HandlerFrom(top, [](const PointerHandler& h) { return h.HandlesDrag(); }));
    p.event.pressed = p.press ? &p.press->gameObject() : nullptr;
    PointerHandler* selected = selected_.get();
    // A press elsewhere takes the selection away, which ends an input field's edit; a press on the
    // selected control keeps it.
    if (selected && selected != p.press.get() && selected != p.click.get()) SetSelected(nullptr);
    // Stored before the handler is told, so a handler that disables the event system has this
    // press released too. The handler gets the local copy's event, which outlives the entry.
    pointers_.push_back(p);
    if (PointerHandler* h = p.press.get()) h->OnPointerDown(p.event);
}

void EventSystem::PointerMove(int pointerId, Vector2 position) {
    Pointer* p = Find(pointerId);
    if (!p || position == p->last) return;
    p->event.delta = position - p->last;
    p->event.position = position;
    p->last = position;
    // Measured from the press, not from the last step: with a threshold of 10, two steps of 6
    // along a line start the drag on the second, at 12.
    if (!p->dragging && p->drag && glm::length(position - p->event.pressPosition) >= dragThreshold) {
        p->dragging = true;
        // A drag is not a tap: it will not click, and a press on another
        // control (an item in a scroll view) ends now. A control dragging
        // itself (a slider) stays pressed until the release.
        p->click.reset();
        if (PointerHandler* h = p->press.get(); h && h != p->drag.get()) {
            p->press.reset();
            h->OnPointerUp(p->event);
            p = Find(pointerId);
            if (!p) return;
        }
        // The handler gets a copy, since it may cause this entry to be erased while it still uses
        // the event.
        PointerEvent begin = p->event;
        p->drag->OnBeginDrag(begin);
        p = Find(pointerId);
        if (!p) return;
    }
    if (!p->dragging && p->press) {
        const bool inside = HandlerAt(scene(), position, [](const PointerHandler& h) { return h.HandlesPress(); }) == p->press.get();
        // Only changes are reported: sliding off the pressed control and back gives one false and
        // one true.
        if (inside != p->inside) {
            p->inside = inside;
            PointerHandler* h = p->press.get();
            h->OnPressInside(inside);
        }
        return;
    }
    // The move that starts a drag also arrives here, so OnBeginDrag is followed at once by a first
    // OnDrag.
    if (p->dragging) {
        if (PointerHandler* h = p->drag.get()) {
            PointerEvent e = p->event;
            h->OnDrag(e);
        }
    }
}

void EventSystem::PointerUp(int pointerId, Vector2 position) {
    if (Pointer* p = Find(pointerId)) {
        // The final position is played as a move first, so a quick swipe whose last step passes
        // the threshold ends as a drag and not as a click.
        PointerMove(pointerId, position);
        if ((p = Find(pointerId))) Release(*p, position, true);
    }
}

// Ends a pointer: OnPointerUp first, then OnEndDrag for a drag or perhaps a click. The entry is
// copied and erased before any handler runs, so a handler that re-enters cannot release it twice.
// The index comes from the address, so the argument must be an element of pointers_.
void EventSystem::Release(Pointer& pointer, Vector2 position, bool allowClick) {
    Pointer p = pointer;
    pointers_.erase(pointers_.begin() + (&pointer - pointers_.data()));
    p.event.position = position;
    if (PointerHandler* h = p.press.get()) h->OnPointerUp(p.event);
    if (p.dragging) {
        if (PointerHandler* h = p.drag.get()) h->OnEndDrag(p.event);
        return;
    }
    if (!allowClick || !p.click) return;
    // Only a release over the control that took the press is a click.
    PointerHandler* under = HandlerAt(scene(), position, [](const PointerHandler& h) { return h.HandlesClick(); });
    // The ray cast comes after OnPointerUp, so a control that hid itself there is not clicked.
    // p.click was checked above, so a match is not null.
    if (under == p.click.get()) under->OnPointerClick(p.event);
}

void EventSystem::Scroll(Vector2 position, Vector2 delta) {
    PointerHandler* h = HandlerAt(scene(), position, [](const PointerHandler& h) { return h.HandlesScroll(); });
    if (!h) return;
    PointerEvent e;
    e.pointerId = -1;
    e.position = position;
    e.scrollDelta = delta;
    h->OnScroll(e);
}

void EventSystem::OnUpdate() {
    if (!input_) return;
    const Input& in = *input_;
    const Vector2 mouse = in.mousePosition();
    const bool held = in.GetMouseButton(MouseButton::Left);
    if (in.GetMouseButtonDown(MouseButton::Left)) {
        PointerDown(-1, mouse);
        // Pressed and released between two frames: still a tap.
        if (!held) PointerUp(-1, mouse);
    } else if (mouseHeld_ && !held) {
        PointerUp(-1, mouse);
    } else if (held) {
        PointerMove(-1, mouse);
    }
    // Remembered for the next frame, where held before and not held now means a release.
    mouseHeld_ = held;
    if (in.mouseScrollDelta() != Vector2(0.0f)) Scroll(mouse, in.mouseScrollDelta());

    // Over a copy: a handler may hide widgets, which must not disturb the walk.
    const std::vector<Touch> touches = in.touches();
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began:
                PointerDown(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                PointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Ended:
                // A touch may end without its start having been seen; making up the press lets a
                // quick tap click.
                if (!Find(t.fingerId)) PointerDown(t.fingerId, t.position);
                PointerUp(t.fingerId, t.position);
                break;
            case TouchPhase::Canceled:
                // A cancelled touch still sends OnPointerUp, and OnEndDrag if it was dragging, so
                // controls do not stay pressed.
                if (Pointer* p = Find(t.fingerId)) Release(*p, t.position, false);
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
}

}  // namespace engine
