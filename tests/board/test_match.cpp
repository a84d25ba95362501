/*
 * Checks what the match scan reports for single cells of a 7 by 7 board. Each case lays red chips
 * over a background that forms no lines, may add another layer such as walls or missing slots, and
 * lists the expected result for chosen cells. BuildReds turns this into level text and builds the
 * board, after which slots and chips can be looked up. A second fixture reuses BuildReds for tests
 * that also run frames, where chips move or a bomb is added.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::Mark;
using testing_support::PatternChips;


namespace {

// What a scan of one cell should report; count < 0 means no solution.
struct Expected {
    int x, y;
    // Chips in the whole match with the scanned cell counted once, so an L with two arms of two
    // gives 1 + 2 + 2 = 5.
    int count;
    int potencial = 0;
    bool h = false, v = false;
    // Matching neighbours on each side of the cell, itself excluded: posH towards larger x, posV
    // towards larger y.
    int posH = 0, negH = 0, posV = 0, negV = 0;
};

struct MatchCase {
    const char* name;
    std::vector<Mark> reds;  // red chips over a pattern that makes no line
    // Level text pasted in after the chip layer, so it must be empty or start with a comma.
    std::string extraLayers;
    std::vector<Expected> expected;
};

// Named in test listings (and so in ctest) by the case, not by its bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchAnalysis : public testing_support::BoardTest, public testing::WithParamInterface<MatchCase> {
protected:
    void BuildReds(const std::vector<Mark>& reds, const std::string& extra) {
        std::string chips = "[";
        // PatternChips takes an initializer list; lay the marks over its rows here instead.
        const int w = 7, h = 7;
        std::vector<std::string> rows(h, std::string(w, '?'));
        // Codes run from '3' to '6' and never equal the red '1'. A step in x changes the code by 1
        // and a step in y by 2, modulo 4, so no two neighbours are alike. Rows are written with
        // the highest y first, hence h - 1 - y.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) rows[h - 1 - y][x] = static_cast<char>('3' + (x + 2 * y) % 4);
        for (const Mark& m : reds) rows[h - 1 - m.y][m.x] = m.code;
        for (int i = 0; i < h; ++i) chips += (i ? ",\"" : "\"") + rows[i] + "\"";
        chips += "]";
        Build(R"({"width": 7, "height": 7, "chip": )" + chips + extra + "}");
    }
};

TEST_P(MatchAnalysis, ReportsTheLinesThroughEachCell) {
    const MatchCase& c = GetParam();
    BuildReds(c.reds, c.extraLayers);
    for (const Expected& e : c.expected) {
        SCOPED_TRACE("cell " + std::to_string(e.x) + "x" + std::to_string(e.y));
        const std::optional<Solution> s = SlotAt(e.x, e.y)->slotForChip->MatchAnaliz();
        if (e.count < 0) {
            EXPECT_FALSE(s.has_value());
            continue;
        }
        // An assertion here ends the test for the whole case, because the lines below read through
        // the optional.
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->count, e.count);
        EXPECT_EQ(s->potencial, e.potencial);
        EXPECT_EQ(s->h, e.h);
        EXPECT_EQ(s->v, e.v);
        EXPECT_EQ(s->posH, e.posH);
        EXPECT_EQ(s->negH, e.negH);
        EXPECT_EQ(s->posV, e.posV);
        EXPECT_EQ(s->negV, e.negV);
        EXPECT_EQ(s->x, e.x);
        EXPECT_EQ(s->y, e.y);
        EXPECT_EQ(s->id, ChipAt(e.x, e.y)->id);
    }
}

// Expected values are positional, in the order of the struct's fields. In the short-arm case, cell
// (2, 3) reports posV 1 while v stays false and the count stays 3: an arm of one is recorded but
// adds nothing to the match.
const MatchCase kCases[] = {
    {"LineOfThree",
     {{2, 5, '1'}, {3, 5, '1'}, {4, 5, '1'}},
     "",
     {{3, 5, 3, 3, true, false, 1, 1, 0, 0}, {2, 5, 3, 3, true, false, 2, 0, 0, 0}, {1, 5, -1}}},
    {"PairIsNoMatch", {{2, 2, '1'}, {3, 2, '1'}}, "", {{2, 2, -1}, {3, 2, -1}}},
    {"VerticalAroundTheCell",
     {{3, 2, '1'}, {3, 3, '1'}, {3, 4, '1'}},
     "",
     {{3, 3, 3, 3, false, true, 0, 0, 1, 1}}},
    {"LOfFive",
     {{2, 2, '1'}, {3, 2, '1'}, {4, 2, '1'}, {2, 3, '1'}, {2, 4, '1'}},
     "",
     {{2, 2, 5, 5, true, true, 2, 0, 2, 0}, {4, 2, 3, 3, true, false, 0, 2, 0, 0}}},
    {"CrossWithAShortArm",
     {{1, 3, '1'}, {2, 3, '1'}, {3, 3, '1'}, {2, 4, '1'}},
     "",
     {{2, 3, 3, 3, true, false, 1, 1, 1, 0}}},
    {"MissingCellCutsTheRun",
     {{0, 1, '1'}, {1, 1, '1'}, {3, 1, '1'}, {4, 1, '1'}},
     R"(, "slot": )" + Layer(7, 7, '#', {{2, 1, '.'}}),
     {{1, 1, -1}, {3, 1, -1}}},
    {"WallDoesNotCutTheRun",
     {{0, 1, '1'}, {1, 1, '1'}, {2, 1, '1'}},
     R"(, "wallV": )" + Layer(7, 7, '.', {{1, 1, '|'}}),
     {{1, 1, 3, 3, true, false, 1, 1, 0, 0}}},
    {"StonesNeverMatchNorExtend",
     {{0, 0, '1'}, {1, 0, '1'}, {2, 0, 'S'}, {3, 0, '1'}},
     "",
     {{2, 0, -1}, {1, 0, -1}}},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, MatchAnalysis, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests on this fixture must not call GetParam, which has no value outside a parameterised test.
class MatchAnalysisWhileMoving : public MatchAnalysis {};

TEST_F(MatchAnalysisWhileMoving, AFallingChipStopsTheRunUntilTheBoardRests) {
    BuildReds({{2, 5, '1'}, {3, 5, '1'}, {4, 5, '1'}}, "");
    Chip& falling = *ChipAt(4, 5);
    // Lifts the chip 0.3 above its place; the frame that follows lets it start moving back. While
    // it moves, (2, 5) and (3, 5) are only a pair, so neither end of the line reports a match.
    falling.transform().SetPosition(falling.transform().position() + engine::Vector3(0, 0.3f, 0));
    RunFrame();
    ASSERT_TRUE(falling.move());
    EXPECT_FALSE(SlotAt(2, 5)->slotForChip->MatchAnaliz().has_value());
    EXPECT_FALSE(SlotAt(4, 5)->slotForChip->MatchAnaliz().has_value());
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(SlotAt(2, 5)->slotForChip->MatchAnaliz()->count, 3);
}

TEST_F(MatchAnalysisWhileMoving, BombsRaiseThePotential) {
    BuildReds({{2, 5, '1'}, {3, 5, '1'}, {4, 5, '1'}}, "");
    board().AddPowerup(3, 5, Powerup::CrossBomb);
    ASSERT_TRUE(RunUntilRest());
    const auto s = SlotAt(2, 5)->slotForChip->MatchAnaliz();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->count, 3);
    // A plain chip counts 1 and the cross bomb 7, so the potential is 9 while the count stays 3.
    // The bomb's own cell gives the same total.
    EXPECT_EQ(s->potencial, 1 + 7 + 1);
    EXPECT_EQ(SlotAt(3, 5)->slotForChip->MatchAnaliz()->potencial, 9);
}

}  // namespace
