/*
 * Plays small levels with automatic policies and checks that the same levels, seeds and policy
 * give the same report, however the work is divided. RunPlays turns a list of tasks into results,
 * BuildReport joins them with the plan, and the JSON is compared as text with a stored file, a
 * repeated run, a run with several jobs and a merge of shards. Damaged or mismatched shards must
 * be refused with an exact message. The remaining tests check the interval and slicing arithmetic
 * and the figures of single plays for each policy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "board/LevelFile.hpp"
#include "sim/SimReport.hpp"
#include "sim/Simulate.hpp"

namespace {

const std::filesystem::path kLevels = std::filesystem::path(TESSAROO_LEVELS_DIR) / ".." / "sim" / "levels";

SimLevel Level(const std::string& file) {
    const LevelLoadResult loaded = LoadLevelFile(kLevels / file);
    // The function has to return a level, so a load failure is thrown, and the test framework
    // reports it with the loader's message.
    if (!loaded.profile) throw std::runtime_error(loaded.error);
    return {file, *loaded.profile};
}

std::string ReadText(const std::filesystem::path& file) {
    // Binary mode keeps line endings as they are on disk, since the pinned report is compared byte
    // for byte. A file that cannot be opened reads as empty text and so fails that comparison.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes seeds from first up to but not including last, for every level in turn. The play number is
// the index in the whole seed list, not in the slice, so tasks from different shards do not clash.
// With 2 levels and the slice 3 to 6 it gives plays 3, 4, 5 of level 0 and then of level 1. last
// must not exceed the number of seeds.
std::vector<PlayTask> Tasks(size_t levels, const std::vector<uint32_t>& seeds, size_t first, size_t last) {
    std::vector<PlayTask> tasks;
    for (size_t l = 0; l < levels; ++l)
        for (size_t p = first; p < last; ++p) tasks.push_back({static_cast<int>(l), static_cast<int>(p), seeds[p]});
    return tasks;
}

// Two short levels and a seed list, played once for the whole suite.
class SimulatedReport : public testing::Test {
protected:
    // Runs before the first test of the suite, and the results are kept in static members. The
    // tests share them, so none may change them.
    static void SetUpTestSuite() {
        levels_ = {Level("short_score.json"), Level("short_jelly.json")};
        plan_ = SimPlan(PolicyKind::Greedy, levels_, kSeeds);
        results_ = RunPlays(levels_, PolicyKind::Greedy, Tasks(levels_.size(), kSeeds, 0, kSeeds.size()), 1);
    }
    // Four shards, each played on its own as on another machine, as their JSON lines.
    static std::vector<std::string> Shards(int n, int jobs) {
        std::vector<std::string> texts;
        // Shards are numbered from 1 to n, and each header carries the whole plan, not just its
        // own slice. That lets the merge tell shards of one run from those of another.
        for (int k = 1; k <= n; ++k) {
            const auto [first, last] = ShardSlice(k, n, kSeeds.size());
            texts.push_back(ShardLines(plan_, k, n,
                                       RunPlays(levels_, PolicyKind::Greedy, Tasks(levels_.size(), kSeeds, first, last), jobs)));
        }
        return texts;
    }
    static inline const std::vector<uint32_t> kSeeds{5, 17, 42, 99, 123, 2024};
    static inline std::vector<SimLevel> levels_;
    static inline nlohmann::ordered_json plan_;
    static inline std::vector<PlayResult> results_;
};

// The pinned report: tests/sim/levels/short-report.json was written by
//   cd tests/sim/levels && tessaroo simulate short_score.json short_jelly.json --policy greedy
//       --seeds short-seeds.txt --jobs 1 --json short-report.json
// A change to the game's rules or timing changes it; look at the difference before writing it again.
TEST_F(SimulatedReport, IsPinnedAndTheSameEachTime) {
    // Checked before the report, so that a play that failed is named by its seed instead of
    // showing up as a difference in a long text.
    for (const PlayResult& r : results_) EXPECT_EQ(r.error, "") << "seed " << r.seed;
    const std::string report = ReportJson(BuildReport(plan_, results_));
    EXPECT_EQ(report, ReadText(kLevels / "short-report.json"));
    const auto again = RunPlays(levels_, PolicyKind::Greedy, Tasks(levels_.size(), kSeeds, 0, kSeeds.size()), 1);
    EXPECT_EQ(ReportJson(BuildReport(plan_, again)), report);
    EXPECT_EQ(ReportCsv(BuildReport(plan_, again)), ReportCsv(BuildReport(plan_, results_)));
}

TEST_F(SimulatedReport, IsTheSameFromWorkerProcessesAndFromMergedShards) {
    const std::string report = ReportJson(BuildReport(plan_, results_));
    // The last argument is the number of jobs: three here against one for the stored results. The
    // order in which jobs finish must not reach the report.
    EXPECT_EQ(ReportJson(BuildReport(plan_, RunPlays(levels_, PolicyKind::Greedy,
                                                     Tasks(levels_.size(), kSeeds, 0, kSeeds.size()), 3))),
              report);
    const std::vector<std::string> shards = Shards(4, 2);
    // In any order: the merge sorts.
    const std::vector<std::string> files{shards[2], shards[0], shards[3], shards[1]};
    nlohmann::ordered_json plan;
    std::vector<PlayResult> merged;
    std::string error;
    // The merge is given no plan from outside. It takes the plan from the shard headers, and the
    // report is then built from that plan and the merged plays alone.
    ASSERT_TRUE(MergeShards(files, {"c", "a", "d", "b"}, plan, merged, error)) << error;
    EXPECT_EQ(ReportJson(BuildReport(plan, merged)), report);
}

TEST_F(SimulatedReport, ShardsThatDoNotMakeOneRunAreRefused) {
    const std::vector<std::string> shards = Shards(2, 1);
    // The plan differs in its policy alone, and no plays follow the header, so the refusal has to
    // come from comparing headers.
    const std::string other = ShardLines(SimPlan(PolicyKind::Random, levels_, kSeeds), 2, 2, {});
    std::string cut = shards[1];
    // The text ends in a newline, so the search starts before it and finds the end of the line
    // above. Everything after that goes, which leaves 5 of this shard's 6 plays and 11 of the 12
    // in all.
    cut.erase(cut.rfind('\n', cut.size() - 2) + 1);  // its last play gone
    const size_t firstPlay = shards[1].find('\n') + 1;
    const std::string twice = shards[1] + shards[1].substr(firstPlay, shards[1].find('\n', firstPlay) + 1 - firstPlay);
    std::string badSeed = shards[0];
    badSeed.replace(badSeed.find("\"seed\":5"), 8, "\"seed\":-5");
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string error;
    };
    const std::vector<Case> cases{
        {"Missing", {shards[0]}, "shard 2 of 2 is missing"},
        {"Twice", {shards[0], shards[0], shards[1]}, "f1 line 1: shard 1 is given twice"},
        {"OfAnotherRun", {shards[0], other}, "f1 line 1: a shard of another simulation (its levels, seeds, policy or shard count differ)"},
        {"CutShort", {shards[0], cut}, "the shards hold 11 plays of the 12 planned: a shard was cut short"},
        {"APlayTwice", {shards[0], twice}, "f1 line 8: play 3 of level 0 is given twice"},
        {"NotJson", {shards[0], shards[1] + "{oops\n"}, "f1 line 8: not JSON"},
        {"NoHeader", {shards[1].substr(shards[1].find('\n') + 1)}, "f0 line 1: not the first line of a shard ({\"shard\": K, \"of\": N, \"plan\": {...}})"},
        {"Empty", {""}, "f0: empty, not a shard"},
        {"ASeedOutOfRange", {badSeed, shards[1]}, "f0 line 2: a play's 'seed' is not a whole number in range"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // The names f0 and f1 follow the position in the list, not the shard number, so the
        // expected messages point at the text that was handed in.
        for (size_t i = 0; i < c.files.size(); ++i) names.push_back("f" + std::to_string(i));
        nlohmann::ordered_json plan;
        std::vector<PlayResult> merged;
        std::string error;
        EXPECT_FALSE(MergeShards(c.files, names, plan, merged, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(SimulatedReportFigures, WilsonIntervalsAndShardSlices) {
    // For 8 of 10 at z = 1.96 the middle is (0.8 + 0.1921) / 1.3842 = 0.7167 and the half width
    // 0.2266, which gives 0.4902 and 0.9433.
    const auto [low, high] = WilsonInterval(8, 10);
    EXPECT_NEAR(low, 0.4902, 1e-4);
    EXPECT_NEAR(high, 0.9433, 1e-4);
    // With no successes the lower end is exactly 0, and with no failures the upper end is exactly
    // 1. The comparison leaves practically no room for rounding at 0, so a tiny residue would
    // fail.
    EXPECT_DOUBLE_EQ(WilsonInterval(0, 10).first, 0.0);
    EXPECT_DOUBLE_EQ(WilsonInterval(10, 10).second, 1.0);
    // Slices cover the list once, in order, however it divides.
    for (size_t count : {0u, 1u, 7u, 500u}) {
        size_t next = 0;
        for (int k = 1; k <= 4; ++k) {
            const auto [first, last] = ShardSlice(k, 4, count);
            // Each slice must begin where the one before it ended, and the last must end at count.
            // With one item and four shards, three slices are empty, which is allowed.
            EXPECT_EQ(first, next);
            next = last;
        }
        EXPECT_EQ(next, count);
    }
}

// Each policy plays the tiny jelly level from its start button to its popup, the same
// way each time for a seed; its figures hold together.
class Policies : public testing::TestWithParam<PolicyKind> {};

TEST_P(Policies, PlayATinyLevelToItsEndTheSameWayForASeed) {
    const SimLevel level = Level("short_jelly.json");
    std::set<std::string> outcomes;
    for (uint32_t seed : {3u, 4u, 5u}) {
        PlayResult a = PlayLevel(level.profile, GetParam(), seed);
        PlayResult b = PlayLevel(level.profile, GetParam(), seed);
        ASSERT_EQ(a.error, "");
        // ms is cleared in both results before they are compared as JSON, so the rest has to match
        // while this one figure may differ from run to run.
        a.ms = b.ms = 0;
        EXPECT_EQ(a.ToJson(), b.ToJson()) << "seed " << seed;
        EXPECT_GE(a.moves, 1);
        EXPECT_LE(a.moves, level.profile.moveCount);
        EXPECT_GT(a.frames, 0u);
        if (a.won) {
            // Progress is counted in thousandths of the goal, so a win has exactly 1000 and a loss
            // stays below it.
            EXPECT_EQ(a.progress, 1000);
            EXPECT_EQ(a.left, level.profile.moveCount - a.moves) << "moves left when the goal was met";
            EXPECT_GE(a.stars, 1);
        } else {
            EXPECT_EQ(a.moves, level.profile.moveCount) << "a loss spends every move";
            EXPECT_LT(a.progress, 1000);
            EXPECT_EQ(a.stars, 0);
        }
        outcomes.insert(a.ToJson().dump());
    }
    EXPECT_GT(outcomes.size(), 1u) << "different seeds play differently";
}

// The policy's text becomes part of the test name, so ToString must give a different plain word
// for each.
INSTANTIATE_TEST_SUITE_P(All, Policies, testing::Values(PolicyKind::Random, PolicyKind::Greedy, PolicyKind::Lookahead),
                         [](const auto& info) { return std::string(ToString(info.param)); });

// On a level no bot can win (jelly on every cell, one move), every policy loses and says how far it got.
TEST(Simulate, ALevelThatCannotBeWonIsLost) {
    // Changes a copy of the loaded profile, so the level file and the other tests keep the usual
    // board.
    LevelProfile level = Level("short_jelly.json").profile;
    level.moveCount = 1;
    for (int x = 0; x < level.width; ++x)
        for (int y = 0; y < level.height; ++y) level.SetJelly(x, y, 3);
    for (PolicyKind policy : {PolicyKind::Random, PolicyKind::Greedy, PolicyKind::Lookahead}) {
        const PlayResult r = PlayLevel(level, policy, 9);
        EXPECT_EQ(r.error, "") << ToString(policy);
        EXPECT_FALSE(r.won);
        EXPECT_EQ(r.moves, 1);
        EXPECT_EQ(r.left, 0);
        // One move can clear part of the jelly but not all of it, so progress must lie strictly
        // between 0 and 1000.
        EXPECT_GT(r.progress, 0) << "a line cleared some jelly";
        EXPECT_LT(r.progress, 1000);
    }
}

}  // namespace
