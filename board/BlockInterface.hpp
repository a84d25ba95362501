#pragma once
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class Slot;

// An obstacle on a cell (block, branch or weed).
class BlockInterface : public engine::Component {
public:
    engine::Ref<Slot> slot;

    // Takes one hit.
    virtual void BlockCrush() = 0;
    // Whether a hit on a neighbouring cell reaches this obstacle.
    virtual bool CanBeCrushedByNearSlot() = 0;
    // Sets the obstacle up on its cell (`slot` set) from its code in the level file.
    virtual void Place(int code) = 0;
    // Whether the cell's piece stays under it (a cage) rather than the obstacle filling the cell.
    virtual bool HoldsChip() const { return false; }

protected:
    // Frees the cell: gravity back on, the field's code 0, shadows recomputed,
    // the object gone at the end of the frame.
    void FreeCell();
    // The break effect of the given template at the obstacle's position.
    void Effect(const char* templateName);
    // Writes this cell's obstacle code into the field, which the move search reads.
    void WriteCode(int code);
};
