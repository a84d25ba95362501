/*
 * Lets a sugar piece fly off, and collects it once it rests on an exit cell.
 */
#include "pieces/SugarChip.hpp"

#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "pieces/SimpleChip.hpp"

engine::Routine SugarChip::DestroyChipFunction() {
    return PlayFlyOff(*this, FlyOff{.firstWait = 0.2f, .rotationLimit = 30, .frontChildren = false});
}

void SugarChip::OnUpdate() {
    Chip* c = chip.get();
    // Without the destroing test, a piece waiting to leave its cell could be counted twice.
    if (!c || c->destroing() || c->move()) return;
    SlotForChip* holder = c->parentSlot.get();
    if (!holder || !holder->slot->sugarDropSlot) return;
    c->ReleaseAtExit();
    SessionState::main()->SugarDropped();
    c->DestroyChip();
}
