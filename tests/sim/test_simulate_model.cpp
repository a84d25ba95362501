#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pieces/Block.hpp"
#include "board/Jelly.hpp"
#include "sim/BoardModel.hpp"
#include "tests/common/BoardFixture.hpp"

namespace {

using testing_support::Layer;
using testing_support::PatternChips;
using Cell = std::pair<int, int>;

// 6 x 6 boards of fixed colours with no line and no generator, so a swap clears what it
// clears and nothing new falls in; marks of colours 1 and 2 and bombs make the move.
struct ModelCase {
    const char* name;
    std::string level;
    SwapChoice swap;
};

std::string Board(std::initializer_list<testing_support::Mark> chips, const std::string& extra = "") {
    return R"({"width": 6, "height": 6, "generator": )" + Layer(6, 6, '.') + R"(, "chip": )" + PatternChips(6, 6, chips) +
           extra + "}";
}

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class Model : public testing_support::BoardTest {
protected:
    int JellyLevels() {
        int sum = 0;
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y)
                if (const Jelly* j = board().GetJelly(x, y)) sum += j->level;
        return sum;
    }
    int BlockLevels() {
        int sum = 0;
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y)
                if (const auto* b = dynamic_cast<const Block*>(board().GetBlock(x, y))) sum += b->level;
        return sum;
    }
};

class ModelAgrees : public Model, public testing::WithParamInterface<ModelCase> {};

TEST_P(ModelAgrees, WithTheGameOnWhatASwapClears) {
    const ModelCase& c = GetParam();
    Build(c.level);
    const BoardModel model = BoardModel::FromBoard(board());
    BoardModel trial = model;
    const BoardModel::Outcome predicted = trial.Swap(c.swap);
    ASSERT_TRUE(predicted.legal) << Picture();
    std::set<Cell> modelled;
    for (int origin : predicted.removed) modelled.insert({origin % model.width(), origin / model.width()});

    // The match loop, as the session runs it in play.
    session().StartRoutine([](SessionAssistant* s) -> engine::Routine {
        co_await engine::Wait::NextFrame();
        co_await s->FindingSolutionsRoutine();
    }(&session()));
    RunFrame();
    const auto before = Snapshot();
    const int jelly = JellyLevels(), blocks = BlockLevels(), score = session().score();
    ChipAt(c.swap.x, c.swap.y)->Swap(c.swap.side);
    // The swap slides, the match loop looks after a short rest, pieces go and fall.
    RunSeconds(2.0);
    ASSERT_TRUE(RunUntilRest()) << "the board settles after the swap";
    EXPECT_EQ(Gone(before), modelled) << Picture();
    EXPECT_EQ(jelly - JellyLevels(), predicted.jellyHits);
    EXPECT_EQ(blocks - BlockLevels(), predicted.obstacleHits);
    EXPECT_EQ(session().score() - score, predicted.score);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelAgrees,
    testing::Values(
        // (2, 1) comes down into row 0 beside two of its colour.
        ModelCase{"LineOfThree", Board({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}), {2, 1, Side::Bottom}},
        ModelCase{"ColumnOfThree", Board({{0, 0, '1'}, {0, 1, '1'}, {1, 2, '1'}}), {1, 2, Side::Left}},
        // Four in a row leave a simple bomb where the swapped piece landed.
        ModelCase{"LineOfFourMakesABomb", Board({{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}), {2, 1, Side::Bottom}},
        ModelCase{"LineOfFiveMakesAColourBomb", Board({{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {4, 0, '1'}, {2, 1, '1'}}),
                  {2, 1, Side::Bottom}},
        // A row and a column through one cell: five pieces and a cross bomb.
        ModelCase{"CornerOfFive", Board({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}, {2, 2, '1'}, {3, 0, '1'}}),
                  {3, 0, Side::Left}},
        // A simple bomb in the line goes off and takes the cells around it.
        ModelCase{"ABombInTheLine", Board({{1, 2, '1'}, {2, 2, '1'}, {4, 2, '1'}}, R"(, "powerup": )" + Layer(6, 6, '.', {{2, 2, 'o'}})),
                  {4, 2, Side::Left}},
        ModelCase{"ACrossBombInTheLine", Board({{1, 2, '1'}, {2, 2, '1'}, {3, 3, '1'}}, R"(, "powerup": )" + Layer(6, 6, '.', {{1, 2, '+'}})),
                  {3, 3, Side::Bottom}},
        // A colour bomb in the line takes every piece of its colour: the marks of colour 1 elsewhere.
        ModelCase{"AColourBombInTheLine",
                  Board({{1, 2, '1'}, {2, 2, '1'}, {3, 3, '1'}, {5, 5, '1'}, {0, 5, '1'}}, R"(, "powerup": )" + Layer(6, 6, '.', {{2, 2, '*'}})),
                  {3, 3, Side::Bottom}},
        // Jelly under the line loses a level a piece.
        ModelCase{"JellyUnderTheLine", Board({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}, R"(, "jelly": )" + Layer(6, 6, '.', {{0, 0, '2'}, {1, 0, '1'}, {2, 0, '1'}})),
                  {2, 1, Side::Bottom}},
        // A block beside a matched piece loses a level; its cell holds no piece.
        ModelCase{"ABlockBesideTheLine", Board({{0, 1, '1'}, {1, 1, '1'}, {2, 2, '1'}, {1, 0, '-'}}, R"(, "block": )" + Layer(6, 6, '.', {{1, 0, '2'}})),
                  {2, 2, Side::Bottom}}),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// A swap that makes nothing swings back on the model too, and leaves the board as it was.
TEST_F(Model, ASwapWithoutALineChangesNothing) {
    Build(Board({}));
    BoardModel model = BoardModel::FromBoard(board());
    const BoardModel::Outcome o = model.Swap({0, 0, Side::Right});
    EXPECT_FALSE(o.legal);
    EXPECT_TRUE(o.removed.empty());
    EXPECT_EQ(o.score, 0);
}

}  // namespace
