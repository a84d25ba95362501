#include "menus/Boosters.hpp"

#include <algorithm>

#include "board/Chip.hpp"
#include "board/Colours.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "pieces/SimpleChip.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/WaitFor.hpp"
#include "session/AnimationAssistant.hpp"
#include "board/BusyHold.hpp"
#include "session/ControlAssistant.hpp"
#include "session/Move.hpp"
#include "session/SessionAssistant.hpp"

using engine::Vector3;

thread_local bool BoosterFreeBombs::busy = false;
thread_local bool BoosterShake::busy = false;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] {
                              BoosterFreeBombs::busy = false;
                              BoosterShake::busy = false;
                          }),
                          true);

engine::Wait::ConditionWait BoardRested(double seconds) {
    return engine::WaitFor([] { return SessionAssistant::main() && SessionAssistant::main()->CanIWait(); }, seconds);
}

// The piece under this frame's tap: the mouse button going down, or the first
// touch lifting. Pieces without a cell (one flying off) do not count.
Chip* TappedChip() {
    const engine::Input* input = engine::Services::main() ? engine::Services::main()->input : nullptr;
    if (!input || !ControlAssistant::main()) return nullptr;
    const bool tap = input->touchCount() > 0 ? input->GetTouch(0).phase == engine::TouchPhase::Ended
                                             : input->GetMouseButtonDown(engine::MouseButton::Left);
    if (!tap) return nullptr;
    Chip* chip = ControlAssistant::main()->GetChipFromTouch();
    return chip && chip->parentSlot && !chip->destroing() ? chip : nullptr;
}

void TakeItem(int index) {
    if (Shop::Main) Shop::Main->TakeItem(index);
}

void BackToTheField() {
    if (UIServer::main()) UIServer::main()->ShowPage("Field");
}

// Sets a flag for as long as it lives.
class FlagHold {
public:
    explicit FlagHold(bool& flag) : flag_(flag) { flag_ = true; }
    FlagHold(const FlagHold&) = delete;
    FlagHold& operator=(const FlagHold&) = delete;
    ~FlagHold() { flag_ = false; }

private:
    bool& flag_;
};
}  // namespace

void BoosterCut::TurnController(bool on) {
    if (ControlAssistant::main()) ControlAssistant::main()->SetEnabled(on);
}

void BoosterCut::OnEnable() {
    TurnController(false);
    StartRoutine(Cut());
}

engine::Routine BoosterCut::Cut() {
    co_await BoardRested(0.1);
    engine::Ref<Chip> target;
    // Sugar is never cut: every sugar piece of a level has been ordered already,
    // so one knocked off could never reach its exit.
    while (!target) {
        if (Chip* c = TappedChip(); c && c->chipType != "SugarChip") target = c;
        if (!target) co_await engine::Wait::NextFrame();
    }
    const Slot& cell = *target->parentSlot->slot;
    FieldAssistant::main()->BlockCrush(cell.x, cell.y, true);
    FieldAssistant::main()->JellyCrush(cell.x, cell.y);
    TakeItem(2);
    SessionAssistant::main()->EventCounter();
    // The board waits while the piece falls away: no gravity, no matching.
    BusyHold animating(Busy::Animate);
    target->BeginDestroy();

    float t = 1, velocity = 0;
    const float r1 = engine::Random::Range(-3.0f, 3.0f);
    const float r2 = engine::Random::Range(1.0f, 5.0f);
    const Vector3 impuls(r1, r2, 0);
    if (auto* sprite = target->GetComponent<engine::SpriteRenderer>()) sprite->SetSortingLayer("Foreground");
    // On real time, so a paused game cannot leave the board waiting on it.
    while (t > 0 && target) {
        const float dt = time().unscaledDeltaTime();
        t -= dt;
        velocity = std::min(velocity + 20 * dt, 40.0f);
        engine::Transform& tr = target->transform();
        tr.SetPosition(tr.position() + impuls * dt + Vector3(0, -1, 0) * dt * velocity);
        co_await engine::Wait::NextFrame();
    }
    animating.Lower();
    if (Chip* chip = target.get()) {
        if (IsColour(chip->id)) SessionAssistant::main()->CountCleared(chip->id);
        chip->ParentRemove();
        scene().Destroy(&chip->gameObject());
    }
    BackToTheField();
}

void BoosterFinger::OnEnable() {
    BoosterCut::TurnController(false);
    StartRoutine(Finger());
}

engine::Routine BoosterFinger::Finger() {
    co_await BoardRested(0.1);
    Chip* target = nullptr;
    while (!target) {
        if (Chip* c = TappedChip(); c && c->GetComponent<SimpleChip>()) target = c;
        if (!target) co_await engine::Wait::NextFrame();
    }
    const Slot& cell = *target->parentSlot->slot;
    FieldAssistant::main()->AddPowerup(cell.x, cell.y, Powerup::SimpleBomb);
    SessionAssistant::main()->EventCounter();  // the new bomb is out of its birth event
    TakeItem(6);
    BackToTheField();
}

void BoosterSwitch::OnEnable() { StartRoutine(Switch()); }

void BoosterSwitch::OnDisable() {
    if (AnimationAssistant::main()) AnimationAssistant::main()->ForceSwap(false);
}

engine::Routine BoosterSwitch::Switch() {
    co_await BoardRested(0.1);
    AnimationAssistant* animator = AnimationAssistant::main();
    if (!animator) co_return;
    // Only a swap kept under the switch ends it: the bonus bombs at the end of a
    // level change moves and events too, and must not spend the item.
    const int committed = animator->committedSwaps();
    animator->ForceSwap(true);
    while (AnimationAssistant::main() && AnimationAssistant::main()->committedSwaps() == committed)
        co_await engine::Wait::NextFrame();
    if (AnimationAssistant::main()) AnimationAssistant::main()->ForceSwap(false);
    SessionAssistant::main()->RefundMove();
    TakeItem(4);
    BackToTheField();
}

bool BoosterFreeBombs::OnMessage(std::string_view name) {
    if (name != "BoosterActivate") return false;
    BoosterActivate();
    return true;
}

void BoosterFreeBombs::BoosterActivate() {
    if (busy || scene().FindObjectsOfType<SimpleChip>().empty()) return;
    StartRoutine(CreatingBombs());
}

engine::Routine BoosterFreeBombs::CreatingBombs() {
    FlagHold running(busy);
    TakeItem(3);
    co_await BoardRested(0.1);
    SessionAssistant::main()->EventCounter();
    const Powerup order[] = {Powerup::SimpleBomb, Powerup::SimpleBomb, Powerup::SimpleBomb,
                             Powerup::CrossBomb,  Powerup::CrossBomb,  Powerup::ColorBomb};
    for (size_t i = 0; i < std::size(order); ++i) {
        FieldAssistant::main()->AddPowerup(order[i]);
        if (i + 1 < std::size(order)) co_await engine::Wait::Seconds(0.1);
    }
}

bool BoosterShake::OnMessage(std::string_view name) {
    if (name != "BoosterActivate") return false;
    BoosterActivate();
    return true;
}

void BoosterShake::BoosterActivate() {
    if (!busy && SessionAssistant::main()) StartRoutine(CreatingBombs());
}

engine::Routine BoosterShake::CreatingBombs() {
    FlagHold running(busy);
    co_await BoardRested(0.1);
    // The shuffle belongs to the session, so leaving the play screen never cuts
    // it short; the item is spent only on a shuffle that ran to its end.
    SessionAssistant* session = SessionAssistant::main();
    if (!session) co_return;
    engine::RoutineHandle shuffle = session->StartRoutine(Shuffle(true));
    co_await shuffle;
    if (shuffle.IsFinished()) TakeItem(5);
}
