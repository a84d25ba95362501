#pragma once
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/SceneInstance.hpp"

namespace engine {
class Camera;
}

// The orthographic camera over the board. Away from a level it stands at its
// menu pose; when a level starts it glides to the board and zooms until the
// whole board fits the screen, and back when the level ends. The glides run on
// real time, so a paused game does not hold them.
class FieldCamera : public engine::Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static FieldCamera* main() { return engine::SceneInstance<FieldCamera>::get(); }

    // Orthographic size at the menu pose. Read at creation: a scene that sets
    // another value does so before creation ends (Scene::BeginCreation).
    float defaultFOV = 2;
    // Shares of the screen's height that the play screen's controls cover at
    // the top and the bottom. With either set, the board is fitted into the
    // band between them and centred on it; both 0, it fills the screen.
    float reservedTop = 0;
    float reservedBottom = 0;

    void ShowField();
    // Glides to (0, 0, -10) with the size that fits the board of FieldAssistant::main().
    engine::Routine ShowFieldRoutine();
    void HideField();
    // Glides back to (0, 7, -10) with the size defaultFOV. Safe to await from
    // another component: it ends early if this camera goes away.
    engine::Routine HideFieldRoutine();

    engine::Camera* camera() const { return camera_.get(); }
    // A glide onto the board or away from it is under way.
    bool gliding() const { return glides_ > 0; }
    // The size that fits a board of that many cells on a screen of that many pixels.
    static float FitSize(int boardWidth, int boardHeight, float screenWidth, float screenHeight);
    // The size and the camera's height that put such a board inside the band
    // left free by reservedTop and reservedBottom.
    struct Framing {
        float size;
        float height;
    };
    Framing FitInBand(int boardWidth, int boardHeight, float screenWidth, float screenHeight) const;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::Routine Glide(engine::Vector3 targetPosition, float targetSize);
    engine::Vector2 ScreenPixels() const;

    engine::Ref<engine::Camera> camera_;
    int glides_ = 0;
};
