/*
 * Applies one uniform scale in the late phase; at the defaults, size 3 gives 5 × 0.2 = 1.
 */
#include "session/BackgroundScaler.hpp"

#include <algorithm>

#include "platform/Camera.hpp"
#include "platform/Transform.hpp"

void BackgroundScaler::OnLateUpdate() {
    if (!targetCamera) return;
    const float s = std::max(minSize, targetCamera->orthographicSize) * multiplier;
    transform().SetLocalScale({s, s, s});
}
