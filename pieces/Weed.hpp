#pragma once
#include <vector>

#include "board/BlockInterface.hpp"

// An obstacle that spreads to a neighbouring cell after quiet swaps.
class Weed : public BlockInterface {
public:
    static thread_local std::vector<Weed*> all;  // every weed on the board, in order of Initialize
    static thread_local int lastSwapWithCrush;

    int eventCountBorn = 0;
    bool destroying = false;

    void Initialize();
    void Place(int) override { Initialize(); }
    void BlockCrush() override;
    bool CanBeCrushedByNearSlot() override { return true; }
    static void Grow();

protected:
    void OnStart() override;
    void OnDestroy() override;
};
