#pragma once
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class Camera;
}

// Keeps the background picture as large as the camera's view. Scales in the
// late phase, after the camera's glide has moved it for the frame.
class BackgroundScaler : public engine::Component {
public:
    engine::Ref<engine::Camera> targetCamera;
    float minSize = 5;
    float multiplier = 0.2f;

protected:
    void OnLateUpdate() override;
};
