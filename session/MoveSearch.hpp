#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "board/Solution.hpp"

class FieldAssistant;

// One possible swap: the piece at (fromX, fromY) with its neighbour to the
// right (toX = fromX + 1) or above (toY = fromY + 1).
struct Move {
    int fromX = 0;
    int fromY = 0;
    int toX = 0;
    int toY = 0;
    std::optional<Solution> solution;  // the stronger of the matches the swap makes; the first cell's on a tie
    int potencial = 0;                 // both cells' match potentials summed; 0 when it makes none
};

// Whether two piece kinds (chipType names) swapped with each other combine.
using CombinesTest = bool (*)(std::string_view, std::string_view);

// The move search. It reads the live board (cells, their pieces, obstacles and
// links), not the field model, and relies on the board being at rest:
// travelling pieces cannot match.

// Every swap of `board` that makes a match or combines two pieces, horizontal
// pairs first, each kind column by column. A function of the board alone: it
// reads no session and changes nothing, so a player bot may call it on any
// board it holds. While pieces travel (`piecesTravel`, the session's gravity
// counter raised) a piece moved by a trial swap is away from its new cell, so
// only combinations count.
std::vector<Move> SearchMoves(const FieldAssistant& board, CombinesTest combines, bool piecesTravel);

// A board the search can judge: built, its builder active, a level chosen.
// Without one there is no telling a dead board from no board.
bool CanSearchMoves();
// SearchMoves on the scene's board as the session sees it. Empty when
// CanSearchMoves is false.
std::vector<Move> FindMoves();
// The same, with another combination table (BombMixEffect::ContainsPair by default).
std::vector<Move> FindMoves(CombinesTest combines);
// Exchanges the two cells' pieces in the board's bookkeeping only: nothing moves
// on screen, no counter changes. Twice restores the board.
void AnalizSwap(const Move& move);
