/*
 * Plays whole levels through RunScenario from small scripts and checks the JSON report that comes
 * back. The helpers build a one-level setup with a fixed seed; the script acts on the game, each
 * mark stores a snapshot of the state, and the final state is reported beside the marks. A fault
 * in the script or the setup comes back as text in `error`, so tests that expect success check it
 * before they read the report. Unless ToScriptEnd is applied, a play goes on after its script
 * until the level ends or the limit is reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "board/LevelFile.hpp"
#include "sim/Scenario.hpp"
#include "tests/common/BoardFixture.hpp"

namespace {

using testing_support::PatternChips;

// One swap makes a line: (2, 1) down, into the bottom row.
LevelProfile OneSwapLevel(const std::string& members, int size = 5) {
    // `members` follows a comma added here, so it must hold at least one field and must not start
    // with a comma.
    const std::string json = R"({"width": )" + std::to_string(size) + R"(, "height": )" + std::to_string(size) +
                             R"(, "chip": )" +
                             PatternChips(size, size, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) + ", " +
                             members + "}";
    LevelLoadResult loaded = ParseLevel(json, "test level");
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded
    // here and the helper goes on with a default profile.
    EXPECT_TRUE(loaded.profile.has_value()) << loaded.error;
    return loaded.profile.value_or(LevelProfile{});
}

ScenarioSetup MakeSetup(const std::string& script, const std::string& members, int size = 5) {
    ScenarioSetup setup;
    setup.levels = {OneSwapLevel(members, size)};
    setup.seed = 11;
    std::string error;
    auto parsed = ScenarioScript::Parse(script, error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) setup.script = *parsed;
    return setup;
}

TEST(Scenario, ASwapPlayedToTheEndIsReportedAndRepeatsByteForByte) {
    // The swap puts four 1s side by side in the bottom row, spends the only move and scores enough
    // for the first star at 5, so the level ends as a win.
    const ScenarioSetup setup =
        MakeSetup("mark start\nswap 2 1 down\nrest\nmark after\n", R"("moveCount": 1, "firstStarScore": 5)");
    const ScenarioOutcome first = RunScenario(setup);
    ASSERT_EQ(first.error, "");
    const auto& marks = first.report["marks"];
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]["name"], "start");
    EXPECT_EQ(marks[0]["state"]["session"]["movesCount"], 1);
    EXPECT_EQ(marks[1]["state"]["session"]["movesCount"], 0);
    EXPECT_EQ(marks[1]["state"]["session"]["swapEvent"], 1);
    const auto& final = first.report["final"];
    EXPECT_EQ(final["page"]["current"], "LastYouWin");
    EXPECT_EQ(final["preferences"]["Complete_1"], 1);
    EXPECT_EQ(final["preferences"]["Best_Score_1"], final["session"]["score"]);
    EXPECT_EQ(final["session"]["gravity"], 0);

    const ScenarioOutcome second = RunScenario(setup);
    EXPECT_EQ(second.report.dump(), first.report.dump()) << "the same seed and script give the same report";
}

TEST(Scenario, ALevelThatCannotEndIsAnErrorNotAHang) {
    ScenarioSetup setup = MakeSetup("", R"("moveCount": 3, "firstStarScore": 1000)");
    // There is no script and so no swap: all 3 moves remain, the level cannot end, and only this
    // limit stops the play.
    setup.limit = 20;
    const ScenarioOutcome outcome = RunScenario(setup);
    EXPECT_NE(outcome.error.find("did not end within"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.report["final"]["session"]["movesCount"], 3);
}

TEST(Scenario, ScriptFaultsNameTheirLine) {
    ScenarioSetup setup = MakeSetup("wait 2\nswap 9 9 up\n", R"("moveCount": 3)");
    EXPECT_EQ(RunScenario(setup).error, "script line 2: cell 9 9 is outside the board");
    setup = MakeSetup("click NoSuchButton\n", R"("moveCount": 3)");
    EXPECT_EQ(RunScenario(setup).error, "script line 1: no shown object named 'NoSuchButton'");
    // The bad click is still in the script, so this error shows that the level number is checked
    // before the script runs.
    setup.level = 4;
    EXPECT_EQ(RunScenario(setup).error, "no level 4 in the level set (it has 1)");
}

TEST(Scenario, TheOfferIsAnsweredByItsButtons) {
    // One swap does not reach 1000, so spending the only move leads to the offer, and
    // ContinueButton there ends the level as lost.
    const ScenarioSetup setup =
        MakeSetup("swap 2 1 down\nwait 3s\nmark offer\nclick ContinueButton\n", R"("moveCount": 1, "firstStarScore": 1000)");
    const ScenarioOutcome outcome = RunScenario(setup);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.report["marks"][0]["state"]["page"]["current"], "NoMoreMoves");
    EXPECT_EQ(outcome.report["final"]["page"]["current"], "YouLose");
    EXPECT_FALSE(outcome.report["final"]["preferences"].contains("Complete_1"));
}

}  // namespace

// The play stops where the script ends.
ScenarioSetup ToScriptEnd(ScenarioSetup setup) {
    // Without this, a level with moves left would run on until the limit and report an error.
    // `setup` is a copy, so the caller's own is unchanged.
    setup.until = ScenarioSetup::Until::Seconds;
    setup.seconds = 0;
    return setup;
}

TEST(Scenario, PlayMakesLinesUntilTheLevelAsksForMoreMoves) {
    // A score out of reach: the simple player spends every move and stops at the offer.
    const ScenarioOutcome outcome =
        RunScenario(ToScriptEnd(MakeSetup("play\nmark offer\nplay 1\n", R"("moveCount": 3, "firstStarScore": 1000000)")));
    ASSERT_EQ(outcome.error, "");
    const auto& offer = outcome.report["marks"][0]["state"];
    EXPECT_EQ(offer["session"]["movesCount"], 0) << "every move was made";
    EXPECT_GT(offer["session"]["score"], 0);
    EXPECT_EQ(offer["page"]["current"], "NoMoreMoves");
    EXPECT_EQ(outcome.report["final"]["session"]["score"], offer["session"]["score"]) << "no swap at the offer";
}

TEST(Scenario, PlayStopsAfterTheSwapsItWasGiven) {
    const ScenarioOutcome outcome =
        RunScenario(ToScriptEnd(MakeSetup("play 2\nrest\nmark two\n", R"("moveCount": 5, "firstStarScore": 1000000)")));
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.report["marks"][0]["state"]["session"]["movesCount"], 3);
}

TEST(Scenario, AScriptFromTheMenuStartsTheLevelItself) {
    ScenarioSetup setup = ToScriptEnd(MakeSetup("mark menu\n", R"("moveCount": 3)"));
    setup.fromMenu = true;
    const ScenarioOutcome outcome = RunScenario(setup);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.report["marks"][0]["state"]["page"]["current"], "MainMenu");
    EXPECT_EQ(outcome.report["final"]["cells"].size(), 0u) << "no board is built";
}

namespace {

// A board's size, and a scripted swap or the simple player's.
class BoardSizes : public testing::TestWithParam<std::tuple<int, const char*>> {};

// The larger the board, the smaller its cells on screen: every size takes the same swap.
TEST_P(BoardSizes, TakeTheSwap) {
    const auto [size, script] = GetParam();
    // The 2 s wait gives the line time to clear, so the mark reads the score after the swap and
    // not during it.
    const ScenarioOutcome outcome = RunScenario(ToScriptEnd(
        MakeSetup(std::string(script) + "\nwait 2s\nmark after\n", R"("moveCount": 5, "firstStarScore": 1000000)", size)));
    ASSERT_EQ(outcome.error, "");
    const auto& session = outcome.report["marks"][0]["state"]["session"];
    EXPECT_EQ(session["swapEvent"], 1);
    EXPECT_EQ(session["movesCount"], 4);
    EXPECT_GT(session["score"], 0) << "the line was cleared";
}

// Range leaves out its end, so the sizes run from 6 to 12; with two scripts each that makes 14
// tests, from 6x6Script to 12x12SimplePlayer.
INSTANTIATE_TEST_SUITE_P(Table, BoardSizes, testing::Combine(testing::Range(6, 13), testing::Values("rest\nswap 2 1 down", "play 1")),
                         [](const auto& info) {
                             const int size = std::get<0>(info.param);
                             // The scripts hold spaces and line breaks, which a test name cannot,
                             // so the way a script starts picks its label.
                             const bool player = std::string(std::get<1>(info.param)).starts_with("play");
                             return std::to_string(size) + "x" + std::to_string(size) + (player ? "SimplePlayer" : "Script");
                         });

}  // namespace
