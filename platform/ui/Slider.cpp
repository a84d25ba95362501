/*
 * Turns a pointer's horizontal screen position into a value: press and drag go through
 * SetFromScreen to SetValue, which limits it, updates the fill and tells listeners of a change.
 */
#include "platform/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

void Slider::SetValue(float value) {
    // The limits may be given in reverse; std::clamp needs them in order.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::clamp(value, lo, hi);
    if (wholeNumbers) value = std::round(value);
    // Done before the equality test, so the fill follows changed limits even when the value stays.
    if (ImageGraphic* f = fill.get()) f->SetFillAmount(hi > lo ? (value - lo) / (hi - lo) : 0);
    if (value == value_) return;
    value_ = value;
    onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const { return maxValue == minValue ? 0 : (value_ - minValue) / (maxValue - minValue); }

void Slider::SetFromScreen(Vector2 screenPoint) {
    const RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return;
    const Rect r = rect->screenRect();
    if (r.size.x <= 0) return;
    // With limits 0 and 10, a press at 250 on a rectangle from 100 to 300 gives 0.75, so 7.5, or 8
    // in whole numbers.
    const float t = std::clamp((screenPoint.x - r.min.x) / r.size.x, 0.0f, 1.0f);
    SetValue(minValue + t * (maxValue - minValue));
}

bool Slider::OnPointerDown(PointerEvent& e) {
    if (!Selectable::OnPointerDown(e)) return false;
    SetFromScreen(e.position);
    return true;
}

bool Slider::OnDrag(PointerEvent& e) {
    if (!IsInteractable()) return false;
    SetFromScreen(e.position);
    return true;
}

}  // namespace engine
