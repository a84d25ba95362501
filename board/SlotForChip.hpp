#pragma once
#include <optional>

#include "board/CellLink.hpp"
#include "board/Solution.hpp"
#include "board/Utils.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class Chip;
class Slot;

// Holds the one chip of a cell, and owns the chip–cell pair: every change of
// `chip` here and of Chip::parentSlot is made by this class, on both sides at once.
class SlotForChip : public engine::Component {
public:
    CellLink<Chip> chip;
    engine::Ref<Slot> slot;

    Chip* GetChip() const { return chip.get(); }
    Slot* operator[](Side side) const;
    // Makes c this cell's chip (its object becomes the cell's child; it travels
    // here by itself). The chip that was here is not destroyed: the caller owns it.
    // A cell of a board being torn down takes no chip.
    void SetChip(Chip* c);
    // The cell forgets its chip and the chip its cell. The field is not touched.
    void Unlink();
    // Hits the chip; unless the cell's obstacle took the hit, the cell is empty from now on.
    void CrushChip();
    // The match seen from this cell, if any. Changes nothing.
    std::optional<Solution> MatchAnaliz() const;

protected:
    void OnCreate() override;
};
