#pragma once
#include <optional>

#include "board/Utils.hpp"

class FieldAssistant;

// A swap the player could make: the piece at (x, y) toward `side`.
struct SwapChoice {
    int x = 0;
    int y = 0;
    Side side = Side::Null;
};

// The first swap, in reading order (top row first, left to right; right before
// down), after which one of the two plain pieces stands in a line of three or
// more of its colour. None when the board offers no such swap. Bombs and
// obstacles are left out: this is the simple player of scripted runs.
std::optional<SwapChoice> FindLineSwap(const FieldAssistant& board);
