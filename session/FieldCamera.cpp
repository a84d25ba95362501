#include "session/FieldCamera.hpp"

#include <algorithm>
#include <cmath>

#include "board/FieldAssistant.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"


namespace {

const engine::Vector3 kMenuPosition{0, 7, -10};
const engine::Vector3 kFieldPosition{0, 0, -10};
}  // namespace

void FieldCamera::OnCreate() {
    engine::SceneInstance<FieldCamera>::Claim(this);
    engine::Camera* cam = gameObject().GetComponent<engine::Camera>();
    if (!cam) cam = &gameObject().AddComponent<engine::Camera>();
    camera_ = cam;
    transform().SetPosition(kMenuPosition);
    cam->orthographicSize = defaultFOV;
}

void FieldCamera::OnDestroy() {
    engine::SceneInstance<FieldCamera>::Release(this);
}

float FieldCamera::FitSize(int boardWidth, int boardHeight, float screenWidth, float screenHeight) {
    return std::max(boardWidth * 0.37f * screenHeight / screenWidth, boardHeight * 0.45f);
}

FieldCamera::Framing FieldCamera::FitInBand(int boardWidth, int boardHeight, float screenWidth, float screenHeight) const {
    const float band = std::max(0.2f, 1 - reservedTop - reservedBottom);
    // Cells are 0.7 units; half a cell of room keeps the board off the controls.
    const float tall = (static_cast<float>(boardHeight) * 0.7f + 0.35f) / (2 * band);
    const float size = std::max(FitSize(boardWidth, boardHeight, screenWidth, screenHeight), tall);
    // The board sits at the world's origin; the camera looks past it so that
    // the origin lands in the middle of the band.
    const float middle = reservedBottom + band / 2;
    return {size, (0.5f - middle) * 2 * size};
}

engine::Vector2 FieldCamera::ScreenPixels() const {
    const engine::Services* services = engine::Services::main();
    if (services && services->input)
        return {static_cast<float>(services->input->screenWidth()), static_cast<float>(services->input->screenHeight())};
    return camera_ ? camera_->screenSize() : engine::Vector2(1080, 1920);
}

void FieldCamera::ShowField() { StartRoutine(ShowFieldRoutine()); }

void FieldCamera::HideField() { StartRoutine(HideFieldRoutine()); }

engine::Routine FieldCamera::ShowFieldRoutine() {
    const FieldAssistant* board = FieldAssistant::main();
    if (!board || !board->field) {
        engine::Log::Error("FieldCamera", "ShowField without a board; the camera stays where it is");
        co_return;
    }
    const engine::Vector2 screen = ScreenPixels();
    if (reservedTop > 0 || reservedBottom > 0) {
        const Framing framing = FitInBand(board->width(), board->height(), screen.x, screen.y);
        co_await Glide(kFieldPosition + engine::Vector3(0, framing.height, 0), framing.size);
    } else {
        co_await Glide(kFieldPosition, FitSize(board->width(), board->height(), screen.x, screen.y));
    }
}

engine::Routine FieldCamera::HideFieldRoutine() { return Glide(kMenuPosition, defaultFOV); }

// Eased by the rate 6 × (0.55 − |0.5 − t|) per second: 0.3 at the ends, 3.3 in
// the middle, about 0.8 s in all.
engine::Routine FieldCamera::Glide(engine::Vector3 targetPosition, float targetSize) {
    // The routine may be owned by whoever awaits it; everything after a wait goes through refs.
    engine::Ref<FieldCamera> self(this);
    engine::Ref<engine::Camera> cam = camera_;
    if (!cam) co_return;
    // Counted while it runs, however it ends.
    struct Counted {
        engine::Ref<FieldCamera> camera;
        explicit Counted(engine::Ref<FieldCamera> c) : camera(c) { ++camera->glides_; }
        ~Counted() {
            if (FieldCamera* c = camera.get()) --c->glides_;
        }
    } counted(self);
    const engine::Vector3 startPosition = transform().position();
    const float startSize = cam->orthographicSize;
    const engine::Time& clock = time();
    float t = 0;
    while (t < 1) {
        if (!self || !cam) co_return;
        t += (0.5f - std::fabs(0.5f - t) + 0.05f) * clock.unscaledDeltaTime() * 6;
        const float k = std::clamp(t, 0.0f, 1.0f);
        self->transform().SetPosition(startPosition + (targetPosition - startPosition) * k);
        cam->orthographicSize = startSize + (targetSize - startSize) * k;
        co_await engine::Wait::NextFrame();
    }
}
