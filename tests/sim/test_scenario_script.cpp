#include <gtest/gtest.h>

#include <string>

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
    ASSERT_EQ(script->commands.size(), 14u);
    const ScenarioCommand& swap = script->commands[5];
    EXPECT_EQ(swap.kind, ScenarioCommand::Kind::Swap);
    EXPECT_EQ(swap.line, 7);
    EXPECT_EQ(swap.side, Side::Top);
    EXPECT_FLOAT_EQ(swap.x, 2);
    EXPECT_TRUE(script->commands[3].screen);
    EXPECT_FLOAT_EQ(script->commands[3].x, 540.5f);
    EXPECT_FALSE(script->commands[2].hasPoint);
    EXPECT_DOUBLE_EQ(script->commands[9].seconds, 1.25);
    EXPECT_EQ(script->commands[11].text, "after-first-swap");
    EXPECT_EQ(script->commands[12].kind, ScenarioCommand::Kind::Screenshot);
    EXPECT_EQ(script->commands[12].text, "shots/after.png");
    EXPECT_EQ(script->commands[13].kind, ScenarioCommand::Kind::Play);

    const auto again = ScenarioScript::Parse(script->Write(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->Write(), script->Write());
}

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
                    BadLine{"RestWithAnArgument", "rest now\n", "script line 1: 'rest' takes nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
