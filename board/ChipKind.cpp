#include "board/ChipKind.hpp"

#include "platform/GameObject.hpp"
#include "session/SessionAssistant.hpp"

void ChipKind::OnCreate() {
    chip = GetComponent<Chip>();
    if (Chip* c = chip.get()) c->chipType = std::string(KindName());
}

void ChipKind::SetMatching(bool value) {
    if (value == mMatching) return;
    mMatching = value;
    if (value)
        matchingHeldIn_ = SessionAssistant::Hold(&SessionAssistant::matching);
    else
        SessionAssistant::Release(&SessionAssistant::matching, matchingHeldIn_);
}

void ChipKind::OnDestroy() {
    // The counter must not stay raised by a piece that no longer exists.
    if (mMatching) SetMatching(false);
}

bool ChipKind::OnMessage(std::string_view name) {
    if (name != "DestroyChipFunction") return false;
    StartRoutine(DestroyChipFunction());
    return true;
}
