#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/LevelProfile.hpp"

// What the mouse paints with. Each tool sets one thing on a cell; painting with
// `on` false takes that thing away again (the right button in the window).
enum class EditorTool {
    Cell,       // a cell (off: a hole)
    Hole,       // no cell (off: a cell)
    Erase,      // the cell back to a plain one: no content, no walls, no links
    Jelly,      // jelly of `amount` layers, 1 to 9
    Block,      // a block of `amount` hits, 1 to 3
    Weed,
    Branch,
    Stone,
    Colour,     // a chip of level colour `amount`, 1 to 6
    RandomChip,
    NoChip,
    CrossBomb,
    SimpleBomb,
    ColourBomb,
    WallRight,  // the wall between the cell and the one to its right
    WallBelow,  // the wall between the cell and the one below it
    Teleport,   // a link from the cell to `target`
    Generator,
    SugarExit,
};

const char* ToString(EditorTool tool);

// The loader's verdict on the level as it stands: the message as a load would give
// it, and the cell it names when it names one (column, row from the top).
struct EditorCheck {
    std::string error;  // empty: the level is valid
    std::optional<std::pair<int, int>> cell;
    bool valid() const { return error.empty(); }
};

// The level being edited, its undo history and the loader's check of it. Every
// change goes through here, so the window is a thin view over it and the tests
// drive it without one.
class EditorModel {
public:
    static constexpr size_t kUndoSteps = 256;

    // `sourceName` labels the check's messages (the file's name).
    // `fromFile`: the level is what its file holds, so it counts as saved.
    explicit EditorModel(LevelProfile level = {}, std::string sourceName = "level", bool fromFile = false);

    const LevelProfile& level() const { return level_; }
    const EditorCheck& check() const { return check_; }
    // Bumped by every change, undo and redo: what a background job computed for an
    // older revision is out of date.
    unsigned revision() const { return revision_; }

    // One mouse stroke is one undo step, however many cells it paints.
    void BeginStroke();
    void EndStroke();
    // Cells outside the board are ignored. `amount` is the jelly, block or colour
    // number; `target` the teleport's target cell.
    void Paint(EditorTool tool, int x, int row, bool on = true, int amount = 1, std::pair<int, int> target = {0, 0});

    // Side panel settings. Consecutive changes of one setting (typing 2 then 25) are
    // one undo step. Sizes are clamped to 1 to 12; the other numbers go to the loader
    // as they are, which names any it refuses.
    void SetSize(int width, int height);
    void SetChipCount(int count);
    void SetTarget(FieldTarget target);
    void SetLimitation(Limitation limitation);
    void SetMoveCount(int moves);
    void SetDuration(int seconds);
    void SetStarScore(int star, int score);  // star 0, 1 or 2
    void SetColourGoal(int colour, int count);  // colour 0 to 5
    void SetSugarGoal(int count);
    void SetStonePortion(float portion);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    bool Undo();
    bool Redo();
    size_t undoDepth() const { return undo_.size(); }

    // The level in the level format, or nothing when the check fails.
    std::optional<std::string> Text() const;

    // Writes the level to `file` when it is valid (never otherwise), through a file
    // beside it renamed over it, so a failed write leaves the old file whole. When the
    // file is new and lies inside `levelsDir`, its name is added to the folder's
    // manifest.json (made when missing). Empty on success, else what went wrong;
    // `note` says what was done with the manifest.
    std::string Save(const std::filesystem::path& file, const std::filesystem::path& levelsDir, std::string* note = nullptr);
    // True when nothing changed since the last save (or the load).
    bool saved() const { return savedLevel_ && *savedLevel_ == level_; }

private:
    template <typename Change>
    void Apply(const std::string& key, Change&& change);
    void Recheck();

    LevelProfile level_;
    std::string sourceName_;
    EditorCheck check_;
    std::vector<LevelProfile> undo_;
    std::vector<LevelProfile> redo_;
    std::string lastKey_;  // the setting or stroke the newest undo step belongs to
    unsigned strokes_ = 0;
    bool inStroke_ = false;
    unsigned revision_ = 0;
    std::optional<LevelProfile> savedLevel_;  // as last loaded or saved; none for a new file
};

// The editor's starting level for a file that does not exist yet.
LevelProfile NewEditorLevel();

// Loads `file` for editing: the level, a fresh one when the file does not exist,
// or nothing with `error` saying why the file cannot be edited (unreadable or invalid).
std::optional<LevelProfile> LoadForEditing(const std::filesystem::path& file, std::string& error);

// Adds `file` to the manifest of `levelsDir` (made when missing) unless it is listed
// already. Empty on success or when already listed, else what went wrong.
std::string AddToManifest(const std::filesystem::path& file, const std::filesystem::path& levelsDir, bool* added = nullptr);
