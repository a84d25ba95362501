/*
 * Checks the text form of a play script in both directions: parsing yields commands that know
 * their source line, and Write yields text that parses and writes back unchanged. When Parse
 * refuses a line it returns an empty result and fills the caller's error string, so the tests look
 * at the result first and then at the message. Load feeds a file to the same checks and puts the
 * path into what it reports. The limits on cells, points, waits and swap counts are tried both at
 * the last value accepted and beyond it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/ScenarioScript.hpp"

namespace {

TEST(ScenarioScript, ReadsEveryCommandAndWritesItBack) {
    const std::string source =
        "# a level played by hand\n"
        "press 3 4\n"
        "move 4 4   # drag one cell right\n"
        "release\n"
        "press-at 540.5 960\n"
        "release-at 700 960\n"
        "swap 2 0 up\n"
        "\n"
        "click StartButton\n"
        "key escape\n"
        "wait 30\n"
        "wait 1.25s\n"
        "rest\n"
        "mark after-first-swap\n"
        "screenshot shots/after.png\n"
        "play\n";
    std::string error;
    const auto script = ScenarioScript::Parse(source, error);
    ASSERT_TRUE(script) << error;
    // Sixteen source lines give fourteen commands, because the comment line and the blank line
    // give none. Index and line number therefore drift apart: the swap is commands[5], yet its
    // line is 7, counted from 1 with the comment line included.
    ASSERT_EQ(script->commands.size(), 14u);
    const ScenarioCommand& swap = script->commands[5];
    EXPECT_EQ(swap.kind, ScenarioCommand::Kind::Swap);
    EXPECT_EQ(swap.line, 7);
    EXPECT_EQ(swap.side, Side::Top);
    EXPECT_FLOAT_EQ(swap.x, 2);
    // A press-at holds a screen point rather than a cell, which the screen flag records. Its
    // coordinates may have a fraction, while a cell with one is refused.
    EXPECT_TRUE(script->commands[3].screen);
    EXPECT_FLOAT_EQ(script->commands[3].x, 540.5f);
    // A bare release names no place, so hasPoint has to be looked at before x and y mean anything.
    EXPECT_FALSE(script->commands[2].hasPoint);
    EXPECT_DOUBLE_EQ(script->commands[9].seconds, 1.25);
    EXPECT_EQ(script->commands[11].text, "after-first-swap");
    EXPECT_EQ(script->commands[12].kind, ScenarioCommand::Kind::Screenshot);
    EXPECT_EQ(script->commands[12].text, "shots/after.png");
    EXPECT_EQ(script->commands[13].kind, ScenarioCommand::Kind::Play);

    // The second writing is compared with the first, not with the source, whose comments and
    // spacing are no part of the check.
    const auto again = ScenarioScript::Parse(script->Write(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->Write(), script->Write());
}

// The largest values the parser takes are written so that it takes them back.
TEST(ScenarioScript, TheBoundsWriteBackAsThemselves) {
    // Cell 11, 100000 pixels either way, 5184000 frames, 86400 seconds and 100000 swaps are the
    // last values accepted. 0.1 and 1919.9 have no exact binary form, so they show whether the
    // written digits read back to the same text. The mark's name holds two-byte UTF-8 characters,
    // which must come through whole.
    const std::string source =
        "press 11 0\npress-at 100000 -100000\nmove-at 0.1 1919.9\nwait 5184000\nwait 86400s\nplay 100000\nmark \xc3\xa9t\xc3\xa9\n";
    std::string error;
    const auto script = ScenarioScript::Parse(source, error);
    ASSERT_TRUE(script) << error;
    const auto again = ScenarioScript::Parse(script->Write(), error);
    // The written text is added to the message because the error counts lines in that text, not in
    // the source above.
    ASSERT_TRUE(again) << error << "\nwritten:\n" << script->Write();
    EXPECT_EQ(again->Write(), script->Write());
    // Both waits are the same limit in different units: 86400 seconds at 60 frames each make
    // 5184000 frames.
    EXPECT_EQ(WaitFrames(again->commands[3]), 5184000);
    EXPECT_EQ(WaitFrames(again->commands[4]), 5184000);
}

TEST(ScenarioScript, WaitsInSecondsAreRoundedToFrames) {
    std::string error;
    // At 60 frames a second, 0.5s is 30 frames. 0.0083s is 0.498 of a frame and rounds down to 0,
    // while 0.0084s is 0.504 and rounds up to 1. A number without the s is already in frames and
    // is taken as it is.
    const auto script = ScenarioScript::Parse("wait 0s\nwait 0.5s\nwait 0.0083s\nwait 0.0084s\nwait 12\n", error);
    ASSERT_TRUE(script) << error;
    std::vector<int> frames;
    for (const ScenarioCommand& c : script->commands) frames.push_back(WaitFrames(c));
    EXPECT_EQ(frames, (std::vector<int>{0, 30, 0, 1, 12}));
}

TEST(ScenarioScript, AFileThatIsNoScriptIsAnError) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessaroo-script-load";
    // A failed ASSERT below leaves the test before its last line, so a folder from an earlier run
    // may still be there and is cleared first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "a-folder");
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before Load opens the file.
    std::ofstream(folder / "bad.play") << "wait 1\nwait 1e10s\n";
    std::ofstream(folder / "good.play") << "wait 1\nmark end\n";
    std::string error;
    EXPECT_FALSE(ScenarioScript::Load(folder / "a-folder", error));
    EXPECT_EQ(error, "cannot read the script " + (folder / "a-folder").string() + ": it is a folder");
    EXPECT_FALSE(ScenarioScript::Load(folder / "missing.play", error));
    EXPECT_EQ(error, "cannot read the script " + (folder / "missing.play").string());
    EXPECT_FALSE(ScenarioScript::Load(folder / "bad.play", error));
    // For a fault inside the script, Load puts the path in front of the parser's own message, and
    // the line number still counts from the top of the file.
    EXPECT_EQ(error, (folder / "bad.play").string() + ": script line 2: '1e10s' is longer than the longest wait, 86400s");
    const auto good = ScenarioScript::Load(folder / "good.play", error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->commands.size(), 2u);
    std::filesystem::remove_all(folder);
}

// One refused script. The name becomes part of the test's name, so it must be unique in the table
// and made of letters, digits or underscores. The message is compared whole, so a change of
// wording in the parser has to be made here too.
struct BadLine {
    const char* name;
    const char* source;
    const char* message;
};

class ScenarioScriptErrors : public testing::TestWithParam<BadLine> {};

TEST_P(ScenarioScriptErrors, NameTheLineAndTheFault) {
    std::string error;
    EXPECT_FALSE(ScenarioScript::Parse(GetParam().source, error));
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioScriptErrors,
    testing::Values(BadLine{"UnknownCommand", "wait 3\njump 1 2\n", "script line 2: unknown command 'jump'"},
                    BadLine{"PressWithOneNumber", "press 1\n", "script line 1: 'press' takes a cell: x y"},
                    BadLine{"PressAtAFraction", "press 1.5 2\n", "script line 1: 'press' takes a cell: x y"},
                    BadLine{"MoveAtNotANumber", "move-at a 2\n", "script line 1: 'move-at' takes a screen point in pixels: x y"},
                    BadLine{"UnknownSide", "\n\nswap 1 1 sideways\n",
                            "script line 3: unknown side 'sideways' (expected up, down, left or right)"},
                    BadLine{"NegativeFrames", "wait -3\n", "script line 1: '-3' is not a number of frames"},
                    BadLine{"BadSeconds", "wait 2xs\n", "script line 1: '2xs' is not a number of seconds"},
                    BadLine{"UnknownKey", "key space\n", "script line 1: unknown key 'space' (expected escape, f1 or f3)"},
                    BadLine{"ClickWithoutAName", "click\n", "script line 1: 'click' takes one name"},
                    BadLine{"RestWithAnArgument", "rest now\n", "script line 1: 'rest' takes nothing"},
                    // Numbers that read but do not fit what carries them.
                    BadLine{"CellPastAnInt", "press 2147483647 3\n",
                            "script line 1: cell 2147483647 3 is outside every board (cells run from 0 to 11)"},
                    BadLine{"CellPastAFloat", "swap 1e92 3 up\n",
                            "script line 1: cell 1e92 3 is outside every board (cells run from 0 to 11)"},
                    BadLine{"NegativeCell", "release 0 -1\n",
                            "script line 1: cell 0 -1 is outside every board (cells run from 0 to 11)"},
                    BadLine{"PointPastAFloat", "press-at 1e92 3\n",
                            "script line 1: the point 1e92 3 is more than 100000 pixels from the origin"},
                    BadLine{"InfinitePoint", "move-at inf 3\n",
                            "script line 1: 'move-at' takes a screen point in pixels: x y"},
                    BadLine{"FramesPastAnInt", "wait 2147483648\n",
                            "script line 1: '2147483648' is longer than the longest wait, 5184000 frames"},
                    BadLine{"FramesPastADay", "wait 5184001\n",
                            "script line 1: '5184001' is longer than the longest wait, 5184000 frames"},
                    BadLine{"SecondsPastAnInt", "wait 1e10s\n",
                            "script line 1: '1e10s' is longer than the longest wait, 86400s"},
                    BadLine{"SecondsPastADouble", "wait 1e400s\n", "script line 1: '1e400s' is not a number of seconds"},
                    BadLine{"NotANumberOfSeconds", "wait nans\n", "script line 1: 'nans' is not a number of seconds"},
                    BadLine{"TooManySwaps", "play 100001\n",
                            "script line 1: 'play' takes nothing (to the end of the level) or a number of swaps from 1 to 100000"},
                    BadLine{"MarkNotUtf8", "wait 1\nmark caf\xe9\n", "script line 2: the name is not UTF-8 text"},
                    BadLine{"ClickOnHalfACharacter", "click \xe2\x82\n", "script line 1: the name is not UTF-8 text"},
                    BadLine{"OverlongName", "mark \xc0\xaf\n", "script line 1: the name is not UTF-8 text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
