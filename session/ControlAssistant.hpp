#pragma once
#include "platform/Camera.hpp"
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/SceneInstance.hpp"

class Chip;

namespace engine {
class Collider2D;
class Input;
}  // namespace engine

// Turns a press dragged past a threshold into a swap of the pressed piece with
// its neighbour in the drag's direction: touch on phones, the mouse elsewhere.
// The threshold is a share of a cell as the board shows on screen, so every
// board size answers the same gesture alike. Until the swap starts the pressed
// piece leans a little toward the drag, as a player expects.
class ControlAssistant : public engine::Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static ControlAssistant* main() { return engine::SceneInstance<ControlAssistant>::get(); }
    // Shares of a cell on screen: how far a drag goes before it swaps, and how
    // far at most the pressed piece leans meanwhile.
    static constexpr float kDragShare = 1.0f / 3.0f;
    static constexpr float kLeanShare = 1.0f / 12.0f;

    // The collider the last press query found, none if it found nothing.
    engine::Ref<engine::Collider2D> hit;
    engine::Ref<engine::Camera> controlCamera;  // falls back to the scene's main camera
    // Held weakly: the piece may be destroyed while the finger is down.
    engine::Ref<Chip> pressedChip;
    engine::Vector2 pressPoint{0.0f};
    bool isMobilePlatform = false;

    // The piece under the first touch or the mouse pointer, none if nothing is there.
    Chip* GetChipFromTouch();
    // The pixels a drag must pass to swap, right now: a share of the cell on
    // screen, or 5 % of the screen's height when no board is shown.
    float DragThreshold(int screenHeight) const;

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    engine::Camera* ControlCamera() const;
    // One cell of the board in screen pixels, 0 without a board or a camera.
    float CellPixels() const;
    Chip* PressQuery(const engine::Vector2& screenPoint);
    void Press(const engine::Vector2& at);
    void Drag(const engine::Vector2& at, int screenHeight);
    void TouchHandler(const engine::Input& input);
    void MouseHandler(const engine::Input& input);
    // The lean is drawn only: it is put on after the frame's logic and taken
    // off before the next frame's, so the piece's travel and the board's
    // busy counters never see it.
    void Lean();
    void Unlean();

    engine::Vector2 dragOffset_{0.0f};  // the held press's drag so far, in pixels
    engine::Ref<Chip> leaning_;
    engine::Vector3 leanHome_{0.0f};
    engine::Vector3 leanAt_{0.0f};
};
