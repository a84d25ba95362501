#pragma once
#include "pieces/BombMixEffect.hpp"

// Two simple bombs: a disc of radius three around the cell, all at once.
class SimpleSimpleMixEffect : public BombMixEffect {
public:
    int sx = 0, sy = 0;

protected:
    engine::Routine Work(int x, int y) override;
};

// A simple and a cross bomb: a cross three cells wide growing to the edges.
class SimpleCrossMixEffect : public BombMixEffect {
protected:
    engine::Routine Work(int x, int y) override;
};

// Two cross bombs: eight rays, the row, the column and both diagonals.
class CrossCrossMixEffect : public BombMixEffect {
public:
    int sx = 0, sy = 0;

protected:
    engine::Routine Work(int x, int y) override;
};
