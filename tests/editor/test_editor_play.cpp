#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/editor/EditorPlay.hpp"
#include "app/editor/EditorModel.hpp"

namespace {

// A game that cannot be started, or that fails, is reported with why, not taken for a play.
TEST(EditorPlay, AGameThatCannotStartOrFailsSaysWhy) {
    struct Case {
        const char* program;
        const char* start;  // what Start says
        const char* end;    // what the play's end says
    };
    const Case cases[] = {
        {"/nonexistent/tessaroo", "cannot run /nonexistent/tessaroo", ""},
        // The shell takes "run" for a script it cannot open, and says so on its error output.
        {"/bin/sh", "", "the game stopped with status 2: "},
    };
    for (const Case& c : cases) {
        GamePlay play;
        const std::string started = play.Start(NewEditorLevel(), "x.json", c.program);
        EXPECT_EQ(started.substr(0, std::string(c.start).size()), c.start) << c.program << ": " << started;
        if (!started.empty()) {
            EXPECT_FALSE(play.running());
            continue;
        }
        std::optional<std::string> said;
        for (int i = 0; i < 500 && !said; ++i) {
            said = play.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(said) << c.program;
        EXPECT_EQ(said->substr(0, std::string(c.end).size()), c.end) << *said;
        EXPECT_NE(said->find("run"), std::string::npos) << "the shell's own message: " << *said;
        EXPECT_FALSE(play.Poll()) << "told once";
    }
}

}  // namespace
