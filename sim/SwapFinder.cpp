/*
 * Turns the session's move search into a single swap for the bot, choosing the first in reading
 * order.
 */
#include "sim/SwapFinder.hpp"

#include <tuple>
#include <vector>

#include "board/FieldAssistant.hpp"
#include "session/Move.hpp"

// A pair in one row keeps its from cell; a pair in a column starts at the to cell.
SwapChoice SwapOf(const Move& move) {
    return move.toY == move.fromY ? SwapChoice{move.fromX, move.fromY, Side::Right}
                                  : SwapChoice{move.toX, move.toY, Side::Bottom};
}

std::optional<SwapChoice> FindLineSwap(const FieldAssistant& board) {
    // FindMoves takes no board, so another board than the live one gets no answer.
    if (&board != FieldAssistant::main()) return std::nullopt;
    std::optional<SwapChoice> best;
    // Reading order as a key: rows from the top, then columns, then right before down.
    auto key = [](const SwapChoice& s) { return std::tuple(-s.y, s.x, s.side == Side::Right ? 0 : 1); };
    for (const Move& move : FindMoves()) {
        const SwapChoice choice = SwapOf(move);
        if (!best || key(choice) < key(*best)) best = choice;
    }
    return best;
}
