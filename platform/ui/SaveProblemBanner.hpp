#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {

class GameObject;
class Text;

// Tells the player, once per outage, that progress is not being saved, and has
// the store retry what waits. Put it on an object that stays active; `banner`
// (a child holding `label`, say) is shown for `showSeconds` when a problem
// begins or its reason changes, and hidden when saving works again. Times are
// real time: a paused game still retries.
class SaveProblemBanner : public Component {
public:
    Ref<GameObject> banner;
    Ref<Text> label;
    double showSeconds = 5.0;
    double retrySeconds = 2.0;

    // The reason now shown; empty while hidden.
    const std::string& shown() const { return shown_; }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void Show(bool visible);

    std::string reported_;  // the problem the player was last told of
    std::string shown_;
    double hideAt_ = 0;
    double nextRetry_ = 0;
};

}  // namespace engine
