#pragma once
#include "platform/Camera.hpp"
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"

class Chip;

namespace engine {
class Collider2D;
class Input;
}  // namespace engine

// Turns a press dragged past a threshold into a swap of the pressed piece with
// its neighbour in the drag's direction: touch on phones, the mouse elsewhere.
class ControlAssistant : public engine::Component {
public:
    static ControlAssistant* main;

    // The collider the last press query found, none if it found nothing.
    engine::Ref<engine::Collider2D> hit;
    engine::Ref<engine::Camera> controlCamera;  // falls back to the scene's main camera
    // Held weakly: the piece may be destroyed while the finger is down.
    engine::Ref<Chip> pressedChip;
    engine::Vector2 pressPoint{0.0f};
    bool isMobilePlatform = false;

    // The piece under the first touch or the mouse pointer, none if nothing is there.
    Chip* GetChipFromTouch();

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    Chip* PressQuery(const engine::Vector2& screenPoint);
    void Press(const engine::Vector2& at);
    void Drag(const engine::Vector2& at, int screenHeight);
    void TouchHandler(const engine::Input& input);
    void MouseHandler(const engine::Input& input);
};
