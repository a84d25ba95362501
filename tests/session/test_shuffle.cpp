#include <gtest/gtest.h>

#include <string>

#include "platform/Routine.hpp"
#include "session/Move.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::PatternChips;

namespace {

std::string Board(int width, int height, const std::string& chip) {
    return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
           ", \"chip\": " + chip + "}";
}
// Three pieces in a row, two of one colour: no arrangement is ever a move.
std::string Hopeless() { return Board(3, 1, R"(["121"])"); }
const std::string kOneSwap = Board(4, 4, PatternChips(4, 4, {{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}));
const std::string kDead = Board(4, 4, PatternChips(4, 4));

// The shuffle reports what it came to and leaves the level to the session: on
// its own it never spends the limit, and Shuffle passes the result on.
class ShuffleReport : public testing_support::BoardTest {
protected:
    // Runs ShuffleBoard to its end and gives its result.
    ShuffleResult RunShuffleBoard(bool forced) {
        ShuffleResult result = ShuffleResult::Interrupted;
        engine::RoutineHandle shuffle = session().StartRoutine(ShuffleBoard(forced, &result));
        EXPECT_TRUE(RunUntil([&] { return !shuffle.IsRunning(); }, 60 * 30)) << "the shuffle never ended";
        shuffle.Stop();  // one that ran out of time must not outlive `result`
        return result;
    }
    bool LimitSpent() { return session().outOfLimit() || session().limitationRoutineIsOver(); }
};

struct ResultCase {
    const char* name;
    std::string level;
    bool forced;
    ShuffleResult result;
    bool eventsRise;  // each pass is a board event
};

class ShuffleResults : public ShuffleReport, public testing::WithParamInterface<ResultCase> {};

TEST_P(ShuffleResults, TheResultSaysWhatCameOfItAndTheLimitIsUntouched) {
    const ResultCase& c = GetParam();
    Build(c.level);
    const int events = session().eventCount;
    EXPECT_EQ(RunShuffleBoard(c.forced), c.result);
    EXPECT_EQ(session().eventCount > events, c.eventsRise);
    EXPECT_FALSE(LimitSpent()) << "the shuffle itself decides nothing about the level";
    EXPECT_TRUE(session().isPlaying());
    EXPECT_EQ(session().animate(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ShuffleResults,
    testing::Values(ResultCase{"AMoveLeft", kOneSwap, false, ShuffleResult::NotNeeded, false},
                    ResultCase{"DeadBoard", kDead, false, ShuffleResult::Playable, true},
                    ResultCase{"Forced", kOneSwap, true, ShuffleResult::Playable, true},
                    ResultCase{"Hopeless", Hopeless(), false, ShuffleResult::Hopeless, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShuffleReport, AHopelessBoardSpendsTheLimitOnlyThroughTheSession) {
    Build(Hopeless());
    engine::RoutineHandle shuffle = session().StartRoutine(Shuffle(false));
    ASSERT_TRUE(RunUntil([&] { return !shuffle.IsRunning(); }, 60 * 30));
    EXPECT_TRUE(session().outOfLimit());
    EXPECT_TRUE(session().limitationRoutineIsOver());
}

TEST_F(ShuffleReport, TheSessionIgnoresEveryOtherResult) {
    Build(kDead);
    for (ShuffleResult r : {ShuffleResult::NotNeeded, ShuffleResult::Playable, ShuffleResult::Interrupted}) {
        session().ShuffleEnded(r);
        EXPECT_FALSE(LimitSpent()) << static_cast<int>(r);
    }
    session().ShuffleEnded(ShuffleResult::Hopeless);
    EXPECT_TRUE(session().outOfLimit() && session().limitationRoutineIsOver());
}

}  // namespace
