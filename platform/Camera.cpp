/*
 * Converts between window pixels and world points for an orthographic view, and registers the
 * camera as its scene's instance. Both conversions measure from the middle of the screen and scale
 * by screen height against twice orthographicSize, so for a positive size each undoes the other in
 * x and y.
 */
#include "platform/Camera.hpp"

#include <cmath>
#include <string>

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"

namespace engine {

void Camera::OnCreate() { SceneInstance<Camera>::Claim(this); }

void Camera::OnDestroy() {
    SceneInstance<Camera>::Release(this);
}

void Camera::SetScreenSize(const Vector2& pixels) {
    // The negated test also refuses NaN, which fails every comparison.
    if (!(pixels.x >= 1 && pixels.y >= 1)) {
        Log::Error("Camera", DebugName() + ": screen size " + std::to_string(pixels.x) + " x " +
                                 std::to_string(pixels.y) + " refused; both sides must be at least one pixel");
        return;
    }
    screenSize_ = pixels;
}

Vector3 Camera::ScreenToWorldPoint(const Vector2& pixel) const {
    // At size 5 on 720 x 1280, one pixel is 10 / 1280 = 0.0078125 units, so pixel (360, 1280) lies
    // 5 units above the eye.
    const float unitsPerPixel = 2 * orthographicSize / screenSize_.y;
    const Vector2 fromCentre = (pixel - 0.5f * screenSize_) * unitsPerPixel;
    const Vector3 eye = transform().position();
    return Vector3(Vector2(eye) + RotateZ(fromCentre, transform().rotation()), eye.z);
}

Vector2 Camera::WorldToScreenPoint(const Vector3& world) const {
    // A camera of no size has no pixels per unit; every point lands in the middle.
    if (!(orthographicSize > 0)) return 0.5f * screenSize_;
    const float pixelsPerUnit = screenSize_.y / (2 * orthographicSize);
    const Vector3 eye = transform().position();
    const Vector2 fromCentre = RotateZ(Vector2(world) - Vector2(eye), -transform().rotation());
    return 0.5f * screenSize_ + fromCentre * pixelsPerUnit;
}

}  // namespace engine
