#pragma once
#include <functional>
#include <utility>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Event.hpp"
#include "platform/ui/Selectable.hpp"

namespace engine {

// A control that runs its listeners when tapped. Code wires it by removing
// every listener and adding one, so wiring again replaces the earlier wiring.
// The pointer router calls Click on a release over the button that took the
// press; headless runs and tests may call it directly.
class Button : public Selectable {
public:
    Event<> onClick;

    void RemoveAllListeners() { onClick.RemoveAllListeners(); }
    void AddListener(std::function<void()> listener) { onClick.AddListener(std::move(listener)); }

    // A tap: the listeners run in the order they were added, unless the button
    // is hidden, disabled or not interactable. Returns whether it was taken.
    bool Click() {
        if (!IsInteractable()) return false;
        onClick.Invoke();
        return true;
    }

    bool HandlesClick() const override { return IsInteractable(); }
    bool OnPointerClick(PointerEvent&) override { return Click(); }
};

}  // namespace engine
