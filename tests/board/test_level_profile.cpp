/*
 * Pins down the level description that a board is built from: its default values, where each
 * per-cell setter and getter stores its entry, which indexes are refused, how teleport cells are
 * numbered, and how goal and limit names convert. The per-cell arrays share one test body, which
 * walks a table of accessor triples instead of repeating the same checks for each array. Every
 * test makes the profiles it needs, so the tests share no mutable state and may run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/LevelProfile.hpp"

namespace {

// Side of the stored grid, 12, which stays the same whatever width and height a level uses.
constexpr int N = LevelProfile::maxSize;

TEST(LevelProfile, DefaultsDescribeAFullNineByNineMovesLevel) {
    const LevelProfile p;
    EXPECT_EQ(p.levelID, 0);
    EXPECT_EQ(p.level, 0);
    EXPECT_EQ(p.width, 9);
    EXPECT_EQ(p.height, 9);
    EXPECT_EQ(p.chipCount, 6);
    EXPECT_EQ(p.targetColorCount, 30);
    EXPECT_EQ(p.targetSugarDropsCount, 0);
    EXPECT_EQ(p.firstStarScore, 100);
    EXPECT_EQ(p.secondStarScore, 200);
    EXPECT_EQ(p.thirdStarScore, 300);
    EXPECT_EQ(p.stonePortion, 0.0f);
    EXPECT_EQ(p.target, FieldTarget::Score);
    EXPECT_EQ(p.limitation, Limitation::Moves);
    EXPECT_EQ(p.moveCount, 30);
    EXPECT_EQ(p.duraction, 100);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.GetTargetCount(i), 0);

    // Walks all 12 by 12 stored cells, not just the default 9 by 9 board, because the cells beyond
    // width and height must hold defaults too.
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            SCOPED_TRACE("cell " + std::to_string(x) + ", " + std::to_string(y));
            EXPECT_TRUE(p.GetSlot(x, y));
            EXPECT_EQ(p.GetGenerator(x, y), y == 0);       // the top row of any board
            EXPECT_EQ(p.GetSugarDrop(x, y), y == N - 1);  // on the board only when height is 12
            EXPECT_EQ(p.GetTeleport(x, y), 0);
            EXPECT_EQ(p.GetChip(x, y), 0);
            EXPECT_EQ(p.GetJelly(x, y), 0);
            EXPECT_EQ(p.GetBlock(x, y), 0);
            EXPECT_EQ(p.GetPowerup(x, y), 0);
            EXPECT_FALSE(p.GetWallV(x, y));
            EXPECT_FALSE(p.GetWallH(x, y));
        }
    }
}

// Each accessor pair must address its own array, entry x + y * 12.
struct Accessor {
    const char* name;
    // Values travel as int for every array. The bool setters in the table turn them back with v !=
    // 0, so 0 and 1 work everywhere.
    std::function<void(LevelProfile&, int, int, int)> set;
    std::function<int(const LevelProfile&, int, int)> get;
    // Reads the array member directly, without the getter. A setter and getter that shared the
    // same wrong index would agree with each other, and only this view would show it.
    std::function<int(const LevelProfile&, size_t)> raw;
};

// One row per array, ten in all. A new per-cell array is covered by the accessor test only once it
// has a row here.
std::vector<Accessor> Accessors() {
    using P = LevelProfile;
    return {
        {"slot", [](P& p, int x, int y, int v) { p.SetSlot(x, y, v != 0); },
         [](const P& p, int x, int y) { return int(p.GetSlot(x, y)); }, [](const P& p, size_t i) { return int(p.slot[i]); }},
        {"generator", [](P& p, int x, int y, int v) { p.SetGenerator(x, y, v != 0); },
         [](const P& p, int x, int y) { return int(p.GetGenerator(x, y)); },
         [](const P& p, size_t i) { return int(p.generator[i]); }},
        {"teleport", [](P& p, int x, int y, int v) { p.SetTeleport(x, y, v); },
         [](const P& p, int x, int y) { return p.GetTeleport(x, y); }, [](const P& p, size_t i) { return p.teleport[i]; }},
        {"sugarDrop", [](P& p, int x, int y, int v) { p.SetSugarDrop(x, y, v != 0); },
         [](const P& p, int x, int y) { return int(p.GetSugarDrop(x, y)); },
         [](const P& p, size_t i) { return int(p.sugarDrop[i]); }},
        {"chip", [](P& p, int x, int y, int v) { p.SetChip(x, y, v); },
         [](const P& p, int x, int y) { return p.GetChip(x, y); }, [](const P& p, size_t i) { return p.chip[i]; }},
        {"jelly", [](P& p, int x, int y, int v) { p.SetJelly(x, y, v); },
         [](const P& p, int x, int y) { return p.GetJelly(x, y); }, [](const P& p, size_t i) { return p.jelly[i]; }},
        {"block", [](P& p, int x, int y, int v) { p.SetBlock(x, y, v); },
         [](const P& p, int x, int y) { return p.GetBlock(x, y); }, [](const P& p, size_t i) { return p.block[i]; }},
        {"powerup", [](P& p, int x, int y, int v) { p.SetPowerup(x, y, v); },
         [](const P& p, int x, int y) { return p.GetPowerup(x, y); }, [](const P& p, size_t i) { return p.powerup[i]; }},
        {"wallV", [](P& p, int x, int y, int v) { p.SetWallV(x, y, v != 0); },
         [](const P& p, int x, int y) { return int(p.GetWallV(x, y)); }, [](const P& p, size_t i) { return int(p.wallV[i]); }},
        {"wallH", [](P& p, int x, int y, int v) { p.SetWallH(x, y, v != 0); },
         [](const P& p, int x, int y) { return int(p.GetWallH(x, y)); }, [](const P& p, size_t i) { return int(p.wallH[i]); }},
    };
}

TEST(LevelProfile, AccessorsAddressRowMajorEntriesTwelveWide) {
    for (const Accessor& a : Accessors()) {
        SCOPED_TRACE(a.name);
        LevelProfile p;
        const LevelProfile before = p;
        // At (2, 3) a slot defaults to 1, so 0 is written; a chip defaults to 0, so 1 is written.
        // Either way the entry really changes, which the inequality check below depends on.
        const int value = a.get(p, 2, 3) ? 0 : 1;  // the opposite of the default, for bool arrays too
        a.set(p, 2, 3, value);
        // Entry 2 + 3 * 12 = 38. Unequal coordinates matter: with x and y swapped the entry would
        // be 3 + 2 * 12 = 27.
        EXPECT_EQ(a.raw(p, 2 + 3 * N), value);
        EXPECT_EQ(a.get(p, 2, 3), value);
        // Shows that comparison takes this array into account. Without it, the equality check
        // after restoring could pass while ignoring the array.
        EXPECT_NE(p, before);
        // Restoring the one entry restores the profile: the setter wrote nowhere else.
        a.set(p, 2, 3, a.raw(before, 2 + 3 * N));
        EXPECT_EQ(p, before);

        // Only the 144 entries are checked: (12, 0) is entry 12, i.e. (0, 1).
        EXPECT_EQ(a.get(p, N, 0), a.get(p, 0, 1));
        // The last valid entry, 11 + 11 * 12 = 143.
        EXPECT_NO_THROW(a.get(p, N - 1, N - 1));
        // 0 + 12 * 12 = 144 is one past the end.
        EXPECT_THROW(a.get(p, 0, N), std::out_of_range);
        EXPECT_THROW(a.get(p, -1, 0), std::out_of_range);
        // 12 + 11 * 12 is 144 again, so setters must refuse the same entries as getters.
        EXPECT_THROW(a.set(p, N, N - 1, 1), std::out_of_range);
    }
}

TEST(LevelProfile, TargetCountsAreSixColourIndexes) {
    LevelProfile p;
    // Index 5 is the last of the six, so 6 and -1 below probe just past both ends.
    p.SetTargetCount(5, 12);
    EXPECT_EQ(p.countOfEachTargetCount[5], 12);
    EXPECT_EQ(p.GetTargetCount(5), 12);
    EXPECT_THROW(p.GetTargetCount(6), std::out_of_range);
    EXPECT_THROW(p.SetTargetCount(-1, 1), std::out_of_range);
}

// The number is 1 + x + y * 12, so (1, 1) gives 1 + 1 + 12 = 14. Starting from one keeps 0, the
// default teleport value, from naming a cell.
TEST(LevelProfile, TeleportNumbersCountTwelvePerRowFromOne) {
    EXPECT_EQ(LevelProfile::TeleportNumber(0, 0), 1);
    EXPECT_EQ(LevelProfile::TeleportNumber(2, 0), 3);
    EXPECT_EQ(LevelProfile::TeleportNumber(1, 1), 14);
    EXPECT_EQ(LevelProfile::TeleportNumber(11, 11), 144);
}

TEST(LevelProfile, GoalAndLimitNamesReadBack) {
    // The enumerators are listed by hand, so a new one has to be added here to have its name
    // checked.
    for (FieldTarget t : {FieldTarget::Score, FieldTarget::Jelly, FieldTarget::Block, FieldTarget::Color,
                          FieldTarget::SugarDrop})
        EXPECT_EQ(FieldTargetFromName(ToString(t)), t);
    for (Limitation l : {Limitation::Moves, Limitation::Time}) EXPECT_EQ(LimitationFromName(ToString(l)), l);
    EXPECT_EQ(FieldTargetFromName("score"), std::nullopt);  // names are exact
    EXPECT_EQ(LimitationFromName("Seconds"), std::nullopt);
    // The numeric values are fixed as well as the names, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int32_t>(FieldTarget::SugarDrop), 4);
    EXPECT_EQ(static_cast<int32_t>(Limitation::Time), 1);
    EXPECT_EQ(static_cast<int32_t>(Powerup::SimpleBomb), 0);
    EXPECT_EQ(static_cast<int32_t>(Powerup::CrossBomb), 1);
    EXPECT_EQ(static_cast<int32_t>(Powerup::ColorBomb), 2);
}

}  // namespace
