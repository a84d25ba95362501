/*
 * Runs a move as a component on the rectangle's own object: MoveAnchored adds it, OnUpdate
 * advances it, and Stop or Finish hands it to the scene to destroy. playing_ guards the time until
 * it is gone, so a finished tween neither moves the rectangle nor stops twice.
 */
#include "platform/ui/Tween.hpp"

#include <utility>

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/Time.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

float Evaluate(Ease ease, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    constexpr float kBack = 1.70158f;  // about 10 % overshoot
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InBack:
            // Dips below 0 first: at t = 0.5 it gives about -0.088, and OutBack mirrors that with
            // 1.088.
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + u * u * ((kBack + 1) * u + kBack);
        }
    }
    return t;
}

Tween& Tween::MoveAnchored(RectTransform& rect, Vector2 to, float duration, Ease ease, std::function<void()> onComplete) {
    for (Tween* old : rect.gameObject().GetComponents<Tween>()) {
        if (old->playing_) old->Stop();
    }
    Tween& t = rect.gameObject().AddComponent<Tween>();
    t.rect_ = Ref<RectTransform>(&rect);
    t.from_ = rect.anchoredPosition;
    t.to_ = to;
    t.duration_ = duration;
    t.ease_ = ease;
    t.onComplete_ = std::move(onComplete);
    t.playing_ = true;
    // Here onComplete runs before the caller has the returned reference, and the tween is already
    // handed over for destruction.
    if (duration <= 0) t.Finish();
    return t;
}

void Tween::Stop() {
    if (!playing_) return;
    playing_ = false;
    onComplete_ = nullptr;
    scene().Destroy(this);
}

void Tween::OnDisable() {
    // A hidden popup does not finish its move later from where it was.
    Stop();
}

void Tween::OnUpdate() {
    if (!playing_) return;
    RectTransform* rect = rect_.get();
    if (!rect) {
        Stop();
        return;
    }
    elapsed_ += time().unscaledDeltaTimePrecise();
    // Leaving here first also keeps a zero duration out of the division below.
    if (elapsed_ >= duration_) {
        Finish();
        return;
    }
    const float k = Evaluate(ease_, static_cast<float>(elapsed_ / duration_));
    rect->anchoredPosition = from_ + (to_ - from_) * k;
}

void Tween::Finish() {
    if (RectTransform* rect = rect_.get()) rect->anchoredPosition = to_;
    playing_ = false;
    // The callback is moved out and run last, when playing_ is false, so it can start a new move
    // on this rectangle without stopping this tween.
    std::function<void()> done = std::move(onComplete_);
    onComplete_ = nullptr;
    scene().Destroy(this);
    if (done) done();
}

}  // namespace engine
