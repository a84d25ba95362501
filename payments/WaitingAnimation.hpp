#pragma once
#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

namespace engine {
class Text;
}

// The waiting overlay's label: "waiting..", "waiting...", "waiting...." every 0.7 s of real time while shown.
class WaitingAnimation : public engine::Component {
public:
    engine::Ref<engine::Text> waitingTxt;
    engine::RoutineHandle animationCoroutine;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Animate();
};
