#include "board/SlotGravity.hpp"

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "board/BlockInterface.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "board/BusyHold.hpp"

void SlotGravity::OnCreate() {
    slot = GetComponent<Slot>();
    slotForChip = GetComponent<SlotForChip>();
}

bool SlotGravity::OnMessage(std::string_view name) {
    if (name != "GravityReaction") return false;
    // A switched-off gravity part (a branch holds the chip) never lets its chip go.
    if (enabled()) GravityReaction();
    return true;
}

void SlotGravity::Shading() {
    const FieldAssistant& board = *FieldAssistant::main();
    const int h = board.height();
    const int x = slot->x;
    for (int y = slot->y; y < h; ++y) {
        const Slot* s = board.GetSlot(x, y);
        if (!s) {
            shadow = true;
            return;
        }
        // An obstacle hit away this frame still sits on its cell until the frame
        // ends, but it feeds the column again from now on.
        const BlockInterface* block = s->GetBlock();
        if ((!block || block->IsDestroying()) && (s->generator || s->teleportTarget)) {
            shadow = false;
            return;
        }
        if (!s->gravity || !(*s)[Side::Top]) {
            shadow = true;
            return;
        }
    }
    shadow = false;
}

void SlotGravity::Reshading() {
    if (!FieldAssistant::main()) return;
    for (SlotGravity* g : FieldAssistant::main()->scene().FindObjectsOfType<SlotGravity>())
        if (g->slot) g->Shading();
}

namespace {

// The first refusal of Slide, and its cheapest: the diagonal cell cannot take a piece.
bool MayTakePiece(const Slot* target) { return target && target->gravity && !target->GetChip(); }

}  // namespace

void SlotGravity::GravityReaction() {
    if (!BoardBusy::main()->CanIGravity()) return;
    SlotForChip* holder = slotForChip.get();
    Chip* c = holder ? holder->GetChip() : nullptr;
    if (!c) return;
    if (!engine::SamePosition(c->transform().position(), transform().position())) return;
    const Slot& cell = *slot;
    Slot* below = cell[Side::Bottom];
    if (!below || !below->gravity) return;
    if (!below->GetChip()) {
        below->SetChip(c);
        return;
    }
    // Drawn whether or not a slide follows: every resting piece over a full cell
    // takes its turn from the game's generator, which the pieces it makes rely on.
    const bool leftFirst = engine::Random::Value() > 0.5f;
    // A full board at rest ends here, without the slides' other checks.
    if (!MayTakePiece(cell[Side::BottomLeft]) && !MayTakePiece(cell[Side::BottomRight])) return;
    // Only the slides read it, so it is brought up to date only for them.
    if (chip.get() != c) chip = c;
    if (leftFirst) {
        SlideLeft();
        SlideRight();
    } else {
        SlideRight();
        SlideLeft();
    }
}

void SlotGravity::SlideLeft() { Slide(true); }
void SlotGravity::SlideRight() { Slide(false); }

void SlotGravity::Slide(bool left) {
    const Slot* self = slot.get();
    if (!self) return;
    const Slot& cell = *self;
    Slot* t = cell[left ? Side::BottomLeft : Side::BottomRight];
    // Pure checks, so the cheapest refusal (a full board at rest) comes first.
    if (!MayTakePiece(t)) return;
    Chip* c = chip.get();
    // The first slide of a pair may already have moved the chip away.
    if (!c || c->parentSlot.get() != slotForChip.get()) return;
    const Side beside = left ? Side::Left : Side::Right;
    const Slot* bottom = cell[Side::Bottom];
    const Slot* side = cell[beside];
    const bool corner = (bottom && (*bottom)[beside]) || (side && (*side)[Side::Bottom]);
    if (!corner) return;
    if (!t->GetShadow()) return;
    if (t->GetChipShadow()) return;
    t->SetChip(c);
}
