/*
 * Tracks a press with two flags: pressed_ for one that began here, inside_ for whether the pointer
 * is still over the control. state() derives the look from these and `interactable`, and ApplyLook
 * writes it to the graphic.
 */
#include "platform/ui/Selectable.hpp"

#include "platform/GameObject.hpp"

namespace engine {

void Selectable::OnCreate() {
    if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnDisable() {
    // A hidden control must not come back pressed.
    pressed_ = false;
    ApplyLook();
}

Selectable::State Selectable::state() const {
    if (!interactable) return State::Disabled;
    return pressed_ && inside_ ? State::Pressed : State::Normal;
}

void Selectable::ApplyLook() {
    // Recorded even without a graphic, or the late update would find a difference and come back
    // here every frame.
    shown_ = state();
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (shown_) {
        case State::Normal:
            g->stateTint = looks.normal;
            g->stateOffset = {0, 0};
            break;
        case State::Pressed:
            g->stateTint = looks.pressed;
            g->stateOffset = looks.pressedOffset;
            break;
        case State::Disabled:
            g->stateTint = looks.disabled;
            g->stateOffset = {0, 0};
            break;
    }
}

bool Selectable::OnPointerDown(PointerEvent&) {
    if (!IsInteractable()) return false;
    pressed_ = true;
    // An earlier press may have ended off the control and left this false.
    inside_ = true;
    ApplyLook();
    return true;
}

void Selectable::OnPressInside(bool inside) {
    inside_ = inside;
    ApplyLook();
}

bool Selectable::OnPointerUp(PointerEvent&) {
    pressed_ = false;
    ApplyLook();
    return true;
}

}  // namespace engine
