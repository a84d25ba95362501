#pragma once
#include "board/BlockInterface.hpp"

class SlotGravity;

// A cage around the piece of its cell: the piece cannot fall away or be
// destroyed until a hit on this very cell breaks the branch.
class Branch : public BlockInterface {
public:
    int eventCountBorn = 0;
    bool destroying = false;  // set by the accepted hit; later hits are ignored
    engine::Ref<SlotGravity> gravity;

    void Initialize();
    void Place(int) override { Initialize(); }
    bool HoldsChip() const override { return true; }
    void BlockCrush() override;
    bool CanBeCrushedByNearSlot() override { return false; }

protected:
    void OnStart() override;
    void OnDestroy() override;
};
