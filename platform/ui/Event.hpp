#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A widget's event. Game code wires it by removing every listener and adding
// one, so wiring again replaces the earlier wiring.
template <class... Args>
class Event {
public:
    void RemoveAllListeners() { listeners_.clear(); }
    void AddListener(std::function<void(Args...)> listener) { listeners_.push_back(std::move(listener)); }
    size_t listenerCount() const { return listeners_.size(); }

    // Runs the wiring as it was when the event fired: a listener may rewire it.
    void Invoke(Args... args) const {
        const std::vector<std::function<void(Args...)>> listeners = listeners_;
        for (const auto& listener : listeners) listener(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

}  // namespace engine
