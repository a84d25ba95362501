/*
 * Checks the editor's model without a window: painting and erasing cells, the undo history, the
 * check of the level after a change, and saving and loading. The tests edit through Paint and the
 * setters, then read the level, the revision, the undo depth or the check result. Invalid edits
 * are accepted into the level and reported by the check, and it is Save that refuses them. The
 * saving tests use folders of their own and read the results back with the game's level loader.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/editor/EditorModel.hpp"
#include "board/LevelFile.hpp"
#include "tests/editor/EditorTestFolder.hpp"

namespace {

// One tool with the layer it writes. The test paints one cell and reads it through this row's
// function, so a new tool needs a new row and no new test.
struct PaintCase {
    const char* name;
    EditorTool tool;
    int amount;
    std::function<int(const LevelProfile&, int, int)> read;
    int painted;  // what `read` gives after painting cell (3, 4)
    int cleared;  // and after painting it again with the right button
};

class PaintTools : public testing::TestWithParam<PaintCase> {};

TEST_P(PaintTools, PaintSetsTheLayerAndTheRightButtonTakesItAway) {
    const PaintCase& c = GetParam();
    EditorModel model;
    const int before = c.read(model.level(), 3, 4);
    model.Paint(c.tool, 3, 4, true, c.amount);
    EXPECT_EQ(c.read(model.level(), 3, 4), c.painted);
    // The value of (3, 4) before painting serves for (4, 4) too, because in a fresh level the two
    // cells are alike.
    EXPECT_EQ(c.read(model.level(), 4, 4), before) << "the neighbour is untouched";
    // The fourth argument tells the buttons apart: true paints, false takes away. Taking away does
    // not always leave 0: for the hole tool it brings the cell back, so the slot reads 1.
    model.Paint(c.tool, 3, 4, false, c.amount);
    EXPECT_EQ(c.read(model.level(), 3, 4), c.cleared);
}

// These wrappers give the getters one signature, so that a table row can name any of them;
// yes-or-no layers read as 1 or 0.
int Slot(const LevelProfile& p, int x, int y) { return p.GetSlot(x, y); }
int Chip(const LevelProfile& p, int x, int y) { return p.GetChip(x, y); }
int Jelly(const LevelProfile& p, int x, int y) { return p.GetJelly(x, y); }
int Block(const LevelProfile& p, int x, int y) { return p.GetBlock(x, y); }
int Bomb(const LevelProfile& p, int x, int y) { return p.GetPowerup(x, y); }
int WallV(const LevelProfile& p, int x, int y) { return p.GetWallV(x, y); }
int WallH(const LevelProfile& p, int x, int y) { return p.GetWallH(x, y); }
int Generator(const LevelProfile& p, int x, int y) { return p.GetGenerator(x, y); }
int Sugar(const LevelProfile& p, int x, int y) { return p.GetSugarDrop(x, y); }

// Several tools share a layer. Weed and branch are kept as blocks 4 and 5, and a stone as chip 9,
// beside the colours. The row names become parts of test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryTool, PaintTools,
                         testing::Values(PaintCase{"hole", EditorTool::Hole, 1, Slot, 0, 1},
                                         PaintCase{"cell", EditorTool::Cell, 1, Slot, 1, 0},
                                         PaintCase{"jelly3", EditorTool::Jelly, 3, Jelly, 3, 0},
                                         PaintCase{"jelly9", EditorTool::Jelly, 9, Jelly, 9, 0},
                                         PaintCase{"block2", EditorTool::Block, 2, Block, 2, 0},
                                         PaintCase{"weed", EditorTool::Weed, 1, Block, 4, 0},
                                         PaintCase{"branch", EditorTool::Branch, 1, Block, 5, 0},
                                         PaintCase{"stone", EditorTool::Stone, 1, Chip, 9, 0},
                                         PaintCase{"colour5", EditorTool::Colour, 5, Chip, 5, 0},
                                         PaintCase{"nochip", EditorTool::NoChip, 1, Chip, -1, 0},
                                         PaintCase{"cross", EditorTool::CrossBomb, 1, Bomb, 1, 0},
                                         PaintCase{"simple", EditorTool::SimpleBomb, 1, Bomb, 2, 0},
                                         PaintCase{"colourbomb", EditorTool::ColourBomb, 1, Bomb, 3, 0},
                                         PaintCase{"wallright", EditorTool::WallRight, 1, WallV, 1, 0},
                                         PaintCase{"wallbelow", EditorTool::WallBelow, 1, WallH, 1, 0},
                                         PaintCase{"generator", EditorTool::Generator, 1, Generator, 1, 0},
                                         PaintCase{"sugar", EditorTool::SugarExit, 1, Sugar, 1, 0}),
                         [](const testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TEST(EditorModel, TeleportLinksSourceToTargetAndEraseClearsTheCell) {
    EditorModel model;
    // The last argument is the cell the link leads to. The source cell keeps it as one number,
    // which TeleportNumber works out from column and row.
    model.Paint(EditorTool::Teleport, 2, 1, true, 1, {5, 6});
    EXPECT_EQ(model.level().GetTeleport(2, 1), LevelProfile::TeleportNumber(5, 6));
    // Linking the cell to itself must also remove the link made before, not just be ignored.
    model.Paint(EditorTool::Teleport, 2, 1, true, 1, {2, 1});
    EXPECT_EQ(model.level().GetTeleport(2, 1), 0) << "a link to itself is no link";
    // Three layers are filled in the one cell, so that Erase has something to clear in each.
    model.Paint(EditorTool::Teleport, 2, 1, true, 1, {5, 6});
    model.Paint(EditorTool::Jelly, 2, 1, true, 2);
    model.Paint(EditorTool::WallRight, 2, 1);
    model.Paint(EditorTool::Erase, 2, 1);
    const LevelProfile fresh;
    EXPECT_EQ(model.level().GetTeleport(2, 1), 0);
    EXPECT_EQ(model.level().GetJelly(2, 1), 0);
    EXPECT_FALSE(model.level().GetWallV(2, 1));
    // Erasing empties the cell but does not make a hole of it.
    EXPECT_TRUE(model.level().GetSlot(2, 1));
    // Cells outside the board are no change at all.
    const unsigned revision = model.revision();
    // Columns run from 0 to 8, so 9 and -1 are the first ones outside on either side.
    model.Paint(EditorTool::Hole, 9, 0);
    model.Paint(EditorTool::Hole, -1, 3);
    EXPECT_EQ(model.revision(), revision);
}

TEST(EditorModel, AStrokeIsOneUndoStepAndEveryStepUndoesAndRedoes) {
    EditorModel model;
    const LevelProfile start = model.level();
    // The paints up to EndStroke make one step, however many cells they touch; the stone painted
    // after it is a step by itself, which gives the depth of 2.
    model.BeginStroke();
    for (int x = 0; x < 9; ++x) model.Paint(EditorTool::Jelly, x, 5, true, 1);
    model.EndStroke();
    const LevelProfile afterStroke = model.level();
    model.Paint(EditorTool::Stone, 0, 0);
    ASSERT_EQ(model.undoDepth(), 2u);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.level(), afterStroke);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.level(), start);
    // With nothing left to undo the call returns false, which other tests use to end a loop.
    EXPECT_FALSE(model.Undo());
    // Only one of the two undone steps is redone, so there is still one left for the next change
    // to discard.
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(model.level(), afterStroke);
    // A new change ends the redo history.
    model.Paint(EditorTool::Weed, 1, 1);
    EXPECT_FALSE(model.CanRedo());
    // Painting what is already there is no step.
    const size_t depth = model.undoDepth();
    model.Paint(EditorTool::Weed, 1, 1);
    EXPECT_EQ(model.undoDepth(), depth);
}

TEST(EditorModel, KeepsMoreThanAHundredStepsAndTheirLevels) {
    EditorModel model;
    // Entry i holds the level after i edits, and entry 0 the level before the first.
    std::vector<LevelProfile> seen = {model.level()};
    for (int i = 0; i < 150; ++i) {
        // Each count differs from the one before it: 10 after the fresh level's 30, then one more
        // each time. An equal value would be no step and would put the list out of line with the
        // history.
        model.SetMoveCount(10 + i);
        model.EndStroke();  // each a separate edit of the field
        seen.push_back(model.level());
    }
    // The first undo takes back edit 150 and must give entry 149, the last one entry 0.
    for (int i = 149; i >= 0; --i) {
        ASSERT_TRUE(model.Undo()) << "step " << i;
        ASSERT_EQ(model.level(), seen[static_cast<size_t>(i)]);
    }
    for (int i = 1; i <= 150; ++i) {
        ASSERT_TRUE(model.Redo());
        ASSERT_EQ(model.level().moveCount, seen[static_cast<size_t>(i)].moveCount);
    }
}

// The three steps are the move count, typed as 2 and then 25, and the two star scores. Changing to
// another field begins a new step even without EndStroke.
TEST(EditorModel, TypingIntoOneFieldIsOneStepUntilTheFieldIsLeft) {
    EditorModel model;
    model.SetMoveCount(2);
    model.SetMoveCount(25);
    // Stands for leaving the field; a later change of the move count would be a new step.
    model.EndStroke();
    model.SetStarScore(0, 1000);
    model.SetStarScore(1, 2000);  // another field: its own step
    EXPECT_EQ(model.undoDepth(), 3u);
    // These two take back the star scores and leave the move count at 25. The third undo goes
    // straight to the fresh level's 30, not to the 2 on the way.
    model.Undo();
    model.Undo();
    EXPECT_EQ(model.level().moveCount, 25);
    model.Undo();
    EXPECT_EQ(model.level().moveCount, 30);
}

TEST(EditorModel, ResizingKeepsTheCellsBeyondTheEdgeForGrowingBack) {
    EditorModel model;
    // The corner cell lies outside the board once it is five columns wide.
    model.Paint(EditorTool::Stone, 8, 8);
    model.SetSize(5, 20);
    EXPECT_EQ(model.level().width, 5);
    EXPECT_EQ(model.level().height, 12) << "clamped to the largest board";
    // What is kept beyond the edge must not count against the smaller level.
    EXPECT_TRUE(model.check().valid()) << model.check().error;
    model.SetSize(9, 9);
    EXPECT_EQ(model.level().GetChip(8, 8), 9);
}

// One way to make a level invalid. The cell is the one to be pointed out, column first, and is
// empty when the fault belongs to the whole level, as with a bad move count.
struct InvalidCase {
    const char* name;
    std::function<void(EditorModel&)> change;
    const char* named;  // part of the message
    std::optional<std::pair<int, int>> cell;
};

class Validation : public testing::TestWithParam<InvalidCase> {};

TEST_P(Validation, TheLoadersMessageAndItsCellAreShownAndUndoClearsThem) {
    const InvalidCase& c = GetParam();
    // The file name given here has to come back at the start of the loader's message.
    EditorModel model(LevelProfile{}, "drawn.json");
    ASSERT_TRUE(model.check().valid()) << model.check().error;
    c.change(model);
    ASSERT_FALSE(model.check().valid());
    EXPECT_NE(model.check().error.find(c.named), std::string::npos) << model.check().error;
    // Searching backwards from position 0 can only match at the start, so this asks for a prefix.
    EXPECT_EQ(model.check().error.rfind("drawn.json: ", 0), 0u) << model.check().error;
    EXPECT_EQ(model.check().cell, c.cell) << model.check().error;
    // An invalid level has no file text, so there is nothing that could be written.
    EXPECT_FALSE(model.Text());
    // Some cases take two edits to make the fault, so the whole history is undone.
    while (model.Undo()) {
    }
    EXPECT_TRUE(model.check().valid());
    EXPECT_FALSE(model.check().cell);
}

// Paint takes the column first while the messages name the row first: a wall at (8, 2) is reported
// as row 2, column 8. In the endless teleport a chip that falls down column 0 to row 8 is sent to
// row 0 of the same column and falls again.
INSTANTIATE_TEST_SUITE_P(
    LoaderChecks, Validation,
    testing::Values(
        InvalidCase{"WallOnTheLastColumn", [](EditorModel& m) { m.Paint(EditorTool::WallRight, 8, 2); },
                    "wallV row 2, column 8", std::pair{8, 2}},
        InvalidCase{"BlockInAHole",
                    [](EditorModel& m) {
                        // The block has to be there before its cell becomes a hole; the message
                        // then names the block, not the hole.
                        m.Paint(EditorTool::Block, 3, 6, true, 2);
                        m.Paint(EditorTool::Hole, 3, 6);
                    },
                    "block row 6, column 3", std::pair{3, 6}},
        InvalidCase{"TeleportIntoAHole",
                    [](EditorModel& m) {
                        // The source is a sound cell, so the cell pointed out is the target, (4,
                        // 4).
                        m.Paint(EditorTool::Teleport, 0, 0, true, 1, {4, 4});
                        m.Paint(EditorTool::Hole, 4, 4);
                    },
                    "teleports[0].to", std::pair{4, 4}},
        InvalidCase{"TeleportThatSendsChipsRoundForEver",
                    [](EditorModel& m) { m.Paint(EditorTool::Teleport, 0, 8, true, 1, {0, 0}); }, "for ever",
                    std::pair{0, 8}},
        InvalidCase{"NegativeMoves", [](EditorModel& m) { m.SetMoveCount(-3); }, "moveCount", std::nullopt},
        InvalidCase{"SevenColours", [](EditorModel& m) { m.SetChipCount(7); }, "chipCount", std::nullopt}),
    [](const testing::TestParamInfo<InvalidCase>& info) { return std::string(info.param.name); });

TEST(EditorSave, AnInvalidLevelIsNeverWrittenAndTheOldFileStays) {
    TestFolder folder("invalid");
    const auto file = folder / "level.json";
    TestFolder::Write(file, "old contents");
    EditorModel model;
    // A wall to the right of the last column is enough to make the level invalid.
    model.Paint(EditorTool::WallRight, 8, 0);
    // Save returns what went wrong, and an empty string when the file was written.
    const std::string error = model.Save(file, folder.path());
    EXPECT_NE(error.find("not saved"), std::string::npos) << error;
    EXPECT_NE(error.find("wallV"), std::string::npos) << error;
    // The check comes before the file is touched, so a refused save costs nothing of what was
    // there.
    EXPECT_EQ(TestFolder::Read(file), "old contents");
    EXPECT_FALSE(model.saved());
}

TEST(EditorSave, ANewFileInTheLevelFolderJoinsTheManifestOnce) {
    TestFolder folder("manifest", true);
    const std::string manifestBefore = TestFolder::Read(folder / "manifest.json");
    const size_t before = LoadLevelSet(folder / "manifest.json").levels.size();
    ASSERT_GT(before, 0u);
    EditorModel model;
    model.Paint(EditorTool::Jelly, 1, 1, true, 2);
    model.SetTarget(FieldTarget::Jelly);
    std::string note;
    // The note is a separate channel from the result: the save succeeded, and the note tells what
    // became of the manifest.
    ASSERT_EQ(model.Save(folder / "new.json", folder.path(), &note), "");
    EXPECT_NE(note.find("manifest.json"), std::string::npos) << note;
    EXPECT_TRUE(model.saved());
    const LevelSetResult set = LoadLevelSet(folder / "manifest.json");
    ASSERT_TRUE(set.errors.empty()) << set.errors.front();
    ASSERT_EQ(set.levels.size(), before + 1);
    LevelProfile expected = model.level();
    // A loaded set numbers its levels by their place, counting from 1, so the new one at the end
    // has the old count plus one. The model's own level does not know that number.
    expected.level = static_cast<int>(before + 1);
    EXPECT_EQ(set.levels.back(), expected);
    // Saved again (no longer new), and a second new file: one entry each.
    model.Paint(EditorTool::Stone, 2, 2);
    // This save changes the file's contents but must not list it again; only other.json adds an
    // entry, so the set grows by two in all.
    ASSERT_EQ(model.Save(folder / "new.json", folder.path()), "");
    ASSERT_EQ(model.Save(folder / "other.json", folder.path()), "");
    const LevelSetResult again = LoadLevelSet(folder / "manifest.json");
    EXPECT_EQ(again.levels.size(), before + 2);
    // The entries that were there before must survive the manifest being written anew.
    EXPECT_NE(TestFolder::Read(folder / "manifest.json").find("meadow.json"), std::string::npos) << manifestBefore;
}

// Being outside the folder is no failure: the level is written and loads by itself, the result is
// empty, and only the note tells that the game's set does not have it.
TEST(EditorSave, AFileOutsideTheLevelFolderLeavesTheManifestAndSaysSo) {
    TestFolder levels("levels", true);
    TestFolder elsewhere("elsewhere");
    const std::string manifest = TestFolder::Read(levels / "manifest.json");
    EditorModel model;
    std::string note;
    ASSERT_EQ(model.Save(elsewhere / "mine.json", levels.path(), &note), "");
    EXPECT_NE(note.find("not inside the level folder"), std::string::npos) << note;
    EXPECT_EQ(TestFolder::Read(levels / "manifest.json"), manifest);
    EXPECT_TRUE(LoadLevelFile(elsewhere / "mine.json").profile);
}

TEST(EditorSave, AMissingManifestIsMadeAndABrokenOneIsLeftAlone) {
    TestFolder folder("nomanifest");
    EditorModel model;
    // The folder begins empty, so the manifest read below can only come from this call.
    ASSERT_EQ(model.Save(folder / "a.json", folder.path()), "");
    const LevelSetResult set = LoadLevelSet(folder / "manifest.json");
    ASSERT_TRUE(set.errors.empty());
    EXPECT_EQ(set.levels.size(), 1u);

    TestFolder broken("brokenmanifest");
    // The text breaks off, so it cannot be parsed. Writing a new manifest over it would lose
    // whatever entries a person could still rescue.
    TestFolder::Write(broken / "manifest.json", "{\"levels\": 3");
    std::string note;
    ASSERT_EQ(model.Save(broken / "b.json", broken.path(), &note), "") << "the level itself is saved";
    EXPECT_NE(note.find("is not a manifest"), std::string::npos) << note;
    // Compared as text, since no loader could read it.
    EXPECT_EQ(TestFolder::Read(broken / "manifest.json"), "{\"levels\": 3");
}

// A missing file is how a new level is begun, so it gives the default level; a file that is there
// but invalid gives no level, so that its contents are not replaced by a default one.
TEST(EditorLoad, AFileThatDoesNotExistIsAFreshLevelAndAnInvalidOneIsRefused) {
    TestFolder folder("load");
    std::string error;
    const auto fresh = LoadForEditing(folder / "none.json", error);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, NewEditorLevel());
    // The misspelt key must be refused by name. If unknown keys were skipped, the level would load
    // with a default width and nobody would be told.
    TestFolder::Write(folder / "bad.json", "{\"widht\": 3}");
    EXPECT_FALSE(LoadForEditing(folder / "bad.json", error));
    EXPECT_NE(error.find("widht"), std::string::npos) << error;
}

}  // namespace
