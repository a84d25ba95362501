#include "session/ControlAssistant.hpp"

#include "platform/ui/EventSystem.hpp"

#include <cmath>

#include "board/Chip.hpp"
#include "board/Utils.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Physics2D.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/EventSystem.hpp"

ControlAssistant* ControlAssistant::main = nullptr;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { ControlAssistant::main = nullptr; }), true);

const engine::Input* CurrentInput() { return engine::Services::main ? engine::Services::main->input : nullptr; }
}  // namespace

void ControlAssistant::OnCreate() {
    main = this;
    if (const engine::Input* input = CurrentInput()) isMobilePlatform = input->isMobilePlatform();
}

void ControlAssistant::OnDestroy() {
    if (main == this) main = nullptr;
}

Chip* ControlAssistant::PressQuery(const engine::Vector2& screenPoint) {
    engine::Camera* camera = controlCamera ? controlCamera.get() : engine::Camera::main;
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
    if (time().timeScale() == 0) return;
    const engine::Input* input = CurrentInput();
    if (!input) return;
    if (isMobilePlatform)
        TouchHandler(*input);
    else
        MouseHandler(*input);
}

// Every press starts afresh: a piece kept from an earlier press could have been
// destroyed or moved since.
// A widget in front of the board (a popup, the head-up display, a booster button)
// takes the press first: the board sees none of it.
void ControlAssistant::Press(const engine::Vector2& at) {
    pressedChip = engine::RaycastAll(gameObject().scene(), at).empty() ? PressQuery(at) : nullptr;
    pressPoint = at;
}

void ControlAssistant::Drag(const engine::Vector2& at, int screenHeight) {
    Chip* chip = pressedChip.get();
    if (!chip) return;
    if (!chip->parentSlot || chip->destroing) {
        pressedChip = nullptr;
        return;
    }
    const engine::Vector2 d = at - pressPoint;
    if (glm::length(d) <= 0.05f * static_cast<float>(screenHeight)) return;
    const engine::Vector2 unit = glm::normalize(d);
    for (Side side : Utils::straightSides) {
        const engine::Vector2 direction(static_cast<float>(Utils::SideOffsetX(side)),
                                        static_cast<float>(Utils::SideOffsetY(side)));
        // Within 45 degrees, with a hair of slack so an exact diagonal counts for both sides.
        if (glm::dot(unit, direction) >= std::cos(glm::radians(45.0f)) - 1e-6f) {
            if (Chip* c = pressedChip.get(); c && c->parentSlot) c->Swap(side);
        }
    }
    pressedChip = nullptr;
}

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
    if (input.GetMouseButton(MouseButton::Left)) Drag(input.mousePosition(), input.screenHeight());
    if (input.GetMouseButtonUp(MouseButton::Left)) pressedChip = nullptr;
}
