#pragma once
#include <optional>

#include "board/Utils.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "session/SessionAssistant.hpp"

class Chip;
class Slot;

// Holds the one chip of a cell.
class SlotForChip : public engine::Component {
public:
    engine::Ref<Chip> chip;
    engine::Ref<Slot> slot;

    Chip* GetChip() const { return chip.get(); }
    Slot* operator[](Side side) const;
    // Makes c this cell's chip (its object becomes the cell's child; it travels
    // here by itself). The chip that was here is not destroyed: the caller owns it.
    void SetChip(Chip* c);
    void CrushChip();
    // The match seen from this cell, if any. Changes nothing.
    std::optional<SessionAssistant::Solution> MatchAnaliz() const;

protected:
    void OnCreate() override;
};
