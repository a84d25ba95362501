/*
 * Fits a canvas to the screen: the size comes from the input, the uniform scale from that size,
 * and the rectangle from both, worked out anew on each call.
 */
#include "platform/ui/Canvas.hpp"

#include <algorithm>

#include "platform/Input.hpp"
#include "platform/Services.hpp"

namespace engine {

void Canvas::OnCreate() {
    if (!input_ && Services::main()) input_ = Services::main()->input;
}

Vector2 Canvas::screenSize() const {
    if (!input_) return referenceResolution;
    return {static_cast<float>(input_->screenWidth()), static_cast<float>(input_->screenHeight())};
}

float Canvas::scaleFactor() const {
    const Vector2 screen = screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // A 1080x2400 screen on the 1080x1920 reference gives min(1, 1.25) = 1, so rect() is 1080 by
    // 2400 units.
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

Rect Canvas::rect() const { return {{0.0f, 0.0f}, screenSize() / scaleFactor()}; }

}  // namespace engine
