#pragma once
#include <optional>

#include "board/Utils.hpp"

class FieldAssistant;
struct Move;

// A swap the player could make: the piece at (x, y) toward `side`.
struct SwapChoice {
    int x = 0;
    int y = 0;
    Side side = Side::Null;
};

// The move search's pair as a swap: it pairs a cell with its right or upper neighbour,
// so a pair in a column is the upper cell's swap down.
SwapChoice SwapOf(const Move& move);

// The first swap, in reading order (top row first, left to right; right before
// down), of those the session's own move search offers: lines of plain pieces and
// bombs alike, and bomb pairs that combine. None when the board offers no move,
// so the simple player of scripted runs can never sit on a board the game thinks
// playable. `board` is the board in play (the search reads the live one).
std::optional<SwapChoice> FindLineSwap(const FieldAssistant& board);
