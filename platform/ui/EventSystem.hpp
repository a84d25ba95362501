#pragma once
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/SceneInstance.hpp"
#include "platform/ui/PointerEvents.hpp"

namespace engine {

class Canvas;
class GameObject;
class Input;

// The objects with a ray-cast target graphic under a screen point, nearest
// first: canvases of higher sortingOrder first, and within a canvas later
// siblings and children (drawn over earlier ones) before earlier ones.
// Hidden objects, disabled graphics and points clipped away by a parent's
// clipsChildren rectangle are left out.
std::vector<GameObject*> RaycastAll(const Scene& scene, Vector2 screenPoint);

// Routes the platform input to the widgets each frame: a press goes to the
// nearest object under the pointer that takes presses, a move beyond
// dragThreshold starts a drag of the nearest one that takes drags (and the
// press no longer clicks), and a release clicks only over the object that
// took the press. The mouse and each finger are separate pointers. Put one in
// a scene before the widgets, so presses reach them in the frame they happen.
class EventSystem : public Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static EventSystem* main() { return SceneInstance<EventSystem>::get(); }

    float dragThreshold = 10;  // screen pixels

    void SetInput(const Input* input) { input_ = input; }
    // The control that has the keyboard (an input field being edited), or null.
    PointerHandler* selected() const { return selected_.get(); }
    void SetSelected(PointerHandler* handler);

    // Routes one pointer's step; OnUpdate calls these from the input.
    void PointerDown(int pointerId, Vector2 position);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position);
    void Scroll(Vector2 position, Vector2 delta);

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    struct Pointer {
        int id = 0;
        PointerEvent event;
        Ref<PointerHandler> press;
        Ref<PointerHandler> click;
        Ref<PointerHandler> drag;
        bool dragging = false;
        bool inside = true;  // over the control that took the press
        Vector2 last{0.0f};
    };
    Pointer* Find(int id);
    void Release(Pointer& p, Vector2 position, bool allowClick);

    const Input* input_ = nullptr;
    std::vector<Pointer> pointers_;
    Ref<PointerHandler> selected_;
    bool mouseHeld_ = false;
};

}  // namespace engine
