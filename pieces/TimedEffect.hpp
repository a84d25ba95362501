#pragma once
#include "platform/Component.hpp"
#include "platform/Math.hpp"

// A short-lived effect object: drifts by `velocity` and removes itself after
// `lifetime` seconds of game time.
class TimedEffect : public engine::Component {
public:
    float lifetime = 0.5f;
    engine::Vector3 velocity{0.0f};

protected:
    void OnUpdate() override;

private:
    float age_ = 0;
};
