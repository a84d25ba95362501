/*
 * Cycles the waiting label through its texts while the component is enabled; OnEnable starts the
 * routine and OnDisable stops it through the shared handle.
 */
#include "payments/WaitingAnimation.hpp"

#include "platform/ui/Graphic.hpp"

void WaitingAnimation::OnEnable() {
    // Stops a routine still held, so two loops never write the label in turn.
    StopRoutine(animationCoroutine);
    animationCoroutine = StartRoutine(Animate());
}

void WaitingAnimation::OnDisable() { StopRoutine(animationCoroutine); }

engine::Routine WaitingAnimation::Animate() {
    // Real time: the overlay keeps moving while the game is paused.
    static constexpr const char* kFrames[] = {"waiting..", "waiting...", "waiting...."};
    for (;;) {
        for (const char* frame : kFrames) {
            if (engine::Text* label = waitingTxt.get()) label->text = frame;
            co_await engine::Wait::RealSeconds(0.7);
        }
    }
}
