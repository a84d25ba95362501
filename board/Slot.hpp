#pragma once
#include <array>

#include "board/SlotForChip.hpp"
#include "board/Utils.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class Chip;
class SlotGravity;
class Jelly;
class BlockInterface;

// One existing cell of the board: its coordinates, its neighbours in eight
// directions (links across walls cut), and the jelly and obstacle on it.
class Slot : public engine::Component {
public:
    bool gravity = true;  // chips here fall and slide; obstacles switch it off
    bool generator = false;
    bool teleportTarget = false;
    engine::Ref<Jelly> jelly;
    engine::Ref<BlockInterface> block;
    bool initialized = false;
    int x = 0;
    int y = 0;
    std::array<engine::Ref<Slot>, 9> nearSlot;  // indexed by Side; Null unused
    std::array<bool, 9> wallMask{};             // the four straight sides
    engine::Ref<SlotForChip> slotForChip;
    engine::Ref<SlotGravity> slotGravity;
    bool sugarDropSlot = false;

    // Links the neighbours from the board's cell table; once.
    void Initialize();
    // The neighbour on that side, or null. Null and uninitialised cells are programming errors.
    Slot* operator[](Side side) const {
        if (side == Side::Null || !initialized) FailNeighbour(side);
        return nearSlot[static_cast<int>(side)].get();
    }

    Chip* GetChip() const {
        const SlotForChip* holder = slotForChip.get();
        return holder ? holder->GetChip() : nullptr;
    }
    // Puts a chip into this cell and records its colour and power in the field.
    void SetChip(Chip* chip);
    BlockInterface* GetBlock() const { return block.get(); }
    void SetBlock(BlockInterface* b);
    Jelly* GetJelly() const { return jelly.get(); }
    void SetJelly(Jelly* j);
    void CrushChip();
    bool GetShadow() const;
    // A chip waits above this cell in its column, with nothing blocking its fall.
    bool GetChipShadow() const;
    // Records a wall on a straight side and cuts the links it closes.
    void SetWall(Side side);

protected:
    void OnCreate() override;

private:
    void CutLink(Side side);
    [[noreturn]] void FailNeighbour(Side side) const;
};
