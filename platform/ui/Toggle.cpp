/*
 * Stores the switch's state and matches the check mark to it; SetIsOn notifies only on a change.
 */
#include "platform/ui/Toggle.hpp"

namespace engine {

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (Graphic* g = checkmark.get()) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(isOn_);
}

}  // namespace engine
