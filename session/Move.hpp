#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "board/Solution.hpp"
#include "platform/Routine.hpp"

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

// The move search of the session. It reads the live board (cells, their
// pieces, obstacles and links), not the field model, and relies on the board
// being at rest: travelling pieces cannot match.

// A board the search can judge: built, its builder active, a level chosen.
// Without one there is no telling a dead board from no board.
bool CanSearchMoves();
// Every swap that makes a match or combines two pieces, horizontal pairs first,
// each kind column by column. Empty when CanSearchMoves is false.
std::vector<Move> FindMoves();
// The same, with another combination table (BombMixEffect::ContainsPair by default).
std::vector<Move> FindMoves(CombinesTest combines);
// Exchanges the two cells' pieces in the board's bookkeeping only: nothing moves
// on screen, no counter changes. Twice restores the board.
void AnalizSwap(const Move& move);
// Flashes the pieces of one random possible swap until the next board event.
void ShowHint();
// Shuffles a board without moves (or any board, forced) until it has a move and
// no ready line. Holds `animate` and clears `isPlaying` while it works; however
// it ends, the cells go back to their places and play resumes. After 151 passes
// without such an arrangement the level is over: the limit counts as spent.
engine::Routine Shuffle(bool f);
