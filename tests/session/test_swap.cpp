/*
 * Drives swaps directly through Chip::Swap on small boards and checks what they cost and leave
 * behind. A swap is refused without a trace, accepted for a match at the price of one move, or
 * kept without a match in forced mode. An accepted swap raises the animate counter at once and is
 * over within 0.3 s, so the tests read counters right after the call and results after running the
 * scene. The last test follows a swap into the weed growth that comes after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "pieces/Weed.hpp"
#include "session/AnimationAssistant.hpp"
#include "board/BusyHold.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/SessionStateSetup.hpp"

using testing_support::PatternChips;

namespace {

class Swaps : public testing_support::BoardTest {
protected:
    // The 1s stand at (0, 0), (1, 0) and (3, 0) with the fourth at (2, 1), so moving that one down
    // fills x 0 to 3 of the bottom row. `members` is pasted in after the chip array and has to
    // bring its own leading comma.
    void BuildLevel(const std::string& members = "") {
        Build(R"({"width": 4, "height": 4, "chip": )" + PatternChips(4, 4, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) +
              members + "}");
    }
};

struct RefusalCase {
    const char* name;
    const char* members;
    Busy busy;      // a counter held while the swap is asked for
    // When false, `busy` is not read, and the Busy::Gravity in those rows is only a filler.
    bool holdBusy;
    bool noMoves;
};

class Refusals : public Swaps, public testing::WithParamInterface<RefusalCase> {};

// A refused swap changes nothing: no sound, no counter, no move, no piece moves.
TEST_P(Refusals, LeaveTheBoardAsItWas) {
    const RefusalCase c = GetParam();
    BuildLevel(c.members);
    if (c.noMoves) {
        // Both limits are emptied, so one flag serves levels limited by moves and by time.
        SessionStateSetup::movesCount(session()) = 0;
        session().SetTimeLeft(0);
    }
    BusyHold busy;
    if (c.holdBusy) busy = BusyHold(c.busy);
    Chip* a = ChipAt(2, 1);
    const int moves = session().movesCount(), events = session().eventCount;
    ASSERT_NE(a, nullptr);
    a->Swap(Side::Bottom);
    EXPECT_EQ(session().animate(), 0);
    EXPECT_FALSE(AnimationAssistant::main()->swaping);
    // The hold is dropped before time runs, so a swap that had only been put off would now go
    // through and show in the checks below.
    busy.Lower();
    RunSeconds(0.5);
    EXPECT_EQ(ChipAt(2, 1), a);
    EXPECT_EQ(session().movesCount(), moves);
    EXPECT_EQ(session().eventCount, events);
    EXPECT_EQ(audio().CountOf("SwapSuccess") + audio().CountOf("SwapFailed"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, Refusals,
                         testing::Values(RefusalCase{"WhilePiecesFall", "", Busy::Gravity, true, false},
                                         RefusalCase{"WhileARemovalPlays", "", Busy::Matching, true, false},
                                         RefusalCase{"WithNoMovesLeft", "", Busy::Gravity, false, true},
                                         RefusalCase{"WithNoTimeLeft", R"(, "limitation": "Time")", Busy::Gravity,
                                                     false, true},
                                         RefusalCase{"WithACagedPiece", R"(, "block": ["....", "....", "....", "..B."])",
                                                     Busy::Gravity, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Swaps, AMatchSpendsAMoveAndCountsASwapEvent) {
    BuildLevel();
    const int moves = session().movesCount(), events = session().eventCount;
    ChipAt(2, 1)->Swap(Side::Bottom);
    EXPECT_EQ(session().animate(), 1);
    RunSeconds(0.3);
    EXPECT_EQ(session().animate(), 0);
    EXPECT_EQ(session().movesCount(), moves - 1);
    EXPECT_EQ(session().swapEvent(), 1);
    EXPECT_EQ(session().eventCount, events + 1);
    EXPECT_EQ(audio().CountOf("SwapSuccess"), 1u);
}

// The plain pattern has no line after this trade, so only the forced mode keeps it; the swap still
// costs a move.
TEST_F(Swaps, ForcedSwapsAreKeptWithoutAMatch) {
    Build(R"({"width": 4, "height": 4, "chip": )" + PatternChips(4, 4) + "}");
    AnimationAssistant::main()->ForceSwap(true);
    Chip* a = ChipAt(0, 0);
    Chip* b = ChipAt(1, 0);
    const int moves = session().movesCount();
    a->Swap(Side::Right);
    RunSeconds(0.3);
    EXPECT_EQ(ChipAt(1, 0), a);
    EXPECT_EQ(ChipAt(0, 0), b);
    EXPECT_EQ(session().movesCount(), moves - 1);
}

// Weeds spread once after a swap that crushed none, about 1.3 s later, and not
// again until another swap.
TEST_F(Swaps, WeedsGrowOnceAfterAQuietSwap) {
    // The swap fills x 2 to 5 of the bottom row, while the weed sits in the first column of
    // another row, away from the cleared line.
    Build(R"({"width": 6, "height": 4, "block": ["W.....", "......", "......", "......"], "chip": )" +
          PatternChips(6, 4, {{2, 0, '1'}, {3, 0, '1'}, {5, 0, '1'}, {4, 1, '1'}}) + "}");
    session().StartRoutine(session().IllnessRoutine());
    session().StartRoutine(session().FindingSolutionsRoutine());
    RunSeconds(2);
    ASSERT_EQ(Weed::all.size(), 1u) << "no growth without a swap";
    ChipAt(4, 1)->Swap(Side::Bottom);
    RunSeconds(1.0);
    EXPECT_EQ(Weed::all.size(), 1u) << "not before a second of quiet";
    ASSERT_TRUE(RunUntil([&] { return Weed::all.size() == 2u; }, 60 * 5));
    RunSeconds(5);
    EXPECT_EQ(Weed::all.size(), 2u) << "one growth per swap";
}

}  // namespace
