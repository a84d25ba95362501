#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"

namespace engine {

// A control that runs its listeners when tapped. Code wires it by removing
// every listener and adding one, so wiring again replaces the earlier wiring.
// The window's pointer events call Click; headless runs and tests call it
// directly.
class Button : public Component {
public:
    bool interactable = true;

    void RemoveAllListeners() { listeners_.clear(); }
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

    // A tap: the listeners run in the order they were added, unless the button
    // is hidden, disabled or not interactable. Returns whether it was taken.
    bool Click() {
        if (!interactable || !isActiveAndEnabled()) return false;
        // A listener may rewire this button; run the wiring the tap found.
        const std::vector<std::function<void()>> listeners = listeners_;
        for (const auto& listener : listeners) listener();
        return true;
    }

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
