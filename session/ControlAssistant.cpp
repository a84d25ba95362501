/*
 * Reads one pointer, the first touch or the left mouse button, and turns its drag into calls of
 * Chip::Swap. OnUpdate hands the input to the touch or mouse handler; Press picks the piece under
 * the pointer, and Drag measures from pressPoint until the threshold is passed, then swaps and
 * lets the piece go. Lean shifts the held piece in the late phase using the offset Drag stored,
 * and the next OnUpdate has to undo that shift before anything else.
 */
#include "session/ControlAssistant.hpp"

#include <algorithm>
#include <cmath>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/SlotForChip.hpp"
#include "board/Utils.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Physics2D.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/EventSystem.hpp"


namespace {

const engine::Input* CurrentInput() { return engine::Services::main() ? engine::Services::main()->input : nullptr; }
}  // namespace

void ControlAssistant::OnCreate() {
    engine::SceneInstance<ControlAssistant>::Claim(this);
    // Read once, at creation; without an input service the mouse path stays chosen.
    if (const engine::Input* input = CurrentInput()) isMobilePlatform = input->isMobilePlatform();
}

// OnUpdate no longer runs while disabled, so the lean comes off here or the piece would stay
// displaced.
void ControlAssistant::OnDisable() { Unlean(); }

void ControlAssistant::OnDestroy() {
    Unlean();
    engine::SceneInstance<ControlAssistant>::Release(this);
}

engine::Camera* ControlAssistant::ControlCamera() const {
    return controlCamera ? controlCamera.get() : engine::Camera::main();
}

// Projects two world points one cell apart and takes their distance, so the camera's own position
// cancels out. The slot folder's x scale stands for both axes.
float ControlAssistant::CellPixels() const {
    const engine::Camera* camera = ControlCamera();
    const FieldAssistant* board = FieldAssistant::main();
    if (!camera || !board) return 0;
    float cell = board->slotoffset;
    if (const engine::GameObject* folder = board->slotFolder.get()) cell *= folder->transform().lossyScale().x;
    return glm::length(camera->WorldToScreenPoint({cell, 0, 0}) - camera->WorldToScreenPoint({0, 0, 0}));
}

// A 90-pixel cell gives 30 pixels; without a board, a screen 1920 pixels high gives 96.
float ControlAssistant::DragThreshold(int screenHeight) const {
    const float cell = CellPixels();
    return cell > 0 ? kDragShare * cell : 0.05f * static_cast<float>(screenHeight);
}

// `hit` keeps whatever collider was found, even one without a Chip, and is cleared first so that a
// missing camera leaves no stale result.
Chip* ControlAssistant::PressQuery(const engine::Vector2& screenPoint) {
    engine::Camera* camera = ControlCamera();
    hit = nullptr;
    if (!camera) return nullptr;
    const engine::Vector3 world = camera->ScreenToWorldPoint(screenPoint);
    engine::Collider2D* collider = engine::Physics2D::OverlapPoint(scene(), engine::Vector2(world));
    hit = collider;
    return collider ? collider->GetComponent<Chip>() : nullptr;
}

Chip* ControlAssistant::GetChipFromTouch() {
    const engine::Input* input = CurrentInput();
    if (!input) return nullptr;
    if (isMobilePlatform) {
        if (input->touchCount() == 0) return nullptr;
        return PressQuery(input->GetTouch(0).position);
    }
    return PressQuery(input->mousePosition());
}

void ControlAssistant::OnUpdate() {
    // Comes before the early returns, so the piece is back home even in a frame that is paused or
    // has no input.
    Unlean();
    if (time().timeScale() == 0) return;
    const engine::Input* input = CurrentInput();
    if (!input) return;
    if (isMobilePlatform)
        TouchHandler(*input);
    else
        MouseHandler(*input);
}

void ControlAssistant::OnLateUpdate() { Lean(); }

// Every press starts afresh: a piece kept from an earlier press could have been
// destroyed or moved since.
// A widget in front of the board (a popup, the head-up display, a booster button)
// takes the press first: the board sees none of it.
void ControlAssistant::Press(const engine::Vector2& at) {
    pressedChip = engine::RaycastAll(gameObject().scene(), at).empty() ? PressQuery(at) : nullptr;
    pressPoint = at;
    dragOffset_ = engine::Vector2(0.0f);
}

void ControlAssistant::Drag(const engine::Vector2& at, int screenHeight) {
    Chip* chip = pressedChip.get();
    if (!chip) return;
    // A piece that lost its slot or is being destroyed ends the gesture; only a new press starts
    // another.
    if (!chip->parentSlot || chip->destroing()) {
        pressedChip = nullptr;
        return;
    }
    const engine::Vector2 d = at - pressPoint;
    // Stored below the threshold too, since Lean draws from it.
    dragOffset_ = d;
    // A zero drag, as in the frame of the press, always returns here, so normalize never gets a
    // zero vector.
    if (glm::length(d) <= DragThreshold(screenHeight)) return;
    const engine::Vector2 unit = glm::normalize(d);
    // A drag of (30, 10) has the unit vector (0.95, 0.32): a side with offset (1, 0) scores 0.95
    // and passes 0.707, while (0, 1) scores 0.32 and fails. A drag of (20, 20) passes both.
    for (Side side : Utils::straightSides) {
        const engine::Vector2 direction(static_cast<float>(Utils::SideOffsetX(side)),
                                        static_cast<float>(Utils::SideOffsetY(side)));
        // Within 45 degrees, with a hair of slack so an exact diagonal counts for both sides.
        if (glm::dot(unit, direction) >= std::cos(glm::radians(45.0f)) - 1e-6f) {
            // Fetched again for each side, because on a diagonal the first Swap may already have
            // changed the piece.
            if (Chip* c = pressedChip.get(); c && c->parentSlot) c->Swap(side);
        }
    }
    // One press gives one attempt, whether or not Swap achieved anything.
    pressedChip = nullptr;
}

// A lifted finger is still judged where it was lifted: a flick that reaches the
// next cell within the frame it ends in swaps like a slower drag.
void ControlAssistant::TouchHandler(const engine::Input& input) {
    if (input.touchCount() == 0) return;
    const engine::Touch& touch = input.GetTouch(0);
    if (touch.phase == engine::TouchPhase::Began) Press(touch.position);
    Drag(touch.position, input.screenHeight());
    if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) pressedChip = nullptr;
}

void ControlAssistant::MouseHandler(const engine::Input& input) {
    using engine::MouseButton;
    if (input.GetMouseButtonDown(MouseButton::Left)) Press(input.mousePosition());
    // The release frame is included, so the last stretch of a quick drag still counts.
    if (input.GetMouseButton(MouseButton::Left) || input.GetMouseButtonUp(MouseButton::Left))
        Drag(input.mousePosition(), input.screenHeight());
    if (input.GetMouseButtonUp(MouseButton::Left)) pressedChip = nullptr;
}

// With a 90-pixel cell, a 15-pixel drag leans the piece 7.5 × 15 / 30 = 3.75 pixels.
void ControlAssistant::Lean() {
    Chip* chip = pressedChip.get();
    const float dragged = glm::length(dragOffset_);
    // A zero drag has no direction and would divide by zero below; a piece already in motion is
    // left alone.
    if (!chip || dragged == 0 || chip->destroing() || chip->move() || chip->impulse() != engine::Vector3(0.0f)) return;
    const SlotForChip* holder = chip->parentSlot.get();
    const engine::Camera* camera = ControlCamera();
    const float cell = CellPixels();
    if (!holder || !camera || cell <= 0) return;
    const engine::Vector3 home = chip->transform().position();
    if (!engine::SamePosition(home, holder->transform().position())) return;  // travelling or swinging
    // Grows with the drag until it is as long as the threshold.
    const float pixels = kLeanShare * cell * std::min(dragged / (kDragShare * cell), 1.0f);
    const engine::Vector2 screenHome = camera->WorldToScreenPoint(home);
    const engine::Vector3 target = camera->ScreenToWorldPoint(screenHome + dragOffset_ / dragged * pixels);
    // Both positions are kept: one to return to, the other to recognise the lean by.
    leanHome_ = home;
    leanAt_ = {target.x, target.y, home.z};
    chip->transform().SetPosition(leanAt_);
    leaning_ = chip;
}

void ControlAssistant::Unlean() {
    Chip* chip = leaning_.get();
    leaning_ = nullptr;
    // Whatever moved the piece since (nothing should) keeps its word.
    if (chip && engine::SamePosition(chip->transform().position(), leanAt_)) chip->transform().SetPosition(leanHome_);
}
