#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugPanel.hpp"

using engine::DebugPanel;

namespace {

class DebugPanelTest : public ::testing::Test {
protected:
    void SetUp() override { DebugPanel::Clear(); }
    void TearDown() override { DebugPanel::Clear(); }

    static std::vector<std::string> Listing() {
        std::vector<std::string> out;
        for (const auto& e : DebugPanel::Entries()) out.push_back(e.group + "/" + e.name + "=" + e.value);
        return out;
    }
};

TEST_F(DebugPanelTest, GroupsAndNamesKeepFirstSeenOrderAndUpdatesStayInPlace) {
    DebugPanel::Log("Animate", "Session", "0");
    DebugPanel::Log("Fps", "Frame", "60");
    DebugPanel::Log("Matching", "Session", "1");
    DebugPanel::Log("Animate", "Session", "3");
    DebugPanel::Log("Animate", "Frame", "x");  // same name, other group: its own entry

    EXPECT_EQ(Listing(), (std::vector<std::string>{"Session/Animate=3", "Session/Matching=1", "Frame/Fps=60",
                                                   "Frame/Animate=x"}));
    EXPECT_EQ(DebugPanel::Get("Animate", "Session"), "3");
    EXPECT_EQ(DebugPanel::Get("Animate", "Frame"), "x");
    EXPECT_EQ(DebugPanel::Get("Fps", "Session"), std::nullopt);
    EXPECT_EQ(DebugPanel::Get("Missing", "Nowhere"), std::nullopt);
}

// Values logged in the same order every frame are written through a guess of the next entry;
// a value out of turn, or one of another group or name with the same text, must still land on
// its own entry.
TEST_F(DebugPanelTest, ValuesOutOfTurnStillReachTheirOwnEntries) {
    for (int frame = 0; frame < 3; ++frame) {
        DebugPanel::Log("Animate", "Session", frame);
        DebugPanel::Log("Matching", "Session", frame * 10);
        DebugPanel::Log("Gravity", "Session", frame * 100);
    }
    DebugPanel::Log("Gravity", "Session", "g");   // out of turn: Animate was next
    DebugPanel::Log("Animate", "Board", "b");     // the name of the next entry, another group
    DebugPanel::Log("Matching", "Session", "m");  // the group of the last entry, not its next
    DebugPanel::Log("Matching", "Session", "m2");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Session/Animate=2", "Session/Matching=m2", "Session/Gravity=g",
                                                   "Board/Animate=b"}));
}

TEST_F(DebugPanelTest, ClearForgetsEverything) {
    DebugPanel::Log("Gravity", "Session", "1");
    DebugPanel::Clear();
    EXPECT_TRUE(DebugPanel::Entries().empty());
    EXPECT_EQ(DebugPanel::Get("Gravity", "Session"), std::nullopt);

    DebugPanel::Log("Later", "Other", "2");
    DebugPanel::Log("Gravity", "Session", "0");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Other/Later=2", "Session/Gravity=0"}));
}

TEST_F(DebugPanelTest, ValuesAreFormatted) {
    const std::string text = "shown as is";
    DebugPanel::Log("int", "T", 42);
    DebugPanel::Log("negative", "T", -7);
    DebugPanel::Log("true", "T", true);
    DebugPanel::Log("false", "T", false);
    DebugPanel::Log("float", "T", 2.5f);
    DebugPanel::Log("double", "T", 0.1);
    DebugPanel::Log("long", "T", 1234567890123LL);
    DebugPanel::Log("literal", "T", "lit");
    DebugPanel::Log("string", "T", text);

    EXPECT_EQ(Listing(), (std::vector<std::string>{"T/int=42", "T/negative=-7", "T/true=true", "T/false=false",
                                                   "T/float=2.5", "T/double=0.1", "T/long=1234567890123",
                                                   "T/literal=lit", "T/string=shown as is"}));
}

}  // namespace
