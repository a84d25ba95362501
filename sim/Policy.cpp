/*
 * Picks the bot's next swap on the live board and measures how far the level has come toward its
 * goal. ChooseSwap takes the moves from FindMoves and either draws one or ranks them through Best,
 * by potential or by the GoalValue of the swap played out on a BoardModel. GoalValue and
 * GoalProgress both branch on the level's target, so a new target needs a case in each.
 */
#include "sim/Policy.hpp"

#include <algorithm>
#include <vector>

#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "pieces/Block.hpp"
#include "board/Jelly.hpp"
#include "platform/Scene.hpp"
#include "session/Move.hpp"
#include "session/SessionAssistant.hpp"

namespace {

// One of the best by `value`, drawn uniformly among ties.
template <class Value>
std::optional<SwapChoice> Best(const std::vector<Move>& moves, std::mt19937& random, Value value) {
    // Indices of the moves tied at the top so far. Values 3, 5, 5, 2 make it {0}, then {1}, then
    // {1, 2}, and the last changes nothing. Testing for empty lets the first move in even when its
    // value is 0 or below.
    std::vector<size_t> best;
    double top = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        const double v = value(moves[i]);
        if (best.empty() || v > top) {
            best.assign(1, i);
            top = v;
        } else if (v == top) {
            best.push_back(i);
        }
    }
    if (best.empty()) return std::nullopt;
    // A single best move takes no draw, so the generator advances only on ties; drawing here
    // regardless would change the later picks of a seeded play.
    const size_t pick = best.size() == 1 ? 0 : std::uniform_int_distribution<size_t>(0, best.size() - 1)(random);
    return SwapOf(moves[best[pick]]);
}

// Adds up levels rather than cells: a jelly of level 2 counts as 2, the same unit as the total in
// GoalProgress.
int JellyLeft() {
    int left = 0;
    if (const FieldAssistant* board = FieldAssistant::main(); board && board->slotFolder)
        for (int x = 0; x < board->width(); ++x)
            for (int y = 0; y < board->height(); ++y)
                if (const Jelly* jelly = board->GetJelly(x, y)) left += jelly->level;
    return left;
}

// The cast gives null for an empty cell and for anything that is not a Block, so neither adds to
// the sum.
int BlocksLeft() {
    int left = 0;
    if (const FieldAssistant* board = FieldAssistant::main(); board && board->slotFolder)
        for (int x = 0; x < board->width(); ++x)
            for (int y = 0; y < board->height(); ++y)
                if (const auto* block = dynamic_cast<const Block*>(board->GetBlock(x, y))) left += block->level;
    return left;
}

}  // namespace

const char* ToString(PolicyKind kind) {
    switch (kind) {
        case PolicyKind::Random: return "random";
        case PolicyKind::Greedy: return "greedy";
        case PolicyKind::Lookahead: return "lookahead";
    }
    return "random";
}

std::optional<PolicyKind> PolicyFromName(std::string_view name) {
    // Names are compared through ToString, so the two directions agree; a new kind must be added
    // to this list as well. The match is exact, including case.
    for (PolicyKind k : {PolicyKind::Random, PolicyKind::Greedy, PolicyKind::Lookahead})
        if (name == ToString(k)) return k;
    return std::nullopt;
}

double GoalValue(const BoardModel::Outcome& o) {
    const LevelProfile* level = LevelProfile::main();
    // One bomb, 8 pieces and 300 points start a move at 40 + 16 + 15 = 71; on a jelly level 2 hits
    // then lift it to 271.
    const SessionAssistant* session = SessionAssistant::main();
    // Bombs and cleared pieces are worth a little on every goal: they open the board up.
    double value = o.bombsMade * 40.0 + o.cleared * 2.0 + o.score * 0.05;
    // Without a goal to read, points decide.
    if (!level || !session) return value + o.score;
    switch (level->target) {
        case FieldTarget::Score: value += o.score; break;
        case FieldTarget::Jelly: value += o.jellyHits * 100.0; break;
        case FieldTarget::Block: value += o.obstacleHits * 100.0; break;
        case FieldTarget::Color:
            // Only pieces the goal still needs count: clearing 5 of a colour with 3 left adds 300,
            // and a colour already met adds nothing.
            for (size_t c = 0; c < 6; ++c)
                value += 100.0 * std::min(o.coloursCleared[c], std::max(0, session->countOfEachTargetCount()[c]));
            break;
        case FieldTarget::SugarDrop: value += o.sugarOut * 1000.0 + o.sugarDrop * 100.0; break;
    }
    return value;
}

double GoalProgress() {
    const LevelProfile* level = LevelProfile::main();
    const SessionAssistant* session = SessionAssistant::main();
    if (!level || !session) return 0;
    // A goal with nothing to do counts as met, which also avoids dividing by zero. The clamp keeps
    // a score beyond the first star at 1.
    auto share = [](double done, double total) { return total <= 0 ? 1.0 : std::clamp(done / total, 0.0, 1.0); };
    auto profileSum = [&](auto get) {
        int sum = 0;
        for (int x = 0; x < level->width; ++x)
            for (int y = 0; y < level->height; ++y) sum += get(x, y);
        return sum;
    };
    switch (level->target) {
        case FieldTarget::Score: return share(session->score(), level->firstStarScore);
        case FieldTarget::Jelly: {
            // The total comes from the level's profile and the rest from the live board: 20 in the
            // profile with 5 left gives 0.75.
            const int total = profileSum([&](int x, int y) { return std::max(0, level->GetJelly(x, y)); });
            return share(total - JellyLeft(), total);
        }
        case FieldTarget::Block: {
            const int total = profileSum([&](int x, int y) {
                // Profile values outside 1 to 3 stay out of the total, since progress is measured
                // against the Block levels that BlocksLeft sums.
                const int b = level->GetBlock(x, y);
                return b >= 1 && b <= 3 ? b : 0;
            });
            return share(total - BlocksLeft(), total);
        }
        case FieldTarget::Color: {
            int total = 0, left = 0;
            // Clamped per colour before summing, so a surplus in one cannot hide a shortage in
            // another: goals of 10 and 10 with -4 and 4 left give 16 / 20 = 0.8, not 1.
            for (size_t c = 0; c < 6; ++c) {
                total += std::max(0, level->countOfEachTargetCount[c]);
                left += std::max(0, session->countOfEachTargetCount()[c]);
            }
            return share(total - left, total);
        }
        case FieldTarget::SugarDrop:
            return share(level->targetSugarDropsCount - session->targetSugarDropsCount(), level->targetSugarDropsCount);
    }
    return 0;
}

std::optional<SwapChoice> ChooseSwap(PolicyKind kind, std::mt19937& random) {
    const std::vector<Move> moves = FindMoves();
    // Must come before the draw: size() - 1 on an empty list would wrap around to a huge upper
    // bound.
    if (moves.empty()) return std::nullopt;
    switch (kind) {
        case PolicyKind::Random:
            return SwapOf(moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(random)]);
        case PolicyKind::Greedy:
            return Best(moves, random, [](const Move& m) { return static_cast<double>(m.potencial); });
        case PolicyKind::Lookahead: {
            // Read from the live board once, which must exist and be at rest, then shared by the
            // moves as their common start.
            const BoardModel board = BoardModel::FromBoard(*FieldAssistant::main());
            return Best(moves, random, [&](const Move& m) {
                // Swap changes the model it plays on, so each move gets its own copy; otherwise
                // later moves would be judged on a board already played.
                BoardModel trial = board;
                return GoalValue(trial.Swap(SwapOf(m)));
            });
        }
    }
    return std::nullopt;
}
