/*
 * Runs the session's match loop on small hand-built boards and checks score, event count, bombs,
 * blocks and jelly. A test marks its own line or shape on a filler pattern that holds no line,
 * then calls StartLoop, which also runs the loop's first working frame. Expectations right after
 * StartLoop therefore see the result of that one frame, while those after RunUntilRest see a
 * settled board. The Shapes table feeds one test body with shapes of three to six pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pieces/Block.hpp"
#include "pieces/Bombs.hpp"
#include "board/Jelly.hpp"
#include "session/AnimationAssistant.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::Mark;
using testing_support::PatternChips;

namespace {

// The match loop on real boards. Boards have no generators unless a test says
// so, so a cleared cell stays empty and what the loop did can be read off.
class MatchLoop : public testing_support::BoardTest {
protected:
    // The filler cycles through codes '3' to '6', one step per column and two per row, so no two
    // neighbours match and '1' and '2' stay free for marks. Cell (1, 1) gets '3' + (1 + 2) % 4 =
    // '6'. Rows are written top first, hence h - 1 - y. A non-empty `extra` must begin with a
    // comma, since it is pasted straight after the chip layer.
    void BuildWith(int w, int h, std::vector<Mark> marks, const std::string& extra = "") {
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '?'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] = static_cast<char>('3' + (x + 2 * y) % 4);
        for (const Mark& m : marks) rows[static_cast<size_t>(h - 1 - m.y)][static_cast<size_t>(m.x)] = m.code;
        std::string chips = "[";
        for (size_t i = 0; i < rows.size(); ++i) chips += (i ? ",\"" : "\"") + rows[i] + "\"";
        chips += "]";
        Build(R"({"width": )" + std::to_string(w) + R"(, "height": )" + std::to_string(h) + R"(, "generator": )" +
              Layer(w, h, '.') + R"(, "chip": )" + chips + extra + "}");
    }
    // Starts the loop in the routine phase of the next frame, where the session
    // starts it in play, and runs that frame.
    void StartLoop() {
        // The session is passed as a parameter, which the coroutine frame keeps; captures of this
        // temporary lambda would be gone when it resumes.
        session().StartRoutine([](SessionAssistant* s) -> engine::Routine {
            co_await engine::Wait::NextFrame();
            co_await s->FindingSolutionsRoutine();
        }(&session()));
        RunFrame();
    }
    // Level codes count from '1', so '1' reads entry 0 of the mask, which is the id its pieces
    // carry on this board.
    int Colour(char levelCode) { return session().colorMask()[static_cast<size_t>(levelCode - '1')]; }
    template <class Kind>
    Kind* KindAt(int x, int y) {
        Chip* c = ChipAt(x, y);
        return c ? c->GetComponent<Kind>() : nullptr;
    }
};

TEST_F(MatchLoop, ClearsEverySettledLineInOneFrame) {
    BuildWith(6, 4, {{0, 0, '1'}, {1, 0, '1'}, {2, 0, '1'}, {3, 3, '2'}, {4, 3, '2'}, {5, 3, '2'}});
    const int events = session().eventCount;
    StartLoop();
    EXPECT_EQ(session().eventCount, events + 2) << "both lines are resolved at once";
    // A piece in a line of three is worth 10 / 3, rounded to 3, so a line gives 9 points and two
    // give 18.
    EXPECT_EQ(session().score(), 18);
    for (int x : {0, 1, 2}) EXPECT_TRUE(ChipAt(x, 0)->destroing());
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(ChipAt(3, 3), nullptr) << "the top line's cells stay empty without generators";
}

struct ShapeCase {
    const char* name;
    std::vector<Mark> marks;  // all of level colour 1
    // Rounding happens per piece: six pieces give 10 x 8 / 6 = 13.33, so 13 each and 78 in all,
    // not 80.
    int points;               // for the whole shape
    const char* bomb;         // kind left behind, or "" for none
};

class Shapes : public MatchLoop, public testing::WithParamInterface<ShapeCase> {};

// Each piece of a shape of n is worth 10 x 2^(n-3) / n, rounded; four and more leave a bomb.
TEST_P(Shapes, ScoreByTheirSizeAndLeaveTheirBomb) {
    const ShapeCase& c = GetParam();
    BuildWith(7, 7, c.marks);
    StartLoop();
    EXPECT_EQ(session().score(), c.points);
    ASSERT_TRUE(RunUntilRest());
    std::vector<std::string> bombs;
    // Pieces on their way out can still be found in the scene, so they are skipped before the
    // bombs are counted.
    for (Chip* chip : scene().FindObjectsOfType<Chip>())
        if (!chip->destroing() && chip->chipType != "SimpleChip") bombs.push_back(chip->chipType);
    if (std::string(c.bomb).empty()) {
        EXPECT_TRUE(bombs.empty());
    } else {
        ASSERT_EQ(bombs.size(), 1u);
        EXPECT_EQ(bombs[0], c.bomb);
    }
    for (Chip* chip : scene().FindObjectsOfType<Chip>()) {
        if (chip->chipType != "SimpleChip") {
            EXPECT_EQ(chip->id, Colour('1')) << "a bomb takes the shape's colour";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Shapes,
    testing::Values(ShapeCase{"Three", {{1, 0, '1'}, {2, 0, '1'}, {3, 0, '1'}}, 9, ""},
                    ShapeCase{"Four", {{1, 0, '1'}, {2, 0, '1'}, {3, 0, '1'}, {4, 0, '1'}}, 20, "SimpleBomb"},
                    ShapeCase{"FiveInALine", {{0, 0, '1'}, {1, 0, '1'}, {2, 0, '1'}, {3, 0, '1'}, {4, 0, '1'}}, 40,
                              "ColorBomb"},
                    ShapeCase{"SixInAColumn",
                              {{2, 0, '1'}, {2, 1, '1'}, {2, 2, '1'}, {2, 3, '1'}, {2, 4, '1'}, {2, 5, '1'}},
                              78,
                              "ColorBomb"},
                    ShapeCase{"AnL", {{0, 0, '1'}, {1, 0, '1'}, {2, 0, '1'}, {0, 1, '1'}, {0, 2, '1'}}, 40,
                              "CrossBomb"},
                    ShapeCase{"AT", {{0, 2, '1'}, {1, 2, '1'}, {2, 2, '1'}, {1, 1, '1'}, {1, 0, '1'}}, 40,
                              "CrossBomb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchLoop, ABombIsLeftWhereTheLatestMovedPieceStood) {
    // Swapping (2, 1) down into (2, 0) completes a line of four in row 0.
    BuildWith(6, 3, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}});
    StartLoop();
    // The gap at (2, 0) keeps the three marks in row 0 from being a line, so the loop is already
    // waiting when the swap starts.
    ASSERT_EQ(session().score(), 0);
    ChipAt(2, 1)->Swap(Side::Bottom);
    ASSERT_TRUE(RunUntil([&] { return session().swapEvent() == 1; }, 120));
    RunSeconds(0.2);  // the loop looks again once nothing has moved for 0.1 s
    ASSERT_TRUE(RunUntilRest());
    SimpleBomb* bomb = KindAt<SimpleBomb>(2, 0);
    ASSERT_NE(bomb, nullptr) << "the swapped piece's cell holds the bomb\n" << Picture();
    EXPECT_EQ(ChipAt(2, 0)->id, Colour('1'));
    EXPECT_EQ(session().score(), 20);
}

TEST_F(MatchLoop, AnL_IsResolvedOnceThroughItsCorner) {
    // The two arms share (0, 0), so the shape has five pieces, yet each arm would also pass as a
    // line of three.
    BuildWith(6, 6, {{0, 0, '1'}, {1, 0, '1'}, {2, 0, '1'}, {0, 1, '1'}, {0, 2, '1'}});
    const int events = session().eventCount;
    StartLoop();
    EXPECT_EQ(session().eventCount, events + 1) << "the single lines through the corner are not resolved again";
}

TEST_F(MatchLoop, ACagedLineDoesNotHangTheFrame) {
    // Three caged pieces in a line: the first resolution only breaks the cages.
    BuildWith(5, 3, {{1, 0, '1'}, {2, 0, '1'}, {3, 0, '1'}}, R"(, "block": [".....", ".....", ".BBB."])");
    // The pieces outlive this resolution and still line up, so the loop has to give up the frame
    // before it resolves them again.
    StartLoop();
    for (int x : {1, 2, 3}) {
        EXPECT_NE(ChipAt(x, 0), nullptr) << "each cage takes the first hit";
        EXPECT_EQ(board().GetBlock(x, 0), nullptr) << "and breaks";
    }
    RunFrame();
    for (int x : {1, 2, 3}) EXPECT_TRUE(ChipAt(x, 0) == nullptr || ChipAt(x, 0)->destroing())
        << "the next frame clears the freed line";
    // 9 points for breaking the cages plus 9 for clearing the pieces.
    EXPECT_EQ(session().score(), 18) << "the line scores for each resolution";
}

TEST_F(MatchLoop, HitsJellyUnderAndBlocksBesideEveryClearedPiece) {
    BuildWith(5, 3, {{1, 0, '1'}, {2, 0, '1'}, {3, 0, '1'}},
              R"(, "jelly": [".....", ".....", ".111."], "block": [".....", "..2..", "....."])");
    StartLoop();
    EXPECT_TRUE(scene().FindObjectsOfType<Jelly>().empty()) << "each cleared piece crushes the jelly under it";
    // The block starts at level 2 at (2, 1), straight above the middle piece of the line.
    Block* block = board().GetBlock(2, 1) ? dynamic_cast<Block*>(board().GetBlock(2, 1)) : nullptr;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->level, 1) << "one hit per event, however many neighbours were cleared";
}

TEST_F(MatchLoop, IdlesWhileTheLevelIsNotBeingPlayed) {
    BuildWith(5, 3, {{1, 0, '1'}, {2, 0, '1'}, {3, 0, '1'}});
    session().SetPlaying(false);
    StartLoop();
    RunFrames(30);
    EXPECT_EQ(session().score(), 0);
    // The loop has kept waiting rather than ended, so one frame of play resolves the line without
    // a second start.
    session().SetPlaying(true);
    RunFrame();
    EXPECT_EQ(session().score(), 9);
}

}  // namespace
