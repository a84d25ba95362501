/*
 * Starts a piece's removal routine when the chip's message arrives, and keeps one piece from
 * raising the matching counter twice at once.
 */
#include "board/ChipKind.hpp"

#include "platform/GameObject.hpp"

void ChipKind::OnCreate() {
    chip = GetComponent<Chip>();
    if (Chip* c = chip.get()) c->chipType = std::string(KindName());
}

BusyHold ChipKind::HoldMatching() {
    if (mMatching) return {};
    return BusyHold(Busy::Matching, &mMatching);
}

bool ChipKind::OnMessage(std::string_view name) {
    if (name != "DestroyChipFunction") return false;
    StartRoutine(DestroyChipFunction());
    return true;
}
