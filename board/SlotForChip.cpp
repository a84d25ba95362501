/*
 * Ties a cell and its chip together in both directions and finds the matches around that chip.
 * SetChip moves a chip in, releases the cell it came from and updates the ids in the field.
 * CrushChip asks the chip to destroy itself and unlinks it only if it agreed. MatchAnaliz changes
 * nothing; it measures the runs of equal chips and hands them to Solution::FromRuns.
 */
#include "board/SlotForChip.hpp"

#include <stdexcept>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "platform/GameObject.hpp"

void SlotForChip::OnCreate() { slot = GetComponent<Slot>(); }

Slot* SlotForChip::operator[](Side side) const { return (*slot)[side]; }

void SlotForChip::SetChip(Chip* c) {
    if (!c || IsDestroying()) return;
    // The chip being replaced must stop pointing at this cell, which will belong to c.
    if (Chip* current = chip.get(); current && current != c) current->parentSlot.Set(nullptr);
    Field& field = *FieldAssistant::main()->field;
    // This must happen before parentSlot is overwritten, as it is the only way here to reach the
    // old cell. That cell is marked -1 in the field, unless it is being destroyed.
    if (SlotForChip* previous = c->parentSlot.get(); previous && previous != this) {
        previous->chip.Set(nullptr);
        if (!previous->IsDestroying()) field.chips[previous->slot->x][previous->slot->y] = -1;
    }
    chip.Set(c);
    c->parentSlot.Set(this);
    c->gameObject().SetParent(&gameObject());
    field.chips[slot->x][slot->y] = c->id;
}

void SlotForChip::Unlink() {
    if (Chip* c = chip.get()) c->parentSlot.Set(nullptr);
    chip.Set(nullptr);
}

void SlotForChip::CrushChip() {
    Chip* c = chip.get();
    if (!c) throw std::logic_error("CrushChip on an empty cell");
    c->DestroyChip();
    // A branch or block may have taken the hit; then the piece stays in its cell.
    if (c->destroing() && chip.get() == c) Unlink();
}

std::optional<Solution> SlotForChip::MatchAnaliz() const {
    const Chip* c = chip.get();
    // An empty cell or a chip that cannot match has no solution.
    if (!c || !c->IsMatcheble()) return std::nullopt;
    const FieldAssistant& board = *FieldAssistant::main();
    const int w = board.width(), h = board.height();
    const int x = slot->x, y = slot->y;

    // Runs go by coordinates, so walls do not cut them; a missing cell does.
    auto run = [&](int dx, int dy, int& length, int& potential) {
        // Starts one step away, so the chip itself is not counted, and ends at the board's edge or
        // at the first cell without an equal, matchable chip.
        for (int cx = x + dx, cy = y + dy; cx >= 0 && cy >= 0 && cx < w && cy < h; cx += dx, cy += dy) {
            const Slot* s = board.GetSlot(cx, cy);
            const Chip* other = s ? s->GetChip() : nullptr;
            if (!other || other->id != c->id || !other->IsMatcheble()) return;
            ++length;
            potential += other->GetPotencial();
        }
    };
    // Right and left add to one potential, ph, and up and down to the other, pv. For equal chips
    // at x 2, 3 and 4, a call on the middle one gives right 1 and left 1.
    int right = 0, left = 0, up = 0, down = 0, ph = 0, pv = 0;
    run(1, 0, right, ph);
    run(-1, 0, left, ph);
    run(0, 1, up, pv);
    run(0, -1, down, pv);

    return Solution::FromRuns(x, y, c->id, c->GetPotencial(), right, left, up, down, ph, pv);
}
