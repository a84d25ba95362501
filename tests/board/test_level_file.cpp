/*
 * Checks the JSON level format from both ends: ParseLevel turns text into a LevelProfile or one
 * error line, WriteLevel turns a profile back into text, and LoadLevelSet reads a manifest and the
 * levels it lists. Good input is compared with expected profile values, bad input with the place
 * and reason named in the error, and written profiles must load back equal. The last tests build
 * boards from level text and run the authored levels through the same loader. Profile rows count
 * from the top, as in the text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/Field.hpp"
#include "board/LevelFile.hpp"
#include "board/LevelProfile.hpp"
#include "tests/common/BoardFixture.hpp"

namespace fs = std::filesystem;

namespace {

// Reports a failed parse and then throws: EXPECT alone would let the test run on and read an empty
// profile. The throw ends the calling test, so callers can use the returned copy without a check.
LevelProfile Parsed(const std::string& json) {
    const LevelLoadResult r = ParseLevel(json, "test.json");
    EXPECT_TRUE(r.error.empty()) << r.error;
    if (!r.profile) throw std::runtime_error(r.error);
    return *r.profile;
}

TEST(LevelFile, EmptyObjectIsTheDefaultProfile) {
    EXPECT_EQ(Parsed("{}"), LevelProfile{});
}

TEST(LevelFile, MissingLayersKeepTheirDefaults) {
    // '?' leaves the cell at its default, 'S' stores 9 and '-' stores -1, so in row 1 only x = 1
    // and x = 2 differ from an untouched profile.
    const LevelProfile p = Parsed(R"({"width": 4, "height": 3, "chip": ["1234", "?S-?", "????"]})");
    LevelProfile expected;
    expected.width = 4;
    expected.height = 3;
    expected.SetChip(0, 0, 1);
    expected.SetChip(1, 0, 2);
    expected.SetChip(2, 0, 3);
    expected.SetChip(3, 0, 4);
    expected.SetChip(1, 1, 9);
    expected.SetChip(2, 1, -1);
    EXPECT_EQ(p, expected);  // slots present, generators in the top row, nothing else
}

TEST(LevelFile, ReadsEveryMemberIntoTheProfile) {
    const LevelProfile p = Parsed(R"({
        "levelID": 42, "level": 3, "width": 5, "height": 4, "chipCount": 4,
        "target": "Color", "limitation": "Time", "moveCount": 12, "duraction": 75,
        "firstStarScore": 10, "secondStarScore": 20, "thirdStarScore": 30,
        "countOfEachTargetCount": [5, 0, 7, 0, 0, 1],
        "targetColorCount": 9, "targetSugarDropsCount": 2, "stonePortion": 0.25,
        "slot":      ["#####", "##.##", "#####", "#####"],
        "generator": ["G.G.G", ".....", ".....", "....."],
        "sugarDrop": [".....", ".....", ".....", "S...S"],
        "jelly":     ["0.123", ".....", "9....", "....."],
        "block":     ["123WB", ".....", ".....", "....."],
        "powerup":   [".+o*.", ".....", ".....", "....."],
        "wallV":     ["|....", ".....", "...|.", "....."],
        "wallH":     ["_....", ".....", "..._.", "....."],
        "teleports": [{"from": [1, 0], "to": [4, 3]}]
    })");
    EXPECT_EQ(p.levelID, 42);
    EXPECT_EQ(p.level, 3);
    EXPECT_EQ(p.chipCount, 4);
    EXPECT_EQ(p.target, FieldTarget::Color);
    EXPECT_EQ(p.limitation, Limitation::Time);
    EXPECT_EQ(p.duraction, 75);
    EXPECT_EQ(p.countOfEachTargetCount, (std::array<int, 6>{5, 0, 7, 0, 0, 1}));
    EXPECT_EQ(p.stonePortion, 0.25f);
    EXPECT_FALSE(p.GetSlot(2, 1));
    EXPECT_TRUE(p.GetGenerator(2, 0));
    EXPECT_FALSE(p.GetGenerator(1, 0));
    EXPECT_TRUE(p.GetSugarDrop(4, 3));
    EXPECT_EQ(p.GetJelly(0, 0), 0);
    EXPECT_EQ(p.GetJelly(4, 0), 3);
    EXPECT_EQ(p.GetJelly(0, 2), 9);
    // Blocks 1 to 3 are written as digits, but 4 is written 'W' and 5 'B'; the digit '4' is not a
    // code and is rejected.
    EXPECT_EQ(p.GetBlock(3, 0), 4);
    EXPECT_EQ(p.GetBlock(4, 0), 5);
    EXPECT_EQ(p.GetPowerup(1, 0), 1);  // '+' cross
    EXPECT_EQ(p.GetPowerup(2, 0), 2);  // 'o' simple
    EXPECT_EQ(p.GetPowerup(3, 0), 3);  // '*' colour
    EXPECT_TRUE(p.GetWallV(0, 0));
    EXPECT_TRUE(p.GetWallV(3, 2));
    EXPECT_TRUE(p.GetWallH(3, 2));
    // A target is stored as one number, 1 + x + 12 * row, so (4, 3) gives 1 + 4 + 36 = 41. The
    // stride is the maximum width of 12, not this level's 5, and the leading 1 keeps (0, 0) apart
    // from 0, which means no teleport.
    EXPECT_EQ(p.GetTeleport(1, 0), 1 + 4 + 3 * 12);
    EXPECT_EQ(p.GetTeleport(4, 3), 0);  // links are one-way
}

struct BadInput {
    std::string json;
    std::string fragment;
};

// Each input fails to load, with one line that names the file and holds `fragment`.
void ExpectRejected(const std::vector<BadInput>& cases) {
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.json);
        const LevelLoadResult r = ParseLevel(c.json, "test.json");
        EXPECT_FALSE(r.profile.has_value());
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(r.error.rfind("test.json: ", 0), 0u) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

// Opening members for a 3x2 board, without the brace, so each user puts "{" in front and adds its
// own members. Rows 0 and 1 and columns 0 to 2 are the valid range in the expected messages.
const std::string small = R"("width": 3, "height": 2, )";

TEST(LevelFile, RejectsBadDataWithItsPlace) {
    ExpectRejected({
        {"{\"width\": 9,\n  \"height\": }", "test.json: malformed JSON at line 2, column 13"},
        {"{\"width\": 9", "malformed JSON at line 1"},
        {"", "malformed JSON at line 1, column 1"},
        {"[1, 2]", "a level must be a JSON object, got an array"},
        {R"({"widht": 9})", "test.json: unknown member 'widht' (did you mean 'width'?)"},
        {R"({"duration": 60})", "unknown member 'duration' (did you mean 'duraction'?)"},
        {R"({"music": "calm"})", "unknown member 'music'"},
        {R"({"width": 8, "width": 9})", "member 'width' appears twice"},
        {R"({"width": 13})", "test.json: width: must be between 1 and 12, got 13"},
        {R"({"height": 0})", "height: must be between 1 and 12, got 0"},
        {R"({"width": "9"})", "width: must be a whole number, got a string"},
        {R"({"width": 8.5})", "width: must be a whole number, got 8.5"},
        {R"({"height": true})", "height: must be a whole number, got true"},
        {R"({"chipCount": 7})", "chipCount: must be between 1 and 6, got 7"},
        {R"({"chipCount": 0})", "chipCount: must be between 1 and 6, got 0"},
        {R"({"moveCount": -1})", "moveCount: must not be negative, got -1"},
        {R"({"firstStarScore": 99999999999})", "firstStarScore: must not be negative, got 99999999999"},
        {R"({"levelID": null})", "levelID: must be a whole number, got null"},
        {R"({"countOfEachTargetCount": [1, 2]})", "countOfEachTargetCount: must be an array of six counts"},
        {R"({"countOfEachTargetCount": [1, 2, 3, 4, 5, -6]})", "countOfEachTargetCount[5]: must not be negative"},
        {R"({"stonePortion": 1.5})", "stonePortion: must be from 0 to 1, got 1.5"},
        {R"({"stonePortion": -0.1})", "stonePortion: must be from 0 to 1"},
        {R"({"stonePortion": "few"})", "stonePortion: must be a number from 0 to 1, got a string"},
        {R"({"target": "Scor"})", "target: unknown goal 'Scor' (expected Score, Jelly, Block, Color or SugarDrop)"},
        {R"({"target": 3})", "target: must be a string, got a number"},
        {R"({"limitation": "Turns"})", "limitation: unknown limit 'Turns' (expected Moves or Time)"},
    });
}

TEST(LevelFile, RejectsBadLayersWithTheirPlace) {
    ExpectRejected({
        {"{" + small + R"("slot": "###"})", "slot: must be an array of 2 strings"},
        {"{" + small + R"("slot": ["###"]})", "slot: has 1 rows, the level is 2 rows high"},
        {"{" + small + R"("slot": ["###", "##"]})", "slot row 1: has 2 characters, the level is 3 wide"},
        {"{" + small + R"("slot": ["###", 5]})", "slot row 1: must be a string, got a number"},
        {"{" + small + R"("slot": ["###", "#x#"]})",
         "test.json: slot row 1, column 1: unknown code 'x' (expected '#' cell, '.' no cell)"},
        {"{" + small + R"("chip": ["??7", "???"]})", "chip row 0, column 2: unknown code '7'"},
        {"{" + small + R"("chip": ["???", "?\u00e9"]})", "chip row 1, column 1: unknown code byte 0xC3"},
        {"{" + small + R"("jelly": ["...", "..a"]})", "jelly row 1, column 2: unknown code 'a'"},
        {"{" + small + R"("block": ["4..", "..."]})", "block row 0, column 0: unknown code '4'"},
        {"{" + small + R"("powerup": [".#.", "..."]})", "powerup row 0, column 1: unknown code '#'"},
        {"{" + small + R"("generator": ["g..", "..."]})", "generator row 0, column 0: unknown code 'g'"},
        {"{" + small + R"("wallV": ["..|", "..."]})",
         "wallV row 0, column 2: a wall needs a cell on both sides; this is the last column"},
        {"{" + small + R"("wallH": ["...", "_.."]})",
         "wallH row 1, column 0: a wall needs a cell on both sides; this is the bottom row"},
        {"{" + small + R"("slot": ["###", ".##"], "wallH": ["_..", "..."]})",
         "wallH row 0, column 0: a wall needs a cell on both sides; (0, 1) is missing"},
        {"{" + small + R"("slot": ["#.#", "###"], "wallV": ["|..", "..."]})",
         "wallV row 0, column 0: a wall needs a cell on both sides; (1, 0) is missing"},
        {"{" + small + R"("slot": ["#.#", "###"], "block": [".B.", "..."]})",
         "block row 0, column 1: a block needs a cell"},
    });
}

// A teleport needs two existing, different cells, and a cell may lead to only one target. Beyond
// that, the loader follows where gravity can carry a piece after it lands. In the last case a
// piece goes from (0, 1) to (2, 1), on to (0, 0) by the second teleport, and falls to (0, 1)
// again. In the case with the wall, the piece cannot drop from (1, 0) but slides down-left to (0,
// 1), which is enough to close the loop.
TEST(LevelFile, RejectsBadTeleportsWithTheirPlace) {
    ExpectRejected({
        {"{" + small + R"("teleports": {"from": [0, 0]}})", "teleports: must be an array"},
        {"{" + small + R"("teleports": [[0, 0]]})", "teleports[0]: must be an object"},
        {"{" + small + R"("teleports": [{"form": [0, 0], "to": [0, 1]}]})",
         "teleports[0]: unknown member 'form' (did you mean 'from'?)"},
        {"{" + small + R"("teleports": [{"from": [0, 0]}]})", "teleports[0]: has no \"to\""},
        {"{" + small + R"("teleports": [{"from": [0], "to": [0, 1]}]})",
         "teleports[0].from: must be [x, row], got an array"},
        {"{" + small + R"("teleports": [{"from": [0, 0.5], "to": [0, 1]}]})",
         "teleports[0].from[1]: must be a whole number, got 0.5"},
        {"{" + small + R"("teleports": [{"from": [3, 0], "to": [0, 1]}]})",
         "teleports[0].from: cell (3, 0) is outside the 3x2 board"},
        {"{" + small + R"("teleports": [{"from": [0, 0], "to": [0, -1]}]})",
         "teleports[0].to: cell (0, -1) is outside the 3x2 board"},
        {"{" + small + R"("slot": ["###", "#.#"], "teleports": [{"from": [1, 0], "to": [1, 1]}]})",
         "teleports[0].to: cell (1, 1) is missing"},
        {"{" + small + R"("slot": [".##", "###"], "teleports": [{"from": [0, 0], "to": [0, 1]}]})",
         "teleports[0].from: cell (0, 0) is missing"},
        {"{" + small + R"("teleports": [{"from": [0, 0], "to": [0, 1]}, {"from": [0, 0], "to": [2, 1]}]})",
         "teleports[1].from: cell (0, 0) already leads elsewhere (teleports[0])"},
        {"{" + small + R"("teleports": [{"from": [1, 1], "to": [1, 1]}]})", "teleports[0]: leads from (1, 1) to itself"},
        // Teleports whose pieces come back to them keep the board moving for ever.
        {R"({"width": 1, "height": 2, "chip": ["-", "1"], "generator": [".", "."],)"
         R"( "teleports": [{"from": [0, 1], "to": [0, 0]}]})",
         "test.json: teleports[0]: from row 1, column 0: the pieces it sends to row 0, column 0 come back to it by "
         "gravity, so they would go round for ever"},
        {"{" + small + R"("teleports": [{"from": [1, 1], "to": [0, 0]}]})",  // back by a slide
         "teleports[0]: from row 1, column 1: the pieces it sends to row 0, column 0 come back"},
        {"{" + small + R"("wallH": ["._.", "..."], "teleports": [{"from": [0, 1], "to": [1, 0]}]})",
         "teleports[0]: from row 1, column 0: the pieces it sends to row 0, column 1 come back"},
        {"{" + small + R"("teleports": [{"from": [0, 1], "to": [2, 1]}, {"from": [2, 1], "to": [0, 0]}]})",
         "teleports[0]: from row 1, column 0: the pieces it sends to row 1, column 2 come back to it by gravity "
         "through teleports[1], so"},
    });
}

// A profile that uses every code of every layer and no default scalar.
LevelProfile EveryCode() {
    LevelProfile p;
    p.levelID = -7;
    p.level = 4;
    p.width = 12;
    p.height = 11;
    p.chipCount = 3;
    p.targetColorCount = 1;
    p.targetSugarDropsCount = 6;
    p.firstStarScore = 1;
    p.secondStarScore = 2;
    p.thirdStarScore = 3;
    p.stonePortion = 0.1f;
    p.target = FieldTarget::SugarDrop;
    p.limitation = Limitation::Time;
    p.moveCount = 0;
    p.duraction = 45;
    p.countOfEachTargetCount = {0, 1, 2, 3, 4, 5};
    const int chips[] = {0, 1, 2, 3, 4, 5, 6, 9, -1};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The width is the full 12, so i runs from 0 to 131 without gaps and the remainders
            // below reach all nine chip values, ten jelly values and four powerups.
            const int i = x + y * 12;
            // Leaves holes such as (3, 0) and (1, 1), where x + 2y leaves 3 on division by 7.
            // Chips, jelly and powerups are set on the holes too, and must survive the round trip
            // there.
            p.SetSlot(x, y, (x + 2 * y) % 7 != 3);
            p.SetGenerator(x, y, (x + y) % 3 == 0);
            p.SetSugarDrop(x, y, (x * y) % 4 == 1);
            p.SetChip(x, y, chips[i % 9]);
            p.SetJelly(x, y, i % 10);
            p.SetPowerup(x, y, i % 4);
        }
    }
    // A second pass, because a wall looks at the cells to the right and below, whose slots must
    // already be set. In a single pass those would still hold the default, and a wall could end up
    // beside a hole, which the loader rejects.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!p.GetSlot(x, y)) continue;
            p.SetBlock(x, y, (x + y) % 6);
            if (x + 1 < p.width && p.GetSlot(x + 1, y) && (x + y) % 2 == 0) p.SetWallV(x, y, true);
            if (y + 1 < p.height && p.GetSlot(x, y + 1) && (x * 3 + y) % 5 == 0) p.SetWallH(x, y, true);
        }
    }
    // All five cells exist, and no piece comes back: (10, 10) and (9, 10) lie on the bottom row, y
    // = 10, and (5, 2) sends down its own column to (5, 7). The chain through (10, 10) also shows
    // that a target may itself be a source.
    p.SetTeleport(0, 0, LevelProfile::TeleportNumber(10, 10));
    p.SetTeleport(10, 10, LevelProfile::TeleportNumber(9, 10));
    p.SetTeleport(5, 2, LevelProfile::TeleportNumber(5, 7));
    return p;
}

TEST(LevelFile, WrittenLevelsLoadBackEqual) {
    LevelProfile defaults;
    LevelProfile small;
    small.width = 1;
    small.height = 1;
    small.chipCount = 1;
    for (const LevelProfile& p : {EveryCode(), defaults, small}) {
        SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height));
        const std::string text = WriteLevel(p);
        const LevelLoadResult back = ParseLevel(text, "written.json");
        ASSERT_TRUE(back.profile) << back.error << "\n" << text;
        EXPECT_EQ(*back.profile, p) << text;
        // Writing the loaded profile again must give the same text, so loading and saving a
        // written level leaves it unchanged.
        EXPECT_EQ(WriteLevel(*back.profile), text);
    }
}

TEST(LevelFile, WriterKeepsFilesShortAndReadable) {
    const std::string every = WriteLevel(EveryCode());
    // The float 0.1f widened to double prints as 0.10000000149011612, so the writer has to pick
    // the short decimal that still reads back as the same float.
    EXPECT_NE(every.find("\"stonePortion\": 0.1,"), std::string::npos) << every;
    EXPECT_NE(every.find("\"target\": \"SugarDrop\""), std::string::npos);
    EXPECT_NE(every.find("{\"from\":[0,0],\"to\":[10,10]}"), std::string::npos) << every;

    // Layers equal to their defaults are left out.
    LevelProfile p;
    p.SetJelly(4, 4, 2);
    const std::string text = WriteLevel(p);
    EXPECT_NE(text.find("\"jelly\": [\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    \"....2....\",\n"), std::string::npos) << text;
    for (const char* layer : {"\"slot\"", "\"generator\"", "\"sugarDrop\"", "\"chip\"", "\"block\"",
                              "\"teleports\""})
        EXPECT_EQ(text.find(layer), std::string::npos) << layer << "\n" << text;
}

// Files already written keep their text: members in this order, one per line,
// layers and teleports only where they differ from the defaults.
TEST(LevelFile, WriterKeepsTheLayoutOfFilesOnDisk) {
    LevelProfile p;
    p.levelID = 7;
    p.width = 3;
    p.height = 2;
    p.chipCount = 4;
    p.stonePortion = 0.25f;
    p.target = FieldTarget::Jelly;
    p.countOfEachTargetCount = {0, 2, 0, 0, 0, 0};
    p.SetJelly(1, 0, 2);
    p.SetTeleport(0, 0, LevelProfile::TeleportNumber(2, 1));
    EXPECT_EQ(WriteLevel(p), R"({
  "levelID": 7,
  "level": 0,
  "width": 3,
  "height": 2,
  "chipCount": 4,
  "target": "Jelly",
  "limitation": "Moves",
  "moveCount": 30,
  "duraction": 100,
  "firstStarScore": 100,
  "secondStarScore": 200,
  "thirdStarScore": 300,
  "countOfEachTargetCount": [0,2,0,0,0,0],
  "targetColorCount": 30,
  "targetSugarDropsCount": 0,
  "stonePortion": 0.25,
  "jelly": [
    ".2.",
    "..."
  ],
  "teleports": [
    {"from":[0,0],"to":[2,1]}
  ]
}
)");
}

TEST(LevelFile, WriterRefusesValuesWithoutACode) {
    LevelProfile p;
    p.SetChip(3, 1, -5);  // any negative chip means none, and comes back as -1
    const LevelLoadResult back = ParseLevel(WriteLevel(p), "w");
    ASSERT_TRUE(back.profile) << back.error;
    EXPECT_EQ(back.profile->GetChip(3, 1), -1);

    struct Case {
        const char* name;
        void (*spoil)(LevelProfile&);
        const char* fragment;
    };
    // Several values lie one step past the last that has a code: jelly ends at 9, block at 5,
    // powerup at 3. The highest teleport number is 1 + 11 + 11 * 12 = 144, so 145 points outside a
    // 12x12 grid. The width case names both sizes, 13 from the change and 9 from the default
    // height.
    const Case cases[] = {
        {"chip 7", [](LevelProfile& q) { q.SetChip(2, 1, 7); }, "chip row 1, column 2: value 7"},
        {"jelly 10", [](LevelProfile& q) { q.SetJelly(0, 0, 10); }, "jelly row 0, column 0: value 10"},
        {"block 6", [](LevelProfile& q) { q.SetBlock(1, 0, 6); }, "block row 0, column 1: value 6"},
        {"powerup 4", [](LevelProfile& q) { q.SetPowerup(0, 8, 4); }, "powerup row 8, column 0: value 4"},
        {"teleport -1", [](LevelProfile& q) { q.SetTeleport(0, 0, -1); }, "teleport row 0, column 0"},
        {"teleport 145", [](LevelProfile& q) { q.SetTeleport(0, 0, 145); }, "number 145"},
        {"width 13", [](LevelProfile& q) { q.width = 13; }, "13x9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelProfile q;
        c.spoil(q);
        try {
            WriteLevel(q);
            ADD_FAILURE() << "written";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// ---- level sets ---------------------------------------------------------------

class LevelSetTest : public ::testing::Test {
protected:
    // Every test gets its own folder: the process id keeps test programs running side by side
    // apart, and the counter does so for tests within one process. Removing the folder first
    // clears what an earlier run with the same process id may have left.
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("tessaroo-levels-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes the parent folders first, so a name such as "sub/a.json" works, and replaces an
    // existing file. The stream is a temporary that closes at the end of the statement, so the
    // text is in the file before Load reads it.
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
    }
    LevelSetResult Load() { return LoadLevelSet(dir_ / "manifest.json"); }

    fs::path dir_;
};

// A level's number is its place in the manifest, counted from 1, and a failed level keeps its
// place. Here the second entry is too wide, so the two that load get numbers 1 and 3, though they
// sit at indexes 0 and 1 of the list.
TEST_F(LevelSetTest, NumbersLevelsByManifestOrderAndKeepsNumbersPastABadOne) {
    Write("manifest.json", R"({"levels": ["b.json", "broken.json", "sub/a.json"]})");
    Write("b.json", R"({"levelID": 20, "level": 9})");
    Write("broken.json", R"({"width": 20})");
    Write("sub/a.json", R"({"levelID": 10})");
    const LevelSetResult set = Load();
    ASSERT_EQ(set.levels.size(), 2u);
    EXPECT_EQ(set.levels[0].levelID, 20);
    EXPECT_EQ(set.levels[0].level, 1);  // the manifest's order wins over the file
    EXPECT_EQ(set.levels[1].levelID, 10);
    EXPECT_EQ(set.levels[1].level, 3);
    ASSERT_EQ(set.errors.size(), 1u);
    EXPECT_EQ(set.errors[0].rfind("level 2: ", 0), 0u) << set.errors[0];
    EXPECT_NE(set.errors[0].find((dir_ / "broken.json").string() + ": width: must be between 1 and 12, got 20"),
              std::string::npos)
        << set.errors[0];
}

TEST_F(LevelSetTest, BadManifestsLoadNothing) {
    const std::vector<BadInput> cases = {
        {R"({"levels": ["a.json"], "extra": 1})", "unknown member 'extra'"},
        {R"({"level": ["a.json"]})", "unknown member 'level' (did you mean 'levels'?)"},
        {R"({})", "has no \"levels\" list"},
        {R"({"levels": []})", "levels: lists no level"},
        {R"({"levels": "a.json"})", "levels: must be an array of level file names, got a string"},
        {R"({"levels": ["a.json", 3]})", "levels[1]: must be a string, got a number"},
        {R"({"levels": ["../a.json"]})", "levels[0]: '../a.json' must be a path relative to the manifest's folder"},
        {R"({"levels": ["sub/../../a.json"]})", "levels[0]: 'sub/../../a.json' must be a path relative"},
        {R"({"levels": ["/etc/a.json"]})", "levels[0]: '/etc/a.json' must be a path relative"},
        {R"({"levels": [""]})", "levels[0]: '' must be a path relative"},
        {"{\"levels\": [\n\"a.json\",\n]}", "malformed JSON at line 3, column 1"},
    };
    // A good level must be there, so that an empty result can come only from the manifest and not
    // from a level that fails to load.
    Write("a.json", "{}");
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.json);
        Write("manifest.json", c.json);
        const LevelSetResult set = Load();
        EXPECT_TRUE(set.levels.empty());
        ASSERT_EQ(set.errors.size(), 1u);
        EXPECT_EQ(set.errors[0].rfind((dir_ / "manifest.json").string() + ": ", 0), 0u) << set.errors[0];
        EXPECT_NE(set.errors[0].find(c.fragment), std::string::npos) << set.errors[0];
    }
}

TEST_F(LevelSetTest, UnreadableFilesAreNamed) {
    EXPECT_EQ(Load().errors, std::vector<std::string>{(dir_ / "manifest.json").string() + ": no such file"});

    Write("manifest.json", R"({"levels": ["gone.json", "folder"]})");
    // The listed name exists but is a directory, which must be told apart from a missing file.
    fs::create_directories(dir_ / "folder");
    const LevelSetResult set = Load();
    EXPECT_TRUE(set.levels.empty());
    EXPECT_EQ(set.errors, (std::vector<std::string>{"level 1: " + (dir_ / "gone.json").string() + ": no such file",
                                                    "level 2: " + (dir_ / "folder").string() +
                                                        ": not a regular file"}));
}

// Teleports that send pieces on, never back: downwards, along the bottom row, or
// upwards where walls keep the pieces from draining back.
TEST(LevelFile, LoadsTeleportsWhosePiecesNeverComeBack) {
    // The counterpart to the loop cases above, so that the check does not reject too much. In the
    // third, a piece sent up to (0, 0) can fall to (0, 1) or slide to (1, 1), both on the bottom
    // row, and never gets back to column 2. In the fourth, the wall under (0, 0) holds the piece
    // where it lands.
    const std::vector<std::string> cases = {
        "{" + small + R"("teleports": [{"from": [0, 0], "to": [2, 1]}]})",
        "{" + small + R"("teleports": [{"from": [0, 1], "to": [2, 1]}, {"from": [2, 1], "to": [1, 1]}]})",
        "{" + small + R"("teleports": [{"from": [2, 1], "to": [0, 0]}]})",  // too far for a slide
        R"({"width": 1, "height": 2, "wallH": ["_", "."], "teleports": [{"from": [0, 1], "to": [0, 0]}]})",
        // Both walls of a corner cut its diagonal: the slide back is closed too.
        "{" + small + R"("wallH": ["_..", "..."], "wallV": ["|..", "..."], "teleports": [{"from": [1, 1], "to": [0, 0]}]})",
    };
    for (const std::string& json : cases) {
        SCOPED_TRACE(json);
        const LevelLoadResult r = ParseLevel(json, "test.json");
        EXPECT_TRUE(r.profile.has_value()) << r.error;
    }
}

class LevelBoards : public testing_support::BoardTest {};

// On a one-colour level every piece has the play's one colour, bombs too.
TEST_F(LevelBoards, ABombOnACellWithoutAPieceTakesAColourOfThePlay) {
    // Neither '-' nor 'S' gives the bombs at x = 1 and x = 2 a colour of their own, so one has to
    // come from the play. With chipCount 1 there is a single choice, which makes the result exact.
    Build(R"({"width": 3, "height": 1, "chipCount": 1, "generator": ["..."], "chip": ["?-S"], "powerup": [".o*"]})");
    ASSERT_NE(ChipAt(0, 0), nullptr);
    for (int x : {1, 2}) {
        SCOPED_TRACE(x);
        ASSERT_NE(ChipAt(x, 0), nullptr);
        EXPECT_EQ(ChipAt(x, 0)->id, ChipAt(0, 0)->id);
        EXPECT_EQ(ChipAt(x, 0)->id, session().colorMask()[0]);
    }
}

// A block or weed fills its cell: the level's bomb there is not built, as its chip is not.
TEST_F(LevelBoards, ABombCodeOnABlockOrWeedBuildsNoPieceInside) {
    // The codes in "+o*" ask for bombs 1, 2 and 3 on block 2, a weed and a branch in turn, so the
    // powerId of 3 below shows that the survivor is the third cell's own bomb.
    Build(R"({"width": 3, "height": 1, "generator": ["..."], "block": ["2WB"], "powerup": ["+o*"]})");
    EXPECT_EQ(ChipAt(0, 0), nullptr);
    EXPECT_EQ(ChipAt(1, 0), nullptr);
    ASSERT_NE(ChipAt(2, 0), nullptr) << "a branch cages a piece, and the piece may be a bomb";
    EXPECT_EQ(ChipAt(2, 0)->powerId, 3);
    // Counting in the scene also catches a piece that was made but is not held by a slot.
    EXPECT_EQ(scene().FindObjectsOfType<Chip>().size(), 1u);
}

TEST(AuthoredLevels, LoadAsAPlayableSet) {
    const LevelSetResult set = LoadLevelSet(fs::path(TESSAROO_LEVELS_DIR) / "manifest.json");
    ASSERT_TRUE(set.errors.empty()) << set.errors.front();
    ASSERT_EQ(set.levels.size(), 3u);
    // Indexed by level position; the size asserted above must agree with the number of goals, or
    // goals[i] would read past the end.
    const FieldTarget goals[] = {FieldTarget::Score, FieldTarget::Jelly, FieldTarget::Color};
    for (size_t i = 0; i < set.levels.size(); ++i) {
        const LevelProfile& p = set.levels[i];
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(p.level, static_cast<int>(i) + 1);
        EXPECT_EQ(p.target, goals[i]);
        EXPECT_LE(p.firstStarScore, p.secondStarScore);
        EXPECT_LE(p.secondStarScore, p.thirdStarScore);
        // Every column is fed: its top cell is a generator (or a teleport lands there).
        for (int x = 0; x < p.width; ++x) {
            // Ends as the row of the highest cell in the column; a column with none gives p.height
            // and stops at the assertion before that row is used.
            int top = 0;
            while (top < p.height && !p.GetSlot(x, top)) ++top;
            ASSERT_LT(top, p.height) << "column " << x << " has no cell";
            EXPECT_TRUE(p.GetGenerator(x, top)) << "column " << x;
        }
        // Colour goals ask only for colours that random chips can bring.
        for (int c = p.chipCount; c < 6; ++c) EXPECT_EQ(p.GetTargetCount(c), 0) << "colour " << c + 1;
        // Runs the opening chip fill on the authored layout, so a level on which it throws is
        // caught here.
        Field f = Field::FromProfile(p);
        EXPECT_NO_THROW(f.FirstChipGeneration());
    }
}

}  // namespace
