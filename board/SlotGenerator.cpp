/*
 * Refills a source cell with a sugar piece, a stone or a simple chip. Creation marks the cell as a
 * generator, which SlotGravity reads to tell that the column is fed. Each update then makes at
 * most one piece, and only in an empty, unblocked cell.
 */
#include "board/SlotGenerator.hpp"

#include "board/BusyHold.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "platform/Random.hpp"
#include "platform/Time.hpp"

void SlotGenerator::OnCreate() {
    slot = GetComponent<Slot>();
    slotForChip = GetComponent<SlotForChip>();
    if (slot) slot->generator = true;
}

void SlotGenerator::OnUpdate() {
    if (!BoardBusy::main()->CanIGravity()) return;
    Slot* cell = slot.get();
    if (!cell || cell->GetChip() || cell->GetBlock()) return;
    const float now = time().time();
    // The wait runs from the last piece, not from when the cell emptied: after one at 2.00 the
    // next may come at 2.15.
    if (now < lastTime + delay) return;
    lastTime = now;

    FieldAssistant& board = *FieldAssistant::main();
    SessionState& session = *SessionState::main();
    const engine::Vector3 position = transform().position() + engine::Vector3(0, 0.2f, 0);
    if (session.creatingSugarTask() >= 1 && !session.firstChipGeneration()) {
        board.GetSugarChip(cell->x, cell->y, position);
        session.TakeSugarTask();
        return;
    }
    // A portion of 0.1 makes about one piece in ten a stone.
    const float stonePortion = LevelProfile::main() ? LevelProfile::main()->stonePortion : 0;
    if (engine::Random::Value() > stonePortion)
        board.GetNewSimpleChip(cell->x, cell->y, position);
    else
        board.GetNewStone(cell->x, cell->y, position);
}
