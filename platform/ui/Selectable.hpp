#pragma once
#include "platform/Ref.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/PointerEvents.hpp"

namespace engine {

// How a control looks in each state, as data a backend draws (the art
// direction's pressed face moves down over its lip and darkens; disabled is grey).
struct StateLooks {
    Color normal{1.0f};
    Color pressed{0.9f, 0.9f, 0.9f, 1.0f};
    Color disabled{0.6f, 0.6f, 0.6f, 0.6f};
    Vector2 pressedOffset{0.0f, -4.0f};
};

// The base of controls the player presses: it keeps its pressed state and
// shows its state on its target graphic (the Graphic on its object by default).
class Selectable : public PointerHandler {
public:
    enum class State { Normal, Pressed, Disabled };

    bool interactable = true;
    StateLooks looks;
    Ref<Graphic> targetGraphic;

    // Hidden, disabled or not interactable controls take no presses.
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    State state() const;
    // Held down with the pointer over it: a press slid off looks normal again.
    bool isPressed() const { return pressed_ && inside_ && IsInteractable(); }
    // Writes the state's look on the target graphic. Runs on every press and
    // release, and in the late phase when `interactable` was changed by hand.
    void ApplyLook();

    bool HandlesPress() const override { return IsInteractable(); }
    bool OnPointerDown(PointerEvent&) override;
    bool OnPointerUp(PointerEvent&) override;
    void OnPressInside(bool inside) override;

protected:
    void OnCreate() override;
    void OnEnable() override { ApplyLook(); }
    void OnDisable() override;
    void OnLateUpdate() override {
        if (state() != shown_) ApplyLook();
    }

private:
    bool pressed_ = false;
    bool inside_ = true;
    State shown_ = State::Normal;
};

}  // namespace engine
