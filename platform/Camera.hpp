#pragma once
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/SceneInstance.hpp"

namespace engine {

// Orthographic camera looking down +z from its transform (rotation about z
// turns the view). Screen pixels have their origin at the bottom-left corner,
// x to the right and y up; the pixel (0, 0) is that corner, the pixel
// (width, height) the opposite one.
class Camera : public Component {
public:
    // The newest camera; null once it is destroyed or a new scene begins.
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static Camera* main() { return SceneInstance<Camera>::get(); }

    // Half the visible height in world units.
    float orthographicSize = 5.0f;

    // Set by the backend to the window's size in pixels; sizes below one pixel are refused.
    void SetScreenSize(const Vector2& pixels);
    const Vector2& screenSize() const { return screenSize_; }
    float aspect() const { return screenSize_.x / screenSize_.y; }

    // The world point at that pixel, at the camera's z (where a ray through the pixel starts).
    Vector3 ScreenToWorldPoint(const Vector2& pixel) const;
    // The pixel showing that world point; z is ignored.
    Vector2 WorldToScreenPoint(const Vector3& world) const;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Vector2 screenSize_{720.0f, 1280.0f};
};

}  // namespace engine
