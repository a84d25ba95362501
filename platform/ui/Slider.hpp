#pragma once
#include "platform/Ref.hpp"
#include "platform/ui/Event.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Selectable.hpp"

namespace engine {

class RectTransform;

// A value between minValue and maxValue, set by pressing or dragging along
// the slider's rectangle from left (min) to right (max). The fill image, if
// any, shows the value as its fill amount.
class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<ImageGraphic> fill;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float value);
    float normalizedValue() const;

    bool HandlesDrag() const override { return IsInteractable(); }
    bool OnPointerDown(PointerEvent& e) override;
    bool OnBeginDrag(PointerEvent&) override { return true; }
    bool OnDrag(PointerEvent& e) override;

private:
    void SetFromScreen(Vector2 screenPoint);
    float value_ = 0;
};

}  // namespace engine
