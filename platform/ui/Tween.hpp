#pragma once
#include <functional>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"

namespace engine {

class RectTransform;

enum class Ease { Linear, OutQuad, InBack, OutBack };
// The eased fraction of a tween at t in [0, 1]; OutBack overshoots past 1 and
// settles back to it (the popups' back-out).
float Evaluate(Ease ease, float t);

// Moves a rectangle's anchored position to a target over a duration of real
// time, so menus move while the game is paused. Made by MoveAnchored; one
// tween per rectangle: a new one stops the one running. When it reaches the
// target the position is exactly the target, onComplete runs once and the
// tween component goes.
class Tween : public Component {
public:
    static Tween& MoveAnchored(RectTransform& rect, Vector2 to, float duration, Ease ease = Ease::OutBack,
                               std::function<void()> onComplete = {});

    // Leaves the rectangle where it is now; onComplete does not run.
    void Stop();
    bool isPlaying() const { return playing_; }
    Vector2 target() const { return to_; }

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Finish();

    Ref<RectTransform> rect_;
    Vector2 from_{0.0f};
    Vector2 to_{0.0f};
    float duration_ = 0;
    double elapsed_ = 0;
    Ease ease_ = Ease::OutBack;
    std::function<void()> onComplete_;
    bool playing_ = false;
};

}  // namespace engine
