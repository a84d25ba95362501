#pragma once
#include "platform/Ref.hpp"
#include "platform/ui/Event.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Selectable.hpp"

namespace engine {

// A switch that flips on each tap; its check mark graphic is shown while on.
class Toggle : public Selectable {
public:
    Ref<Graphic> checkmark;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    bool HandlesClick() const override { return IsInteractable(); }
    bool OnPointerClick(PointerEvent&) override {
        if (!IsInteractable()) return false;
        SetIsOn(!isOn_);
        return true;
    }

private:
    bool isOn_ = false;
};

}  // namespace engine
