#pragma once
#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace engine {

class Input;

// An axis-aligned rectangle: min is the bottom-left corner.
struct Rect {
    Vector2 min{0.0f};
    Vector2 size{0.0f};
    Vector2 max() const { return min + size; }
    Vector2 center() const { return min + size * 0.5f; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

// The root of a screen of widgets. Widgets are laid out in canvas units of a
// portrait reference resolution; the canvas is scaled uniformly to fit the
// screen (letterboxed, never stretched) and centred on it. Canvases with a
// higher sortingOrder are drawn over, and take presses before, lower ones.
class Canvas : public Component {
public:
    Vector2 referenceResolution{1080.0f, 1920.0f};
    int sortingOrder = 0;

    // The input whose screen size the canvas fits; defaults to the scene's services.
    void SetInput(const Input* input) { input_ = input; }
    Vector2 screenSize() const;
    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The whole screen in canvas units: the reference area plus any letterbox
    // margin, so anchors to the edges reach the real screen edges.
    Rect rect() const;
    Vector2 CanvasToScreen(Vector2 canvasPoint) const { return canvasPoint * scaleFactor(); }
    Vector2 ScreenToCanvas(Vector2 screenPoint) const { return screenPoint / scaleFactor(); }

protected:
    void OnCreate() override;

private:
    const Input* input_ = nullptr;
};

}  // namespace engine
