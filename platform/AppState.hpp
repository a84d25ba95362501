/*
 * Tells subscribers when the application changes between foreground and background. Subscribe adds
 * a listener to a shared list and returns a Subscription that removes it again on Reset or
 * destruction. The notifier owns the list and a subscription refers to it weakly, so either may be
 * destroyed first.
 */
#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace engine {

enum class AppState { Foreground, Background };

// The application moving to the foreground or the background, told to whoever
// subscribed. A subscription is a value: it ends when it is destroyed.
class AppStateNotifier {
    struct Listener {
        std::function<void(AppState)> handler;
    };
    struct Shared {
        std::vector<std::shared_ptr<Listener>> listeners;
        void Remove(const Listener* listener) {
            std::erase_if(listeners, [listener](const auto& l) { return l.get() == listener; });
        }
        bool Has(const Listener* listener) const {
            for (const auto& l : listeners)
                if (l.get() == listener) return true;
            return false;
        }
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept = default;
        ~Subscription() { Reset(); }
        // Can be called repeatedly: once the pointers are empty, as they also are after a move
        // from this object, it does nothing.
        void Reset() {
            if (auto notifier = notifier_.lock()) notifier->Remove(listener_.get());
            notifier_.reset();
            listener_.reset();
        }

    private:
        friend class AppStateNotifier;
        std::weak_ptr<Shared> notifier_;
        std::shared_ptr<Listener> listener_;
    };

    // Discarding the result would end the subscription at once.
    [[nodiscard]] Subscription Subscribe(std::function<void(AppState)> handler) {
        Subscription subscription;
        subscription.listener_ = std::make_shared<Listener>(Listener{std::move(handler)});
        shared_->listeners.push_back(subscription.listener_);
        subscription.notifier_ = shared_;
        return subscription;
    }

    // Runs the handlers subscribed when it began; one may unsubscribe another.
    void Notify(AppState state) const {
        // The copy keeps the loop valid and the listeners alive while handlers change the list. A
        // handler subscribed during the round waits for the next one.
        const auto listeners = shared_->listeners;
        for (const auto& listener : listeners)
            if (shared_->Has(listener.get())) listener->handler(state);
    }

    size_t subscriberCount() const { return shared_->listeners.size(); }

private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace engine
