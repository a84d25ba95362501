#pragma once
#include "board/ChipKind.hpp"

// A plain coloured piece: it crushes, leaves its cell and flies off the board.
class SimpleChip : public ChipKind {
public:
    std::string_view KindName() const override { return "SimpleChip"; }
    bool TakesPowerup() const override { return true; }

protected:
    engine::Routine DestroyChipFunction() override;
};

// The shared fly-off of plain and sugar pieces: after the first wait the piece
// leaves its cell, jumps up and sideways, spins, grows and falls off screen.
struct FlyOff {
    float firstWait = 0.1f;
    float rotationLimit = 720;
    // Also brings the first SetSortingLayer on the piece or below it to the front.
    bool frontChildren = true;
};
engine::Routine PlayFlyOff(ChipKind& kind, FlyOff settings);
