#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/EditorDifficulty.hpp"
#include "app/editor/EditorModel.hpp"

typedef union SDL_Event SDL_Event;

// A palette entry: the tool and its number (jelly layers, block hits, level colour).
struct PaletteEntry {
    EditorTool tool;
    int amount = 1;
    const char* picture;  // the game's picture shown on the entry; "" for none
    const char* label;    // the tool tip
};

// Every entry of the palette, in its order (three a row, top to bottom).
const std::vector<PaletteEntry>& Palette();

struct EditorWindowOptions {
    int width = 1280;
    int height = 800;
    bool difficulty = true;  // measure the level in the background after each change
    DifficultyWorker::Settings difficultySettings{};
    // Play runs `playProgram run --window LEVEL.json` and these after it (tests add a script).
    std::filesystem::path playProgram = ThisProgram();
    std::vector<std::string> playArguments;
};

// The editor's window: the palette on the left, the board in the middle drawn with the
// game's pictures, and the side panel (Dear ImGui) on the right, over an EditorModel.
// Left button paints with the palette's tool, right button takes that tool's thing away;
// a teleport is a drag from its source to its target; the wall tool takes the cell edge
// nearest the pointer. Ctrl+Z undoes, Ctrl+Y (or Ctrl+Shift+Z) redoes, Ctrl+S saves.
class EditorWindow {
public:
    EditorWindow(std::filesystem::path file, std::filesystem::path levelsDir, LevelProfile level, bool fromFile,
                 EditorWindowOptions options = {});
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    bool isOpen() const;
    const std::string& error() const;

    // Handles the queued events and draws one frame; false once the window was closed.
    bool Frame();
    // Frames until closed.
    void Run();

    EditorModel& model();
    // What the panel shows of the last save or refusal.
    const std::string& status() const;
    // The panel's validation line, as drawn in the last frame.
    const std::string& shownCheck() const;
    std::optional<DifficultyFigures> difficulty() const;
    DifficultyWorker* difficultyWorker();

    // The level is being played in the game's window (Play); the editor waits, drawing.
    bool playing() const;

    // Window points: the centre of the Play button (as last drawn), of a cell, of a cell's edge (right or below), of a palette entry.
    std::pair<int, int> CellCentre(int x, int row) const;
    std::pair<int, int> EdgeCentre(int x, int row, bool right) const;
    std::pair<int, int> PaletteCentre(size_t entry) const;
    std::pair<int, int> PlayButtonCentre() const;
    // The outlined cell of the last frame, if any.
    std::optional<std::pair<int, int>> outlined() const;

    // How long each frame's work took (events, panel, drawing, presenting), in milliseconds.
    const std::vector<double>& frameWorkMs() const;

    // Saves the next drawn frame as PNG; empty on success.
    std::string Screenshot(const std::filesystem::path& png);
    // Saves the window's pixels as the frames so far left them, drawing nothing; empty on
    // success. With the software renderer, whose frames redraw only what changed, it shows
    // what those partial redraws add up to.
    std::string ScreenAsShown(const std::filesystem::path& png);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
