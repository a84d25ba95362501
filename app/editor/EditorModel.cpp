/*
 * Holds an edited level with its undo history and a verdict gained by writing the level out and
 * parsing it back. The setters and Paint pass Apply a small change; Apply copies the level,
 * changes it, and when something differs records the copy, raises the revision and calls Recheck.
 * Undo and Redo move whole levels between two stacks and recheck as well. Text and Save give
 * nothing out while the check holds an error, so the verdict must follow each change of the level.
 * A first save of a file also goes through AddToManifest, whose failure is reported but does not
 * undo the save.
 */
#include "app/editor/EditorModel.hpp"

#include <algorithm>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "board/Colours.hpp"
#include "board/LevelFile.hpp"

namespace fs = std::filesystem;

namespace {

// Tested against the current width and height, so after the board shrinks the cells cut off count
// as outside.
bool Inside(const LevelProfile& p, int x, int row) { return x >= 0 && row >= 0 && x < p.width && row < p.height; }

// The cell a loader message names: "row R, column C" in layers and teleports, or
// "cell (x, row)" where a teleport names its ends.
std::optional<std::pair<int, int>> NamedCell(const std::string& message) {
    static const std::regex rowColumn(R"(row (\d+), column (\d+))");
    static const std::regex cell(R"(cell \((\d+), (\d+)\))");
    std::smatch m;
    // The message names the row first but the result is column then row, hence the swapped groups:
    // "row 3, column 5" gives {5, 3}. The other form already has the column first.
    if (std::regex_search(message, m, rowColumn)) return std::pair{std::stoi(m[2]), std::stoi(m[1])};
    if (std::regex_search(message, m, cell)) return std::pair{std::stoi(m[1]), std::stoi(m[2])};
    return std::nullopt;
}

// Written beside the target and renamed over it: a write that fails half way leaves the old file.
std::string WriteWhole(const fs::path& file, const std::string& text) {
    // The suffix is added to the whole name, "a.json" becoming "a.json.saving", which keeps both
    // files in one folder so that the rename does not cross file systems.
    fs::path temporary = file;
    temporary += ".saving";
    {
        // The inner scope closes the stream before the rename. The flush is tested too, because a
        // full disk may show only when the buffered text is really written.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush()) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return "cannot write " + file.string();
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot write " + file.string() + ": " + error.message();
    }
    return {};
}

}  // namespace

const char* ToString(EditorTool tool) {
    switch (tool) {
        case EditorTool::Cell: return "cell";
        case EditorTool::Hole: return "hole";
        case EditorTool::Erase: return "erase";
        case EditorTool::Jelly: return "jelly";
        case EditorTool::Block: return "block";
        case EditorTool::Weed: return "weed";
        case EditorTool::Branch: return "branch";
        case EditorTool::Stone: return "stone";
        case EditorTool::Colour: return "colour";
        case EditorTool::RandomChip: return "random chip";
        case EditorTool::NoChip: return "no chip";
        case EditorTool::CrossBomb: return "cross bomb";
        case EditorTool::SimpleBomb: return "simple bomb";
        case EditorTool::ColourBomb: return "colour bomb";
        case EditorTool::WallRight: return "wall right";
        case EditorTool::WallBelow: return "wall below";
        case EditorTool::Teleport: return "teleport";
        case EditorTool::Generator: return "generator";
        case EditorTool::SugarExit: return "sugar exit";
    }
    return "?";
}

EditorModel::EditorModel(LevelProfile level, std::string sourceName, bool fromFile)
    : level_(std::move(level)), sourceName_(std::move(sourceName)) {
    // Copied from level_, as the parameter has been moved from by now. Without fromFile nothing is
    // stored, and saved() stays false until the first Save.
    if (fromFile) savedLevel_ = level_;
    Recheck();
}

// Keeps the undo history for every setter and for Paint. With the key "moveCount", a change to 2
// stores the level from before it; a change to 25 right after finds the same key and stores
// nothing, so one Undo goes back past both.
template <typename Change>
void EditorModel::Apply(const std::string& key, Change&& change) {
    LevelProfile before = level_;
    change(level_);
    // A change with no effect, such as painting a cell with what it already has, must not cost an
    // undo step, drop the redo levels or raise the revision.
    if (level_ == before) return;
    // A change of the same setting (or stroke) as the newest step joins that step.
    if (key.empty() || key != lastKey_ || undo_.empty()) {
        // The stored level is the one before the change. Beyond kUndoSteps the oldest is dropped
        // from the front.
        undo_.push_back(std::move(before));
        if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
    }
    lastKey_ = key;
    // The levels kept for redo followed from the state just left, so they no longer fit after a
    // new change.
    redo_.clear();
    ++revision_;
    Recheck();
}

// Tests the level in two stages: WriteLevel throws for what cannot be put into text, and
// ParseLevel refuses what a load would refuse. The old verdict is cleared first, so a valid level
// ends with an empty error and no cell.
void EditorModel::Recheck() {
    check_ = {};
    std::string text;
    try {
        text = WriteLevel(level_);
    } catch (const std::invalid_argument& e) {
        check_.error = sourceName_ + ": " + e.what();
        check_.cell = NamedCell(check_.error);
        return;
    }
    LevelLoadResult loaded = ParseLevel(text, sourceName_);
    if (loaded.profile) return;
    check_.error = loaded.error;
    // Only the part after the source's name: a file called "row 1, column 2.json" names no cell.
    const std::string tail = loaded.error.rfind(sourceName_, 0) == 0 ? loaded.error.substr(sourceName_.size()) : loaded.error;
    check_.cell = NamedCell(tail);
}

// The counter gives each stroke a key of its own, "stroke 1" then "stroke 2", so two strokes
// painted one after the other do not join into one step.
void EditorModel::BeginStroke() {
    inStroke_ = true;
    ++strokes_;
}

// Forgetting the key also ends a run of changes to one setting. The window calls this when a panel
// field is finished, with no stroke open, so that the next edit of the same field is a new undo
// step.
void EditorModel::EndStroke() {
    inStroke_ = false;
    lastKey_.clear();
}

void EditorModel::Paint(EditorTool tool, int x, int row, bool on, int amount, std::pair<int, int> target) {
    if (!Inside(level_, x, row)) return;
    // Outside a stroke the key is empty, and each call that changes something becomes an undo step
    // of its own.
    const std::string key = inStroke_ ? "stroke " + std::to_string(strokes_) : std::string();
    Apply(key, [&](LevelProfile& p) {
        switch (tool) {
            case EditorTool::Cell: p.SetSlot(x, row, on); break;
            case EditorTool::Hole: p.SetSlot(x, row, !on); break;
            case EditorTool::Erase:
                // The slot is left alone, so erasing a hole keeps it a hole. Walls are stored on
                // the cell to their left or above, so this removes the right and lower ones; the
                // other two sides belong to the neighbours. Links that lead here from other cells
                // stay as well.
                p.SetChip(x, row, 0);
                p.SetJelly(x, row, 0);
                p.SetBlock(x, row, 0);
                p.SetPowerup(x, row, 0);
                p.SetGenerator(x, row, false);
                p.SetSugarDrop(x, row, false);
                p.SetTeleport(x, row, 0);
                p.SetWallV(x, row, false);
                p.SetWallH(x, row, false);
                break;
            // Turning the tool on gives at least one layer: an amount of 0 becomes 1 and 12
            // becomes 9. Taking the layers away needs `on` false.
            case EditorTool::Jelly: p.SetJelly(x, row, on ? std::clamp(amount, 1, 9) : 0); break;
            case EditorTool::Block: p.SetBlock(x, row, on ? std::clamp(amount, 1, 3) : 0); break;
            // Weed and branch share the block layer with the blocks of 1 to 3 hits, so painting
            // one of them replaces the other.
            case EditorTool::Weed: p.SetBlock(x, row, on ? 4 : 0); break;
            case EditorTool::Branch: p.SetBlock(x, row, on ? 5 : 0); break;
            // In the chip layer 9 is a stone, 1 to kColourCount are colours, -1 is no chip and 0
            // is a random chip, which is what taking a chip away leaves.
            case EditorTool::Stone: p.SetChip(x, row, on ? 9 : 0); break;
            case EditorTool::Colour: p.SetChip(x, row, on ? std::clamp(amount, 1, kColourCount) : 0); break;
            case EditorTool::RandomChip: p.SetChip(x, row, 0); break;
            case EditorTool::NoChip: p.SetChip(x, row, on ? -1 : 0); break;
            case EditorTool::CrossBomb: p.SetPowerup(x, row, on ? 1 : 0); break;
            case EditorTool::SimpleBomb: p.SetPowerup(x, row, on ? 2 : 0); break;
            case EditorTool::ColourBomb: p.SetPowerup(x, row, on ? 3 : 0); break;
            case EditorTool::WallRight: p.SetWallV(x, row, on); break;
            case EditorTool::WallBelow: p.SetWallH(x, row, on); break;
            case EditorTool::Teleport: {
                // A target off the board, or the cell itself, removes an existing link instead of
                // keeping it, since 0 stands for no teleport.
                const bool link = on && Inside(p, target.first, target.second) && target != std::pair{x, row};
                p.SetTeleport(x, row, link ? LevelProfile::TeleportNumber(target.first, target.second) : 0);
                break;
            }
            case EditorTool::Generator: p.SetGenerator(x, row, on); break;
            case EditorTool::SugarExit: p.SetSugarDrop(x, row, on); break;
        }
    });
}

void EditorModel::SetSize(int width, int height) {
    Apply("size", [&](LevelProfile& p) {
        // Clamped here rather than left to the check, because the board is drawn and searched by
        // these numbers. The layers are not cleared by this change.
        p.width = std::clamp(width, 1, LevelProfile::maxSize);
        p.height = std::clamp(height, 1, LevelProfile::maxSize);
    });
}
void EditorModel::SetChipCount(int count) {
    Apply("chipCount", [&](LevelProfile& p) { p.chipCount = count; });
}
void EditorModel::SetTarget(FieldTarget target) {
    Apply("target", [&](LevelProfile& p) { p.target = target; });
}
void EditorModel::SetLimitation(Limitation limitation) {
    Apply("limitation", [&](LevelProfile& p) { p.limitation = limitation; });
}
void EditorModel::SetMoveCount(int moves) {
    Apply("moveCount", [&](LevelProfile& p) { p.moveCount = moves; });
}
void EditorModel::SetDuration(int seconds) {
    // The key is only compared with other keys and shown nowhere; it just has to differ from those
    // of the other settings.
    Apply("duraction", [&](LevelProfile& p) { p.duraction = seconds; });
}
void EditorModel::SetStarScore(int star, int score) {
    if (star < 0 || star > 2) return;
    // Each star has its own key, so editing the first and then the second star gives two undo
    // steps. A star outside 0 to 2 was turned away above, before it could index the array.
    Apply("star " + std::to_string(star), [&](LevelProfile& p) {
        int* stars[] = {&p.firstStarScore, &p.secondStarScore, &p.thirdStarScore};
        *stars[star] = score;
    });
}
void EditorModel::SetColourGoal(int colour, int count) {
    if (colour < 0 || colour > 5) return;
    Apply("colour goal " + std::to_string(colour),
          [&](LevelProfile& p) { p.countOfEachTargetCount[static_cast<size_t>(colour)] = count; });
}
void EditorModel::SetSugarGoal(int count) {
    Apply("sugar goal", [&](LevelProfile& p) { p.targetSugarDropsCount = count; });
}
void EditorModel::SetStonePortion(float portion) {
    Apply("stonePortion", [&](LevelProfile& p) { p.stonePortion = portion; });
}

// Moves the current level to the redo stack before taking the stored one, so no copy is made. The
// revision goes up here too, never back: undoing at revision 5 gives 6, and figures computed for 5
// count as out of date.
bool EditorModel::Undo() {
    if (undo_.empty()) return false;
    redo_.push_back(std::move(level_));
    level_ = std::move(undo_.back());
    undo_.pop_back();
    // Without this a further change of the same setting would join a step that has just been
    // undone.
    lastKey_.clear();
    ++revision_;
    Recheck();
    return true;
}

bool EditorModel::Redo() {
    if (redo_.empty()) return false;
    // No trimming is needed: each redo level came from taking one off the undo stack, so both
    // together stay within kUndoSteps.
    undo_.push_back(std::move(level_));
    level_ = std::move(redo_.back());
    redo_.pop_back();
    lastKey_.clear();
    ++revision_;
    Recheck();
    return true;
}

std::optional<std::string> EditorModel::Text() const {
    if (!check_.valid()) return std::nullopt;
    // Recheck has already written this same level without an exception, or the check above would
    // have failed.
    return WriteLevel(level_);
}

std::string EditorModel::Save(const fs::path& file, const fs::path& levelsDir, std::string* note) {
    const std::optional<std::string> text = Text();
    if (!text) return "not saved: " + check_.error;
    std::error_code ignored;
    // Asked before the write, which creates the file. An existing file is not offered to the
    // manifest again.
    const bool isNew = !fs::exists(file, ignored);
    if (std::string error = WriteWhole(file, *text); !error.empty()) return error;
    // Set only after the write succeeded. saved() compares contents, so undoing back to this level
    // counts as saved again.
    savedLevel_ = level_;
    if (note) note->clear();
    if (!isNew) return {};
    bool added = false;
    // The level is on disk by now, so trouble with the manifest goes into the note and the save
    // still reports success.
    std::string error = AddToManifest(file, levelsDir, &added);
    if (note && error.empty() && added) *note = "added to " + (levelsDir / "manifest.json").string();
    if (note && !error.empty()) *note = error;
    return {};
}

LevelProfile NewEditorLevel() { return LevelProfile{}; }

std::optional<LevelProfile> LoadForEditing(const fs::path& file, std::string& error) {
    std::error_code ignored;
    if (!fs::exists(file, ignored)) return NewEditorLevel();
    LevelLoadResult loaded = LoadLevelFile(file);
    if (!loaded.profile) error = loaded.error;
    // Empty when the loader refused the file, with `error` set; for a file that does not exist
    // `error` is left untouched.
    return loaded.profile;
}

std::string AddToManifest(const fs::path& file, const fs::path& levelsDir, bool* added) {
    if (added) *added = false;
    std::error_code error;
    // Both paths are resolved before they are compared, so links and ".." parts do not matter. A
    // file "levels/pack/a.json" in the folder "levels" is listed as "pack/a.json"; one that is
    // reached only through ".." lies outside and is refused.
    const fs::path folder = fs::weakly_canonical(levelsDir, error);
    const fs::path level = fs::weakly_canonical(fs::absolute(file, error), error);
    if (error) return "the manifest is left as it is: " + error.message();
    const fs::path relative = level.lexically_relative(folder);
    const bool inside = !relative.empty() && relative.is_relative() &&
                        std::none_of(relative.begin(), relative.end(), [](const fs::path& c) { return c == ".."; });
    if (!inside)
        return "the manifest is left as it is: " + file.string() + " is not inside the level folder " + levelsDir.string();

    const fs::path manifest = levelsDir / "manifest.json";
    // An empty manifest to start from, replaced when the file exists. The ordered kind of JSON
    // keeps the keys of an existing file in their order when it is written back.
    nlohmann::ordered_json root = {{"levels", nlohmann::ordered_json::array()}};
    if (fs::exists(manifest, error)) {
        std::ifstream in(manifest, std::ios::binary);
        // With exceptions off, a syntax error gives a discarded value. Anything but an object with
        // a "levels" array is refused, because writing it back could lose what the file holds.
        root = nlohmann::ordered_json::parse(in, nullptr, false);
        if (!in || root.is_discarded() || !root.is_object() || !root.contains("levels") || !root["levels"].is_array())
            return "the manifest is left as it is: " + manifest.string() + " is not a manifest ({\"levels\": [...]})";
    }
    const std::string name = relative.generic_string();
    // Listed names are normalised first, so "./a.json" counts as "a.json". Entries that are not
    // strings are skipped here and kept in the file.
    for (const auto& entry : root["levels"])
        if (entry.is_string() && fs::path(entry.get<std::string>()).lexically_normal() == fs::path(name)) return {};
    root["levels"].push_back(name);
    if (std::string written = WriteWhole(manifest, root.dump(2) + "\n"); !written.empty()) return written;
    if (added) *added = true;
    return {};
}
