#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "board/LevelFile.hpp"
#include "session/Move.hpp"
#include "sim/Scenario.hpp"
#include "sim/SwapFinder.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/RandomLevels.hpp"

namespace {

using testing_support::Layer;
using testing_support::PatternChips;

// The pair of cells a swap exchanges, as the session's search names them (lower or left cell first).
using Pair = std::tuple<int, int, int, int>;
Pair PairOf(const SwapChoice& s) {
    if (s.side == Side::Right) return {s.x, s.y, s.x + 1, s.y};
    return {s.x, s.y - 1, s.x, s.y};
}

// 5 x 5 pattern boards with no line; a bomb of colour 1 at (1, 0) and plain pieces of
// colour 1 at (0, 0) and (2, 1): the only move brings (2, 1) down beside the bomb.
const std::string kBombInTheLine =
    R"({"width": 5, "height": 5, "chip": )" + PatternChips(5, 5, {{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}) +
    R"(, "powerup": )" + Layer(5, 5, '.', {{1, 0, 'o'}}) + "}";
// Two bombs side by side that the game combines, and no line anywhere.
const std::string kBombPair = R"({"width": 5, "height": 5, "chip": )" + PatternChips(5, 5) + R"(, "powerup": )" +
                              Layer(5, 5, '.', {{1, 2, 'o'}, {2, 2, '+'}}) + "}";

class SwapFinder : public testing_support::BoardTest {};

struct OnlyMove {
    const char* name;
    const std::string* level;
    Pair move;
};

class OnlyMoves : public SwapFinder, public testing::WithParamInterface<OnlyMove> {};

TEST_P(OnlyMoves, AreTakenByTheSimplePlayer) {
    Build(*GetParam().level);
    const std::vector<Move> moves = FindMoves();
    ASSERT_EQ(moves.size(), 1u) << Picture();
    ASSERT_EQ(Pair(moves[0].fromX, moves[0].fromY, moves[0].toX, moves[0].toY), GetParam().move);
    const auto swap = FindLineSwap(board());
    ASSERT_TRUE(swap) << "the game's only move is missed:\n" << Picture();
    EXPECT_EQ(PairOf(*swap), GetParam().move);
}

INSTANTIATE_TEST_SUITE_P(Table, OnlyMoves,
                         testing::Values(OnlyMove{"TwoPiecesAndABombOfTheirColour", &kBombInTheLine, {2, 0, 2, 1}},
                                         OnlyMove{"TwoBombsThatCombine", &kBombPair, {1, 2, 2, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Random boards with bombs, obstacles, holes and walls: the simple player finds a swap
// exactly when the game's search finds a move, and its swap is one of those moves.
TEST_F(SwapFinder, FindsAMoveOnEveryRandomBoardTheGameFindsOneOn) {
    testing_support::Dice dice(20261225);
    int withMoves = 0, withBombs = 0;
    for (int i = 0; i < 40; ++i) {
        const LevelProfile level = testing_support::RandomProfile(dice);
        BuildProfile(level);
        ASSERT_TRUE(RunUntilRest(60 * 30)) << WriteLevel(level);
        RunFrames(10);  // a line the fall made is matched in a later frame
        ASSERT_TRUE(RunUntilRest(60 * 30)) << WriteLevel(level);
        const std::vector<Move> moves = FindMoves();
        const auto swap = FindLineSwap(board());
        SCOPED_TRACE("board " + std::to_string(i) + ":\n" + Picture());
        ASSERT_EQ(swap.has_value(), !moves.empty());
        if (!swap) continue;
        ++withMoves;
        bool bomb = false;
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y)
                if (const Chip* c = ChipAt(x, y))
                    bomb |= c->chipType == "SimpleBomb" || c->chipType == "CrossBomb" || c->chipType == "ColorBomb";
        withBombs += bomb;
        bool offered = false;
        for (const Move& m : moves) offered |= Pair(m.fromX, m.fromY, m.toX, m.toY) == PairOf(*swap);
        EXPECT_TRUE(offered) << "the player's swap " << swap->x << " " << swap->y << " is no move of the game's";
    }
    EXPECT_GT(withMoves, 20) << "the boards should mostly offer moves";
    EXPECT_GT(withBombs, 5) << "the boards should hold bombs";
}

// Played headless, the same board no longer stalls the simple player until the limit.
TEST(SimplePlayer, SwapsBesideABombInsteadOfWaitingForever) {
    LevelLoadResult loaded = ParseLevel(kBombInTheLine.substr(0, kBombInTheLine.size() - 1) +
                                            R"(, "moveCount": 5, "firstStarScore": 1000000})",
                                        "bomb level");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    ScenarioSetup setup;
    setup.levels = {*loaded.profile};
    setup.seed = 3;
    setup.limit = 60;
    setup.until = ScenarioSetup::Until::Seconds;
    std::string error;
    auto script = ScenarioScript::Parse("play 1\nrest\nmark after\n", error);
    ASSERT_TRUE(script) << error;
    setup.script = *script;
    const ScenarioOutcome outcome = RunScenario(setup);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.report["marks"][0]["state"]["session"]["swapEvent"], 1);
}

}  // namespace
