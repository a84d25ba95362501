/*
 * Checks the editor's difficulty measurement: that its figures equal those of the program's
 * simulate command, and how it reports progress, stops, fails and runs in a background worker. The
 * same level, policy and seeds give the same plays, so figures are compared exactly, without a
 * tolerance. MeasureDifficulty hands its figures to a callback, where the tests count or keep
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/editor/EditorDifficulty.hpp"
#include "board/LevelFile.hpp"
#include "tests/editor/EditorTestFolder.hpp"

namespace {

const std::filesystem::path kMeadow = std::filesystem::path(TESSAROO_LEVELS_DIR) / "meadow.json";
// Some expectations follow from this number, such as the three plays done at the first of two
// reports, and have to change with it.
constexpr int kPlays = 6;

// Seeds run on from the base: 11 gives 11 to 16, which must be the seeds the command uses for
// --seed-base 11 and six plays.
std::vector<uint32_t> Seeds(uint32_t base) {
    std::vector<uint32_t> seeds;
    for (uint32_t i = 0; i < kPlays; ++i) seeds.push_back(base + i);
    return seeds;
}

// The entry without what names the level, which the editor and the command call differently.
nlohmann::ordered_json Figures(nlohmann::ordered_json level) {
    level.erase("file");
    level.erase("name");
    return level;
}

DifficultyRun BotRun(PolicyKind policy, uint32_t seedBase, int jobs, size_t batch = 0) {
    DifficultyRun run;
    run.program = TESSAROO_PROGRAM;
    run.policy = policy;
    run.seeds = Seeds(seedBase);
    run.jobs = jobs;
    run.batch = batch;
    return run;
}

// A fatal assertion cannot be used in a function that returns a value, so a failed load is
// recorded here and the test goes on with a default level.
LevelProfile Meadow() {
    const LevelLoadResult loaded = LoadLevelFile(kMeadow);
    EXPECT_TRUE(loaded.profile) << loaded.error;
    return loaded.profile.value_or(LevelProfile{});
}

TEST(EditorDifficulty, TheFiguresAreThoseOfTessarooSimulate) {
    TestFolder folder("difficulty");
    const auto json = folder / "report.json";
    // The quotes keep a path with spaces in one piece for the shell; the figures are read from the
    // JSON file, so the printed output is dropped.
    const std::string command = std::string("'") + TESSAROO_PROGRAM + "' simulate '" + kMeadow.string() +
                                "' --policy greedy --plays " + std::to_string(kPlays) + " --seed-base 11 --jobs 2 --json '" +
                                json.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto report = nlohmann::ordered_json::parse(TestFolder::Read(json));

    std::vector<DifficultyFigures> seen;
    // The empty argument is the cancel condition: this run is not to be stopped early.
    ASSERT_TRUE(MeasureDifficulty(Meadow(), BotRun(PolicyKind::Greedy, 11, 2, 4), {},
                                  [&](const DifficultyFigures& f) { seen.push_back(f); }));
    ASSERT_EQ(seen.size(), 2u) << "a shard of three, then the other three";
    // Reports are running totals, so the first has three plays done and is not complete, and the
    // last covers all six.
    EXPECT_EQ(seen.front().done, 3u);
    EXPECT_TRUE(seen.back().error.empty()) << seen.back().error;
    EXPECT_FALSE(seen.front().complete());
    const DifficultyFigures& last = seen.back();
    ASSERT_TRUE(last.complete());
    EXPECT_EQ(Figures(last.level), Figures(report["levels"][0]));
    EXPECT_TRUE(last.level.contains("winRate95"));
    // Without a win there are no moves left to take a median of, so p50 may be missing only then.
    EXPECT_TRUE(last.level["movesLeftOfWins"].contains("p50") || last.level["wins"] == 0);
}

TEST(EditorDifficulty, TheHistogramCountsTheWinsMovesLeft) {
    DifficultyFigures f;
    // Two bars over 0 to 10: the wins with 0, 1 and 5 left fall into the first, those with 9, 9
    // and 10 into the second.
    for (int left : {0, 1, 5, 9, 9, 10}) {
        PlayResult r;
        r.won = true;
        r.left = left;
        f.plays.push_back(r);
    }
    // A lost play with nothing left would make the first bar 4 if losses were counted.
    PlayResult lost;
    lost.left = 0;
    f.plays.push_back(lost);
    int largest = 0;
    EXPECT_EQ(f.MovesLeftHistogram(2, largest), (std::vector<int>{3, 3}));
    EXPECT_EQ(largest, 10);
    DifficultyFigures none;
    EXPECT_TRUE(none.MovesLeftHistogram(4, largest).empty());
}

TEST(EditorDifficulty, CancelledBetweenBatchesItStops) {
    int batches = 0;
    // The condition turns true once the callback has counted a report. Six plays in batches of two
    // would otherwise give three reports.
    const bool finished = MeasureDifficulty(Meadow(), BotRun(PolicyKind::Random, 1, 1, 2), [&] { return batches >= 1; },
                                            [&](const DifficultyFigures&) { ++batches; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(batches, 1);
}

TEST(EditorDifficulty, AProgramThatCannotRunIsNamed) {
    DifficultyRun run = BotRun(PolicyKind::Greedy, 1, 1);
    run.program = "/nonexistent/tessaroo";
    std::optional<DifficultyFigures> last;
    // The failure is told twice: by the false result, and by a last report whose error names the
    // program.
    EXPECT_FALSE(MeasureDifficulty(Meadow(), run, {}, [&](const DifficultyFigures& f) { last = f; }));
    ASSERT_TRUE(last);
    EXPECT_NE(last->error.find("/nonexistent/tessaroo"), std::string::npos) << last->error;
}

TEST(EditorDifficulty, TheNewestRequestWinsAndEqualsAMeasurementOfItsLevel) {
    LevelProfile first = Meadow();
    // The second level differs in its limit, so figures of the wrong level can be told by their
    // text.
    LevelProfile second = first;
    second.limitation = Limitation::Moves;
    second.moveCount = 12;
    DifficultyWorker::Settings settings;
    settings.policy = PolicyKind::Greedy;
    settings.plays = kPlays;
    settings.seedBase = 3;
    settings.jobs = 3;
    settings.program = TESSAROO_PROGRAM;
    DifficultyWorker worker(settings);
    // The second request follows without a wait. Whether or not the first was begun by then, the
    // figures left at the end must be those of revision 2.
    worker.Request(first, 1);
    worker.Request(second, 2);
    worker.Wait();
    const std::optional<DifficultyFigures> latest = worker.Latest();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->revision, 2u);
    ASSERT_TRUE(latest->complete());

    std::optional<DifficultyFigures> direct;
    // Same policy, seed base and number of plays as the worker's settings, or the figures could
    // not be equal.
    MeasureDifficulty(second, BotRun(PolicyKind::Greedy, 3, 3), {}, [&](const DifficultyFigures& f) { direct = f; });
    ASSERT_TRUE(direct);
    EXPECT_EQ(Figures(latest->level), Figures(direct->level));
    EXPECT_EQ(latest->level["limit"], "12 moves") << "the second level's";
}

}  // namespace
