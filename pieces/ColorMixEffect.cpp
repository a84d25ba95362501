/*
 * Turns one random plain piece of each colour on the board into a powerup, then sets the powerups
 * off in turn. Work first sorts the cells by colour, then places powerups and bolts, moves the
 * session to a new event, and destroys what the chosen cells hold.
 */
#include "pieces/ColorMixEffect.hpp"

#include <array>

#include "board/BoardSounds.hpp"
#include "board/BusyHold.hpp"
#include "board/Chip.hpp"
#include "board/Colours.hpp"
#include "board/FieldAssistant.hpp"
#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "pieces/Lightning.hpp"
#include "pieces/SimpleChip.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"

bool ColorMixEffect::Gate() const { return BoardBusy::main()->CanIWait(); }

engine::Routine ColorMixEffect::Work(int, int) {
    BoardSounds::Shot("ColorBombCrush");
    std::array<std::vector<SlotForChip*>, kColourCount> byColour;
    for (SimpleChip* kind : scene().FindObjectsOfType<SimpleChip>()) {
        Chip* piece = kind->chip.get();
        // Pieces already going, off their cell or without a colour are no candidates.
        if (!piece || piece->destroing() || !piece->parentSlot || !IsColour(piece->id)) continue;
        byColour[static_cast<size_t>(piece->id)].push_back(piece->parentSlot.get());
    }
    // One cell per colour present, in colour order.
    std::vector<engine::Ref<SlotForChip>> targets;
    for (const auto& cells : byColour)
        if (!cells.empty())
            targets.emplace_back(cells[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(cells.size())))]);

    FieldAssistant& board = *FieldAssistant::main();
    for (size_t j = 0; j < targets.size(); ++j) {
        SlotForChip* holder = targets[j].get();
        if (!holder) continue;
        // If the new powerup did not end up in the chosen cell, it is put there by hand.
        if (Chip* bomb = board.AddPowerup(holder->slot->x, holder->slot->y, targetBomb); bomb && bomb->parentSlot.get() != holder)
            holder->SetChip(bomb);
        // By position in the list, not by colour: a missing colour shifts the bolts' colours.
        Lightning::CreateLightning(3, &gameObject(), &holder->gameObject(), Chip::colors[j % Chip::colors.size()]);
        co_await engine::Wait::Seconds(pace.aimStep);
    }
    // With three colours and the default pace the effect lasts 0.3 + 0.3 + 0.6 + 0.4 = 1.6
    // seconds.
    co_await engine::Wait::Seconds(pace.hold);
    // The new powerups were born in this effect's event; from the next one they may go off.
    SessionState::main()->EventCounter();
    for (const engine::Ref<SlotForChip>& target : targets) {
        // The piece is read afresh: whatever the cell holds now is destroyed, and an empty cell
        // still takes its pause.
        if (SlotForChip* holder = target.get())
            if (Chip* piece = holder->GetChip()) piece->DestroyChip();
        co_await engine::Wait::Seconds(pace.blastStep);
    }
    co_await engine::Wait::Seconds(pace.tail);
}
