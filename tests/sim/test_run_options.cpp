/*
 * Checks the simulator's command line parsing, the range checks of a play itself, and the check
 * that an output path can be written. A bad command line gives no options and one exact message
 * that names the option at fault. RunScenario checks its numbers again, because a caller can fill
 * in a ScenarioSetup without the parser. The path checks work in a real scratch folder, made
 * before the test and removed after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "sim/RunOptions.hpp"

namespace {

std::optional<RunOptions> Parse(std::vector<std::string_view> args, std::string& error) {
    return ParseRunOptions(args, "levels", error);
}

// The arguments are views of string literals, which outlive the test parameters that keep them.
struct BadCommandLine {
    const char* name;
    std::vector<std::string_view> args;
    std::string message;
};

class RunOptionErrors : public testing::TestWithParam<BadCommandLine> {};

TEST_P(RunOptionErrors, NameTheOptionAndItsValue) {
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, error));
    EXPECT_EQ(error, GetParam().message);
}

const std::string kLimit = "--limit needs a number of seconds above 0 and at most 86400, got ";
const std::string kUntil = "--until takes end, rest or a number of seconds from 0 to 86400 such as 30s, got ";

// Every ordered comparison with NaN is false, so a check that only looked for values outside the
// range would let it through. 1e308 still fits a double and 1e400 does not, yet both must give the
// same message. 99999999999999 is all digits, so it is taken as a level number and not as a file,
// but it is too large for a 32-bit int. An unknown option is named as unknown whether or not a
// value follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, RunOptionErrors,
    testing::Values(BadCommandLine{"UnknownOptionLast", {"--seed", "2", "--bogus"}, "unknown option '--bogus'"},
                    BadCommandLine{"UnknownOptionWithAValue", {"--bogus", "3"}, "unknown option '--bogus'"},
                    BadCommandLine{"MissingValue", {"--level", "2", "--limit"}, "--limit needs a value"},
                    BadCommandLine{"LimitNaN", {"--limit", "nan"}, (kLimit + "'nan'")},
                    BadCommandLine{"LimitInfinite", {"--limit", "inf"}, (kLimit + "'inf'")},
                    BadCommandLine{"LimitHuge", {"--limit", "1e308"}, (kLimit + "'1e308'")},
                    BadCommandLine{"LimitPastADouble", {"--limit", "1e400"}, (kLimit + "'1e400'")},
                    BadCommandLine{"LimitZero", {"--limit", "0"}, (kLimit + "'0'")},
                    BadCommandLine{"LimitNegativeNaN", {"--limit", "-nan"}, (kLimit + "'-nan'")},
                    BadCommandLine{"UntilHuge", {"--until", "1e300s"}, (kUntil + "'1e300s'")},
                    BadCommandLine{"UntilNaN", {"--until", "nans"}, (kUntil + "'nans'")},
                    BadCommandLine{"UntilNegative", {"--until", "-1s"}, (kUntil + "'-1s'")},
                    BadCommandLine{"LevelPastAnInt", {"--level", "99999999999999"},
                                   "--level 99999999999999 is too large for a level number"},
                    BadCommandLine{"SeedNegative", {"--seed", "-1"},
                                   "--seed needs a whole number from 0 to 4294967295, got '-1'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunOptions, ReadWhatTheyAreGiven) {
    std::string error;
    // 4294967295 and 86400 are the highest values accepted, so this also shows that both bounds
    // are inclusive.
    auto o = Parse({"--level", "3", "--seed", "4294967295", "--until", "86400s", "--limit", "0.5", "--menu", "--out", "r.json"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->levelNumber, 3);
    EXPECT_EQ(o->setup.seed, 4294967295u);
    EXPECT_EQ(o->setup.until, ScenarioSetup::Until::Seconds);
    EXPECT_DOUBLE_EQ(o->setup.seconds, 86400);
    EXPECT_DOUBLE_EQ(o->setup.limit, 0.5);
    EXPECT_TRUE(o->setup.fromMenu);
    EXPECT_EQ(o->out, std::filesystem::path("r.json"));

    // Anything but digits names a level file.
    o = Parse({"--level", "levels/12.json", "--until", "rest"}, error);
    ASSERT_TRUE(o) << error;
    // With a file the number stays empty: the digits in 12.json do not make it level 12.
    EXPECT_FALSE(o->levelNumber);
    EXPECT_EQ(o->levelFile, std::filesystem::path("levels/12.json"));
    EXPECT_EQ(o->setup.until, ScenarioSetup::Until::Rest);
}

// A play's limit and length that a caller sets past the checks are refused before it starts.
TEST(RunOptions, APlayRefusesLimitsOutOfRange) {
    const std::string limit = "the play's limit must be above 0 and at most 86400 s";
    const std::string length = "the play's length must be from 0 to 86400 s";
    struct Case {
        double limit, seconds;
        std::string error;
    };
    // Each case breaks one number and keeps the other in range: a limit of 10 is valid, and so is
    // a length of 0.
    for (const Case& c : {Case{std::nan(""), 0, limit}, Case{1e308, 0, limit}, Case{-1, 0, limit},
                          Case{10, 1e300, length}, Case{10, std::nan(""), length}, Case{10, -0.5, length}}) {
        ScenarioSetup setup;
        setup.limit = c.limit;
        setup.until = ScenarioSetup::Until::Seconds;
        setup.seconds = c.seconds;
        const ScenarioOutcome outcome = RunScenario(setup);
        EXPECT_EQ(outcome.error, c.error) << c.limit << " " << c.seconds;
        EXPECT_FALSE(outcome.report.contains("final")) << "no frame is played";
    }
}

class Writable : public testing::Test {
protected:
    void SetUp() override {
        // Clears what a run that stopped before TearDown may have left, so that new.json is absent
        // when the test starts.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "a-folder");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessaroo-writable";
};

TEST_F(Writable, OutputsAreCheckedWithoutHarm) {
    EXPECT_EQ(CheckWritable(folder / "new.json"), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "new.json")) << "a check leaves no file behind";

    // The temporary stream closes at the end of this statement, so the text is written out before
    // the check runs.
    std::ofstream(folder / "old.json") << "kept";
    EXPECT_EQ(CheckWritable(folder / "old.json"), "");
    std::ifstream in(folder / "old.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << "a file there keeps what it holds";

    // A folder in the file's place gets a reason in its message; a missing parent folder gets only
    // the path.
    EXPECT_EQ(CheckWritable(folder / "a-folder"), "cannot write " + (folder / "a-folder").string() + ": it is a folder");
    EXPECT_EQ(CheckWritable(folder / "missing" / "r.json"), "cannot write " + (folder / "missing" / "r.json").string());
}

}  // namespace
