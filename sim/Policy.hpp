#pragma once
#include <optional>
#include <random>
#include <string_view>

#include "sim/BoardModel.hpp"
#include "sim/SwapFinder.hpp"

// How the bot picks its next swap on a board at rest. Each is deterministic for
// the generator it is given, which the simulator seeds from the play's seed
// (apart from the game's own generator, so that a policy's draws do not change
// what the game draws).
enum class PolicyKind { Random, Greedy, Lookahead };

const char* ToString(PolicyKind kind);
std::optional<PolicyKind> PolicyFromName(std::string_view name);

// The next swap on the live board, or none when the game's move search offers none.
//   Random: one of the search's moves, uniformly.
//   Greedy: the move of the highest potential; ties drawn.
//   Lookahead: each move played through its cascades on a BoardModel and scored by
//   its progress toward the level's goal (GoalValue); ties drawn.
std::optional<SwapChoice> ChooseSwap(PolicyKind kind, std::mt19937& random);

// How much a modelled swap brings the level in play toward its goal, from the
// session's goal counts: the larger the better, comparable between moves of one board.
double GoalValue(const BoardModel::Outcome& outcome);

// How far the level in play is toward its goal, from 0 to 1 (1: met), read from
// the live board and session.
double GoalProgress();
