/*
 * Keeps a cell's links to its neighbours and hands work on its chip to the SlotForChip beside it.
 * Initialize must come before SetWall and before a neighbour is asked for, because it fills the
 * links and clears the walls. SetWall then only removes links, and CutLink does so on both cells.
 */
#include "board/Slot.hpp"

#include <stdexcept>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/SlotForChip.hpp"
#include "board/SlotGravity.hpp"
#include "board/BlockInterface.hpp"
#include "board/Jelly.hpp"

void Slot::OnCreate() {
    slotForChip = GetComponent<SlotForChip>();
    slotGravity = GetComponent<SlotGravity>();
}

void Slot::Initialize() {
    // A second run would bring back links that SetWall has cut.
    if (initialized) return;
    for (Side side : Utils::allSides) nearSlot[static_cast<int>(side)] = FieldAssistant::main()->GetNearSlot(x, y, side);
    for (Side side : Utils::straightSides) wallMask[static_cast<int>(side)] = false;
    initialized = true;
}

void Slot::FailNeighbour(Side side) const {
    throw std::logic_error("neighbour of Slot_" + std::to_string(x) + "x" + std::to_string(y) +
                           (side == Side::Null ? " asked for side Null" : " asked before Initialize"));
}

void Slot::SetChip(Chip* chip) {
    SlotForChip* holder = slotForChip.get();
    if (!holder || !chip || IsDestroying()) return;
    Field& field = *FieldAssistant::main()->field;
    field.chips[x][y] = chip->id;
    // SlotForChip::SetChip records the chip's id but not its power, so the power is written here.
    field.powerUps[x][y] = chip->powerId;
    holder->SetChip(chip);
}

void Slot::SetBlock(BlockInterface* b) { block = b; }
void Slot::SetJelly(Jelly* j) { jelly = j; }

void Slot::CrushChip() {
    if (SlotForChip* holder = slotForChip.get()) holder->CrushChip();
}

bool Slot::GetShadow() const {
    SlotGravity* g = slotGravity.get();
    return g && g->shadow;
}

bool Slot::GetChipShadow() const {
    // A wall cuts the Top link, so it ends the climb just as a missing cell or one without gravity
    // does.
    for (const Slot* s = (*this)[Side::Top]; s && s->gravity; s = (*s)[Side::Top])
        if (s->GetChip()) return true;
    return false;
}

void Slot::CutLink(Side side) {
    auto& link = nearSlot[static_cast<int>(side)];
    // The neighbour's link back goes too, so that neither cell still sees the other.
    if (Slot* other = link.get()) other->nearSlot[static_cast<int>(Utils::MirrorSide(side))] = nullptr;
    link = nullptr;
}

void Slot::SetWall(Side side) {
    wallMask[static_cast<int>(side)] = true;
    for (Side s : Utils::straightSides)
        if (wallMask[static_cast<int>(s)]) CutLink(s);
    // A slanted link closes only when both of its straight sides are walled: Top and Right
    // together cut TopRight, while Top alone leaves it open.
    for (Side s : Utils::slantedSides)
        if (wallMask[static_cast<int>(Utils::SideHorizontal(s))] && wallMask[static_cast<int>(Utils::SideVertical(s))])
            CutLink(s);
}
