/*
 * Links a cell to a target cell and sends its resting chip there. On start, targetID is turned
 * into board coordinates, the target is flagged as fed and the shadows are recomputed. Each update
 * then tries one move, which BoardAnimator carries out.
 */
#include "board/SlotTeleport.hpp"

#include <cmath>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotGravity.hpp"
#include "platform/Log.hpp"
#include "platform/Time.hpp"
#include "board/BoardAnimator.hpp"
#include "board/BusyHold.hpp"

int2 SlotTeleport::ConvertIDtoPosition(int teleportID) {
    // Numbers start at 1 in the top row, while y counts upwards. With height 9, number 14 gives a
    // = 1, so x = 1 and y = 7.
    const int a = static_cast<int>(std::floor((teleportID - 1) / 12.0));
    const int height = LevelProfile::main() ? LevelProfile::main()->height : FieldAssistant::main()->height();
    return {teleportID - 1 - 12 * a, height - 1 - a};
}

void SlotTeleport::OnStart() {
    slot = GetComponent<Slot>();
    Initialize();
}

void SlotTeleport::Initialize() {
    const int2 p = ConvertIDtoPosition(targetID);
    target = FieldAssistant::main()->GetSlot(p.x, p.y);
    if (!target) {
        engine::Log::Error("Board", "teleport of " + gameObject().name() + " points at missing cell " +
                                        std::to_string(p.x) + "x" + std::to_string(p.y));
        // The target stays null, so OnUpdate returns at once for this teleport.
        return;
    }
    target->teleportTarget = true;
    // Shadows computed before this link existed treated the target's column as unfed.
    SlotGravity::Reshading();
}

void SlotTeleport::OnUpdate() {
    Slot* to = target.get();
    Slot* from = slot.get();
    if (!to || !from) return;
    if (!BoardBusy::main()->CanIGravity()) return;
    Chip* chip = from->GetChip();
    // A block or weed on the target has no piece, yet no piece may go under it.
    if (!chip || to->GetChip() || to->GetBlock() || from->GetBlock()) return;
    // A chip still on its way into this cell must arrive before it can leave again.
    if (!engine::SamePosition(chip->transform().position(), from->transform().position())) return;
    const float now = time().time();
    if (now < lastTime + delay) return;
    lastTime = now;
    BoardAnimator::main()->TeleportChip(chip, to);
}
