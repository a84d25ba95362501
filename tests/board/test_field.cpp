/*
 * Checks the board's data without a scene: how Field takes over a level profile, guards its bounds
 * and draws the starting chips. Profile rows count from the top and board rows from the bottom, so
 * row py becomes height - 1 - py, with special rules for walls. FirstChipGeneration then turns
 * level codes (0 random, 1 to 6 colours, 9 stone, -1 none) into colour indexes through a random
 * mask, which it returns. As 0 is a request before that pass and a colour after it, tests compare
 * against the mask, the profile or a copy taken earlier. Seeds make the draws repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/Field.hpp"
#include "board/LevelFile.hpp"
#include "board/LevelProfile.hpp"
#include "platform/Random.hpp"

namespace {

// Throws with the parser's message, so a mistake in a test's own level text fails there and not
// later as a wrong board.
LevelProfile Level(const std::string& json) {
    const LevelLoadResult r = ParseLevel(json, "fixture");
    if (!r.profile) throw std::runtime_error(r.error);
    return *r.profile;
}

std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// ---- building from a profile ------------------------------------------------

TEST(Field, FromProfileFlipsRowsOfEveryCellArray) {
    LevelProfile p;
    p.width = 4;
    p.height = 3;
    p.chipCount = 5;
    for (int x = 0; x < 4; ++x) {
        for (int py = 0; py < 3; ++py) {
            const int tag = 10 * x + py;  // unique per profile cell
            p.SetChip(x, py, tag);
            // The offsets tell the arrays apart: profile cell (3, 1) has chip 31, jelly 32, block
            // 33, power-up 34 and teleport 35, so a mix-up of two arrays shows as well as a wrong
            // row.
            p.SetJelly(x, py, tag + 1);
            p.SetBlock(x, py, tag + 2);
            p.SetPowerup(x, py, tag + 3);
            p.SetTeleport(x, py, tag + 4);
            p.SetSlot(x, py, (x + py) % 2 == 0);
            p.SetGenerator(x, py, x == py);
            p.SetSugarDrop(x, py, x + py == 3);
        }
    }
    const Field f = Field::FromProfile(p);
    ASSERT_EQ(f.width, 4);
    ASSERT_EQ(f.height, 3);
    EXPECT_EQ(f.chipCount, 5);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            SCOPED_TRACE("board " + At(x, y));
            // The flip is its own inverse: board row 2 reads profile row 0, and board row 0 reads
            // profile row 2.
            const int py = 2 - y;
            const int tag = 10 * x + py;
            EXPECT_EQ(f.chips[x][y], tag);
            EXPECT_EQ(f.jellies[x][y], tag + 1);
            EXPECT_EQ(f.blocks[x][y], tag + 2);
            EXPECT_EQ(f.powerUps[x][y], tag + 3);
            EXPECT_EQ(f.teleport[x][y], tag + 4);
            EXPECT_EQ(f.slots[x][y], (x + py) % 2 == 0);
            EXPECT_EQ(f.generator[x][y], x == py);
            EXPECT_EQ(f.sugarDrop[x][y], x + py == 3);
        }
    }
}

TEST(Field, ProfileTopRowIsTheBoardsTopRow) {
    LevelProfile p;  // 9 rows
    p.SetChip(2, 0, 4);
    p.SetTeleport(2, 0, LevelProfile::TeleportNumber(2, 0));
    const Field f = Field::FromProfile(p);
    EXPECT_EQ(f.chips[2][8], 4);
    // Cells are numbered from 1, so profile cell (2, 0) is 3. The flip moves the entry to row 8
    // but leaves the number alone, so it still names a cell in profile terms.
    EXPECT_EQ(f.teleport[2][8], 3);
    EXPECT_EQ(f.chips[2][0], 0);
    // Default generators sit in profile row 0, the top of the board.
    for (int x = 0; x < 9; ++x) {
        EXPECT_TRUE(f.generator[x][8]);
        EXPECT_FALSE(f.generator[x][7]);
        EXPECT_FALSE(f.sugarDrop[x][0]);  // profile row 11 is off a 9-row board
    }
}

TEST(Field, WallsFollowTheirOwnRowRules) {
    // wallV stays on its cell's row; wallH sits under a profile cell, so the board
    // keeps it on the cell below, whose "wall above" it is.
    struct Case {
        const char* name;
        bool vertical;
        int px, py;
        // When false, the wall must leave no mark at all, and bx and by are not used.
        bool onBoard;
        int bx, by;
    };
    // With 4 rows, a vertical wall in row py lands on 3 - py. A horizontal one lands one lower, on
    // 2 - py: row 0 gives 2, row 2 gives 0, and row 3 gives -1, which is off the board.
    const Case cases[] = {
        {"vertical, top row", true, 0, 0, true, 0, 3},
        {"vertical, bottom row", true, 2, 3, true, 2, 0},
        {"vertical, last column is dropped", true, 4, 1, false, 0, 0},
        {"horizontal under the top row", false, 1, 0, true, 1, 2},
        {"horizontal under row 2", false, 3, 2, true, 3, 0},
        {"horizontal under the bottom row is dropped", false, 2, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelProfile p;
        p.width = 5;
        p.height = 4;
        if (c.vertical)
            p.SetWallV(c.px, c.py, true);
        else
            p.SetWallH(c.px, c.py, true);
        const Field f = Field::FromProfile(p);
        // Counting marks catches a wall that was lost and one that was written twice; the position
        // check alone would miss a lost one.
        int marks = 0;
        for (int x = 0; x < 5; ++x) {
            for (int y = 0; y < 4; ++y) {
                const bool set = c.vertical ? f.wallsV[x][y] : f.wallsH[x][y];
                const bool other = c.vertical ? f.wallsH[x][y] : f.wallsV[x][y];
                EXPECT_FALSE(other) << At(x, y);
                if (set) {
                    ++marks;
                    // Comparing the texts makes a failure print both cells.
                    EXPECT_EQ(At(x, y), At(c.bx, c.by));
                }
            }
        }
        EXPECT_EQ(marks, c.onBoard ? 1 : 0);
    }
}

TEST(Field, ConstructorAllocatesEmptyArraysAndChecksEveryAccess) {
    Field f(3, 2);
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.chipCount, 0);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_TRUE(!f.slots[x][y] && f.chips[x][y] == 0 && !f.wallsH(x, y));

    f.chips[2][1] = 7;
    EXPECT_EQ(f.chips(2, 1), 7);  // both spellings reach one entry
    f.slots(1, 0) = true;
    // Written as (x, y) and read as [x][y], the other way round from the chip above.
    EXPECT_TRUE(f.slots[1][0]);
    // A y past the column must not read into the next column.
    EXPECT_THROW(f.chips[1][2], std::out_of_range);
    EXPECT_THROW(f.chips(3, 0), std::out_of_range);
    EXPECT_THROW(f.blocks[-1][0], std::out_of_range);
    // A bad size has its own exception type, apart from out_of_range for a bad index.
    EXPECT_THROW(Field(-1, 3), std::invalid_argument);
}

TEST(Field, OutsideTheBoardReadsAsNoCellAndNoChip) {
    // Every cell is filled, so a read that slipped into a neighbouring column would give 2 or true
    // and not the expected 0 or false.
    Field f(4, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) {
            f.slots[x][y] = true;
            f.chips[x][y] = 2;
        }
    // The getters answer for cells off the board where the index operators throw, so callers can
    // look at neighbours without checking the edges first.
    EXPECT_EQ(f.GetChip(-1, 0), 0);
    EXPECT_EQ(f.GetChip(4, 0), 0);
    EXPECT_EQ(f.GetChip(0, 3), 0);
    EXPECT_EQ(f.GetChip(0, -1), 0);
    EXPECT_FALSE(f.GetSlot(f.width, 0));
    EXPECT_FALSE(f.GetSlot(0, f.height));
    EXPECT_FALSE(f.GetSlot(-1, 2));
    EXPECT_TRUE(f.GetSlot(3, 2));
    EXPECT_EQ(f.GetChip(3, 2), 2);
    f.slots[3][2] = false;
    // A missing cell inside the board reads the same as one outside it.
    EXPECT_FALSE(f.GetSlot(3, 2));
}

// ---- NewRandomChip ----------------------------------------------------------

// A 3x3 field whose centre is surrounded by the given values (top, right, bottom, left).
Field Surrounded(int chipCount, std::array<int, 4> around) {
    // The centre keeps its initial 0, the code that asks for a random chip; the corners are 0 too
    // and are not side neighbours.
    Field f(3, 3);
    f.chipCount = chipCount;
    f.chips[1][2] = around[0];
    f.chips[2][1] = around[1];
    f.chips[1][0] = around[2];
    f.chips[0][1] = around[3];
    return f;
}

TEST(NewRandomChip, DrawsEveryColourNumberOfTheLevel) {
    engine::Random::Seed(11);
    Field f(1, 1);
    f.chipCount = 6;
    std::set<int> seen;
    // The draws are colour numbers from 1 to chipCount, not indexes from 0; the mask comes later.
    // With 300 draws, missing one of six colours by chance is next to impossible.
    for (int i = 0; i < 300; ++i) {
        f.chips[0][0] = 0;
        f.NewRandomChip(0, 0, false);
        seen.insert(f.chips[0][0]);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST(NewRandomChip, LeavesACellWithoutChipAlone) {
    Field f(1, 1);
    f.chipCount = 6;
    f.chips[0][0] = -1;
    f.NewRandomChip(0, 0, true);
    EXPECT_EQ(f.chips[0][0], -1);
}

TEST(NewRandomChip, FindsTheOnlyColourThatDiffersFromAllNeighbours) {
    // Many seeds are needed: a draw that ignored the neighbours would still give 5 for about one
    // seed in five.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        engine::Random::Seed(seed);
        Field f = Surrounded(5, {1, 2, 3, 4});
        f.NewRandomChip(1, 1, true);
        ASSERT_EQ(f.chips[1][1], 5) << "seed " << seed;
    }
    // Stones, missing chips and unborn neighbours never count as a clash.
    for (uint32_t seed = 0; seed < 50; ++seed) {
        engine::Random::Seed(seed);
        // Of two colours only 1 is taken, so 2 is the one answer; 9, -1 and 0 must neither block
        // it nor count as a colour.
        Field f = Surrounded(2, {9, -1, 0, 1});
        f.NewRandomChip(1, 1, true);
        ASSERT_EQ(f.chips[1][1], 2) << "seed " << seed;
    }
}

TEST(NewRandomChip, StopsWhenNeighboursHoldEveryColour) {
    for (uint32_t seed = 0; seed < 50; ++seed) {
        engine::Random::Seed(seed);
        // No colour is free, so a search that insisted on one would never return. A clash is
        // accepted, and just the range is checked.
        Field f = Surrounded(4, {1, 2, 3, 4});
        f.NewRandomChip(1, 1, true);
        EXPECT_GE(f.chips[1][1], 1);
        EXPECT_LE(f.chips[1][1], 4);
    }
}

// ---- FirstChipGeneration ------------------------------------------------------

bool IsColour(int v) { return v >= 0 && v <= 5; }

// Random layouts mixing missing cells, stones, fixed colours, empty cells and
// blocks; the layout generator is the test's own, the game's draws are seeded.
LevelProfile RandomLayout(std::mt19937& rng, int chipCount, bool fixedContent) {
    LevelProfile p;
    // Sizes run from 3 to 12, each side drawn by itself.
    p.width = 3 + static_cast<int>(rng() % 10);
    p.height = 3 + static_cast<int>(rng() % 10);
    p.chipCount = chipCount;
    for (int x = 0; x < p.width; ++x) {
        for (int y = 0; y < p.height; ++y) {
            // One draw decides what a cell is, so it gets at most one change: 1 in 20 each for a
            // missing cell, no chip, a stone or a block, 2 in 20 for a fixed colour. The rest stay
            // random.
            const unsigned r = rng() % 20;
            if (r == 0) p.SetSlot(x, y, false);
            if (r == 1) p.SetChip(x, y, -1);
            if (!fixedContent) continue;
            if (r == 2) p.SetChip(x, y, 9);
            if (r == 3 || r == 4) p.SetChip(x, y, 1 + static_cast<int>(rng() % 6));
            // Codes 1 to 5, which include the weed (4) and the branch (5).
            if (r == 5) p.SetBlock(x, y, 1 + static_cast<int>(rng() % 5));
        }
    }
    return p;
}

void ExpectNoRandomChipBesideItsColour(const Field& before, const Field& after, const std::string& label) {
    for (int x = 0; x < after.width; ++x) {
        for (int y = 0; y < after.height; ++y) {
            // Two kinds of cell get a drawn chip: those with code 0, and existing cells under a
            // branch that were given none.
            const bool random = before.chips[x][y] == 0 ||
                                (before.blocks[x][y] == 5 && before.chips[x][y] < 0 && before.slots[x][y]);
            // Missing cells and cells under blocks 1 to 4 end up without a chip, so there is
            // nothing to compare; a branch (5) keeps its chip and is checked.
            if (!random || !before.slots[x][y] || (before.blocks[x][y] >= 1 && before.blocks[x][y] != 5)) continue;
            const int v = after.chips[x][y];
            ASSERT_TRUE(IsColour(v)) << label << " " << At(x, y);
            const int dx[4] = {0, 1, 0, -1}, dy[4] = {1, 0, -1, 0};
            for (int d = 0; d < 4; ++d) {
                const int nx = x + dx[d], ny = y + dy[d];
                if (nx < 0 || ny < 0 || nx >= after.width || ny >= after.height) continue;
                // Stones (9) and empty cells (-1) can be compared like the rest, as v is known to
                // lie in 0 to 5.
                ASSERT_NE(after.chips[nx][ny], v) << label << " " << At(x, y) << " and " << At(nx, ny);
            }
        }
    }
}

TEST(FirstChipGeneration, NoRandomChipStartsNextToItsOwnColour) {
    std::mt19937 layouts(7);
    for (uint32_t seed = 0; seed < 300; ++seed) {
        // Five or six colours leave a free colour whatever the four neighbours hold;
        // three or four are enough when only chips of the same pass are around.
        const int chipCount = 3 + static_cast<int>(seed % 4);
        const bool fixedContent = chipCount >= 5;
        const LevelProfile p = RandomLayout(layouts, chipCount, fixedContent);
        const Field before = Field::FromProfile(p);
        // The pass overwrites the codes, and a 0 afterwards is a colour, so the copy is needed to
        // tell which cells were random.
        Field after = before;
        engine::Random::Seed(seed);
        (void)after.FirstChipGeneration();
        ExpectNoRandomChipBesideItsColour(before, after, "seed " + std::to_string(seed));
        // A failed ASSERT leaves just the helper, not this loop, so the first bad seed has to end
        // it here.
        if (HasFailure()) return;
    }
}

TEST(FirstChipGeneration, FixedColoursStandAsGivenThroughTheMask) {
    const LevelProfile p = Level(R"({
        "width": 5, "height": 3, "chipCount": 3,
        "chip": ["222??",
                 "?3?S?",
                 "6-???"]
    })");
    for (uint32_t seed = 0; seed < 20; ++seed) {
        engine::Random::Seed(seed);
        Field f = Field::FromProfile(p);
        // Colour code n becomes m[n - 1]: code 2 is m[1] and code 6 is m[5]. Codes 9 and -1 bypass
        // the mask.
        const std::array<int, 6> m = f.FirstChipGeneration();
        // Profile row 0 is board row 2: the fixed line of three survives.
        EXPECT_EQ(f.chips[0][2], m[1]);
        EXPECT_EQ(f.chips[1][2], m[1]);
        EXPECT_EQ(f.chips[2][2], m[1]);
        EXPECT_EQ(f.chips[1][1], m[2]);
        EXPECT_EQ(f.chips[3][1], 9);
        EXPECT_EQ(f.chips[0][0], m[5]);  // a colour beyond chipCount is still a colour
        EXPECT_EQ(f.chips[1][0], -1);
        // Random chips use the first chipCount colour indexes only.
        const std::set<int> inPlay{m[0], m[1], m[2]};
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 3; ++y)
                if (p.GetChip(x, 2 - y) == 0) {
                    EXPECT_TRUE(inPlay.count(f.chips[x][y])) << At(x, y);
                }
    }
}

TEST(FirstChipGeneration, BlocksAndMissingCellsHoldNoChipButBranchesDo) {
    struct Case {
        const char* name;
        bool slot;
        int block;
        int chip;
        int expected;  // -1 none, 9 stone, 0..5 colour index before the mask, 100 any random colour
    };
    const Case cases[] = {
        {"missing cell with a fixed colour", false, 0, 3, -1},
        {"block 1 over a random chip", true, 1, 0, -1},
        {"block 2 over a fixed colour", true, 2, 4, -1},
        {"block 3 over a stone", true, 3, 9, -1},
        {"weed over a fixed colour", true, 4, 1, -1},
        {"branch without a chip gets a random one", true, 5, -1, 100},
        {"branch keeps its fixed colour", true, 5, 3, 2},
        {"branch over a random chip", true, 5, 0, 100},
        {"stone stays a stone", true, 0, 9, 9},
        {"no chip stays empty", true, 0, -1, -1},
        {"negative code other than -1 is kept", true, 0, -4, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Random::Seed(3);
        // A single cell filled in directly, so neither neighbours nor the profile's rules affect
        // the outcome.
        Field f(1, 1);
        f.chipCount = 6;
        f.slots[0][0] = c.slot;
        f.blocks[0][0] = c.block;
        f.chips[0][0] = c.chip;
        // An expected value of 0 to 5 is looked up in this mask: the fixed colour 3 under a branch
        // is listed as 2 and must come out as mask[2].
        const std::array<int, 6> mask = f.FirstChipGeneration();
        const int v = f.chips[0][0];
        if (c.expected == 100)
            EXPECT_TRUE(IsColour(v)) << v;
        else if (c.expected >= 0 && c.expected <= 5)
            EXPECT_EQ(v, mask[static_cast<size_t>(c.expected)]);
        else
            EXPECT_EQ(v, c.expected);
    }
}

TEST(FirstChipGeneration, MaskIsOneCycleThroughAllSixColours) {
    std::set<std::array<int, 6>> masks;
    for (uint32_t seed = 0; seed < 3000; ++seed) {
        engine::Random::Seed(seed);
        Field f(2, 2);
        f.chipCount = 6;
        const std::array<int, 6> m = f.FirstChipGeneration();
        std::array<int, 6> sorted = m;
        std::sort(sorted.begin(), sorted.end());
        // This check must come first: the walk below is sure to return to 0 only if the mask holds
        // each index once.
        ASSERT_EQ(sorted, (std::array<int, 6>{0, 1, 2, 3, 4, 5})) << "seed " << seed;
        // Follows the mask from 0 until it is back. One cycle takes 6 steps; two cycles of three
        // would also move every colour but stop after 3.
        int i = 0, length = 0;
        do {
            ASSERT_NE(m[static_cast<size_t>(i)], i) << "seed " << seed;
            i = m[static_cast<size_t>(i)];
            ++length;
        } while (i != 0);
        ASSERT_EQ(length, 6) << "seed " << seed;
        masks.insert(m);
    }
    // Six colours form 5! = 120 such cycles. 3000 seeds give about 25 tries for each, so a missing
    // one points to a skewed shuffle.
    EXPECT_EQ(masks.size(), 120u);  // every six-cycle is reachable
}

TEST(FirstChipGeneration, OneColourBoardFinishes) {
    engine::Random::Seed(5);
    LevelProfile p;
    p.width = 12;
    p.height = 12;
    // With one colour, no cell can differ from its neighbours, so the pass has to accept clashes
    // across the whole board and still end.
    p.chipCount = 1;
    Field f = Field::FromProfile(p);
    const std::array<int, 6> mask = f.FirstChipGeneration();
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y) ASSERT_EQ(f.chips[x][y], mask[0]) << At(x, y);
}

}  // namespace
