#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "app/editor/EditorWindow.hpp"
#include "board/LevelFile.hpp"
#include "tests/editor/EditorTestFolder.hpp"

namespace {

size_t EntryOf(EditorTool tool, int amount = 1) {
    const auto& palette = Palette();
    const auto it = std::find_if(palette.begin(), palette.end(),
                                 [&](const PaletteEntry& e) { return e.tool == tool && e.amount == amount; });
    EXPECT_NE(it, palette.end()) << ToString(tool) << " " << amount;
    return static_cast<size_t>(it - palette.begin());
}

// The editor in SDL's dummy video driver, driven by SDL events pushed as the mouse and
// keyboard would send them.
class EditorWindowTest : public testing::Test {
protected:
    void Open(const std::filesystem::path& file, bool fromFile, LevelProfile level = NewEditorLevel(),
              EditorWindowOptions options = Quiet()) {
        window_.reset();
        window_ = std::make_unique<EditorWindow>(file, levels_.path(), level, fromFile, options);
        ASSERT_TRUE(window_->isOpen()) << window_->error();
        Frames(2);
    }
    static EditorWindowOptions Quiet() {
        EditorWindowOptions options;
        options.difficulty = false;
        return options;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) window_->Frame();
    }
    void Button(Uint32 type, std::pair<int, int> at, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = at.first;
        e.button.y = at.second;
        SDL_PushEvent(&e);
    }
    void Move(std::pair<int, int> at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = at.first;
        e.motion.y = at.second;
        SDL_PushEvent(&e);
    }
    void Click(std::pair<int, int> at, Uint8 button = SDL_BUTTON_LEFT) {
        Move(at);
        Button(SDL_MOUSEBUTTONDOWN, at, button);
        Button(SDL_MOUSEBUTTONUP, at, button);
        Frames(1);
    }
    // Pressed at the first point, moved through the others, released at the last.
    void Drag(const std::vector<std::pair<int, int>>& path) {
        Move(path.front());
        Button(SDL_MOUSEBUTTONDOWN, path.front(), SDL_BUTTON_LEFT);
        Frames(1);
        for (const auto& p : path) {
            Move(p);
            Frames(1);
        }
        Button(SDL_MOUSEBUTTONUP, path.back(), SDL_BUTTON_LEFT);
        Frames(1);
    }
    // A click as a hand makes it, the button up a frame after it went down (as ImGui's buttons need).
    void SlowClick(std::pair<int, int> at) {
        Move(at);
        Button(SDL_MOUSEBUTTONDOWN, at, SDL_BUTTON_LEFT);
        Frames(1);
        Button(SDL_MOUSEBUTTONUP, at, SDL_BUTTON_LEFT);
        Frames(1);
    }
    void Choose(EditorTool tool, int amount = 1) { Click(window_->PaletteCentre(EntryOf(tool, amount))); }
    void Paint(EditorTool tool, int x, int row, int amount = 1) {
        Choose(tool, amount);
        Click(window_->CellCentre(x, row));
    }
    void Ctrl(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = KMOD_LCTRL;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Frames(1);
    }

    // Painted with the mouse on a fresh level: one of every kind of tool.
    void PaintSample() {
        Paint(EditorTool::Hole, 4, 4);
        Choose(EditorTool::Jelly, 2);
        std::vector<std::pair<int, int>> row6;
        for (int x = 0; x < 9; ++x) row6.push_back(window_->CellCentre(x, 6));
        Drag(row6);
        Paint(EditorTool::Block, 1, 1, 3);
        Paint(EditorTool::Weed, 2, 1);
        Paint(EditorTool::Branch, 3, 1);
        Paint(EditorTool::Colour, 7, 7, 3);
        Paint(EditorTool::CrossBomb, 7, 7);
        Paint(EditorTool::Stone, 6, 7);
        Paint(EditorTool::Generator, 4, 5);
        Paint(EditorTool::SugarExit, 0, 8);
        Choose(EditorTool::WallRight);
        Click(window_->EdgeCentre(2, 3, true));
        Click(window_->EdgeCentre(5, 2, false));
        Choose(EditorTool::Teleport);
        Drag({window_->CellCentre(0, 0), window_->CellCentre(0, 3), window_->CellCentre(0, 5)});
    }

    TestFolder levels_{"window", true};
    std::unique_ptr<EditorWindow> window_;
};

TEST_F(EditorWindowTest, PaintsALevelHitsAnErrorUndoesItSavesAndReloadsTheSameFile) {
    const auto file = levels_ / "painted.json";
    const size_t before = LoadLevelSet(levels_ / "manifest.json").levels.size();
    ASSERT_GT(before, 0u);
    Open(file, false);
    const LevelProfile& level = window_->model().level();

    PaintSample();
    EXPECT_FALSE(level.GetSlot(4, 4));
    for (int x = 0; x < 9; ++x) EXPECT_EQ(level.GetJelly(x, 6), 2) << x;
    EXPECT_EQ(level.GetBlock(1, 1), 3);
    EXPECT_EQ(level.GetBlock(2, 1), 4);
    EXPECT_EQ(level.GetBlock(3, 1), 5);
    EXPECT_EQ(level.GetChip(7, 7), 3);
    EXPECT_EQ(level.GetPowerup(7, 7), 1);
    EXPECT_EQ(level.GetChip(6, 7), 9);
    EXPECT_TRUE(level.GetGenerator(4, 5));
    EXPECT_TRUE(level.GetSugarDrop(0, 8));
    EXPECT_TRUE(level.GetWallV(2, 3));
    EXPECT_TRUE(level.GetWallH(5, 2));
    EXPECT_EQ(level.GetTeleport(0, 0), LevelProfile::TeleportNumber(0, 5));
    EXPECT_EQ(level.GetTeleport(0, 3), 0) << "a drag links its ends only";
    ASSERT_EQ(window_->shownCheck(), "valid") << window_->shownCheck();

    // A wall on the board's right edge: the loader names it and the cell is outlined.
    Choose(EditorTool::WallRight);
    Click(window_->EdgeCentre(8, 2, true));
    EXPECT_NE(window_->shownCheck().find("painted.json: wallV row 2, column 8"), std::string::npos) << window_->shownCheck();
    EXPECT_EQ(window_->outlined(), (std::pair{8, 2}));
    Ctrl(SDLK_s);
    EXPECT_NE(window_->status().find("not saved"), std::string::npos) << window_->status();
    EXPECT_FALSE(std::filesystem::exists(file));

    Ctrl(SDLK_z);
    EXPECT_EQ(window_->shownCheck(), "valid");
    EXPECT_FALSE(window_->outlined());
    Ctrl(SDLK_y);
    EXPECT_NE(window_->shownCheck(), "valid") << "redo brings the wall back";
    Ctrl(SDLK_z);
    const LevelProfile painted = level;

    Ctrl(SDLK_s);
    ASSERT_TRUE(std::filesystem::exists(file)) << window_->status();
    const std::string saved = TestFolder::Read(file);
    EXPECT_EQ(saved, *window_->model().Text());

    // The level set with it passes the game's loader, the new level last.
    const LevelSetResult set = LoadLevelSet(levels_ / "manifest.json");
    ASSERT_TRUE(set.errors.empty()) << set.errors.front();
    ASSERT_EQ(set.levels.size(), before + 1);
    LevelProfile listed = painted;
    listed.level = static_cast<int>(before + 1);
    EXPECT_EQ(set.levels.back(), listed);

    // Opened again: the same level, written as the same bytes.
    std::string error;
    const std::optional<LevelProfile> reloaded = LoadForEditing(file, error);
    ASSERT_TRUE(reloaded) << error;
    Open(file, true, *reloaded);
    EXPECT_EQ(window_->model().level(), painted);
    EXPECT_TRUE(window_->model().saved());
    Ctrl(SDLK_s);
    EXPECT_EQ(TestFolder::Read(file), saved);
    EXPECT_EQ(LoadLevelSet(levels_ / "manifest.json").levels.size(), before + 1) << "listed once";
}

TEST_F(EditorWindowTest, TheRightButtonTakesAwayAndTheWallToolTakesTheNearestEdge) {
    Open(levels_ / "edges.json", false);
    const LevelProfile& level = window_->model().level();
    Choose(EditorTool::WallRight);
    Click(window_->EdgeCentre(3, 3, false));  // the lower edge of (3, 3)
    const auto leftOf34 = window_->EdgeCentre(2, 4, true);
    Click({leftOf34.first + 4, leftOf34.second});  // inside (3, 4), by its left edge: the wall right of (2, 4)
    EXPECT_TRUE(level.GetWallH(3, 3));
    EXPECT_TRUE(level.GetWallV(2, 4));
    Click(window_->EdgeCentre(3, 3, false), SDL_BUTTON_RIGHT);
    EXPECT_FALSE(level.GetWallH(3, 3));
    Paint(EditorTool::Jelly, 5, 5, 4);
    Click(window_->CellCentre(5, 5), SDL_BUTTON_RIGHT);
    EXPECT_EQ(level.GetJelly(5, 5), 0);
    // Each click was its own step.
    EXPECT_EQ(window_->model().undoDepth(), 5u);
}

TEST_F(EditorWindowTest, TheScreenshotShowsTilesPiecesAndHoles) {
    Open(levels_ / "shot.json", false);
    Paint(EditorTool::Hole, 0, 0);
    Paint(EditorTool::Colour, 2, 2, 1);
    const auto png = levels_ / "shot.png";
    ASSERT_EQ(window_->Screenshot(png), "");
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    const auto pixel = [&](std::pair<int, int> at) {
        const Uint8* p = static_cast<const Uint8*>(shot->pixels) + at.second * shot->pitch + at.first * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto corner = [&](int x, int row) {
        const auto c = window_->CellCentre(x, row);
        const auto e = window_->EdgeCentre(x, row, true);
        return std::pair{c.first - (e.first - c.first) + 2, c.second - (e.first - c.first) + 2};
    };
    EXPECT_EQ(pixel(corner(1, 0)), (std::array<int, 3>{0x33, 0x2A, 0x66})) << "a plain tile";
    EXPECT_NE(pixel(corner(0, 0)), (std::array<int, 3>{0x2A, 0x22, 0x57})) << "a hole shows no tile";
    const auto red = pixel(window_->CellCentre(2, 2));
    EXPECT_GT(red[0], red[1] + 60) << "level colour 1 is drawn red";
    SDL_FreeSurface(shot);
}

// Play runs the level as it stands (unsaved) in the game's own window, a process of its
// own; the script plays its one move, declines more, and taps the end popup's Map button,
// which must bring the editor back with its level as it was.
TEST_F(EditorWindowTest, PlayRunsTheUnsavedLevelInTheGameAndTheEndPopupsMapComesBack) {
    const auto script = levels_ / "play.txt";
    TestFolder::Write(script, "play\nwait 2s\nclick ContinueButton\nwait 3s\nclick QuitButton\nwait 3000\n");
    EditorWindowOptions options = Quiet();
    options.playProgram = TESSAROO_PROGRAM;
    // The frame cap ends the game if the Map button did not: the status then says "closed".
    options.playArguments = {"--fast", "--script", script.string(), "--frames", "4000"};
    LevelProfile level;
    level.moveCount = 1;
    Open(levels_ / "tried.json", false, level, options);
    Paint(EditorTool::Jelly, 4, 4, 2);
    ASSERT_EQ(window_->shownCheck(), "valid");
    const LevelProfile before = window_->model().level();
    const unsigned revision = window_->model().revision();
    const size_t depth = window_->model().undoDepth();

    // Pressed and released within one frame, as a touchpad's tap comes: ImGui must still see it.
    Click(window_->PlayButtonCentre());
    Frames(1);
    ASSERT_TRUE(window_->playing()) << window_->status();
    Click(window_->CellCentre(0, 0));  // the editor only waits meanwhile
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (window_->playing() && std::chrono::steady_clock::now() < deadline) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(window_->playing()) << "the game never came back";
    EXPECT_NE(window_->status().find("back from playing: left the level"), std::string::npos) << window_->status();
    EXPECT_EQ(window_->model().level(), before);
    EXPECT_EQ(window_->model().revision(), revision);
    EXPECT_EQ(window_->model().undoDepth(), depth);
    EXPECT_FALSE(window_->model().saved());
    EXPECT_FALSE(std::filesystem::exists(levels_ / "tried.json")) << "playing does not save";

    // An invalid level is not played.
    Choose(EditorTool::WallRight);
    Click(window_->EdgeCentre(8, 2, true));
    ASSERT_NE(window_->shownCheck(), "valid");
    SlowClick(window_->PlayButtonCentre());
    EXPECT_FALSE(window_->playing());
}

// The pixels of a PNG file as RGBA rows; empty when it cannot be read.
std::vector<Uint8> Pixels(const std::filesystem::path& png, int& w, int& h) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return {};
    w = rgba->w;
    h = rgba->h;
    std::vector<Uint8> out;
    for (int y = 0; y < h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        out.insert(out.end(), row, row + w * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
}

// With the software renderer a frame redraws only the strips that changed (the board after an
// edit, the panel alone for new figures): what those frames leave on screen must be exactly
// what drawing the whole window gives.
TEST(EditorWindowRedraw, FramesThatRedrawPartsAddUpToTheWholeWindow) {
    TestFolder folder("window-redraw");
    EditorWindowOptions options;
    options.difficultySettings.program = TESSAROO_PROGRAM;
    options.difficultySettings.policy = PolicyKind::Random;
    options.difficultySettings.plays = 4;
    options.difficultySettings.jobs = 1;
    LevelProfile level;
    level.width = level.height = 8;
    EditorWindow window(folder / "r.json", folder.path(), level, false, options);
    ASSERT_TRUE(window.isOpen()) << window.error();
    const auto settle = [&] {
        for (int i = 0; i < 40; ++i) window.Frame();
    };
    settle();
    window.difficultyWorker()->Wait();
    settle();
    // Edits made without input redraw the board and the panel; the chip takes a cell's "?" away,
    // the teleport's line and the wall's picture reach past their cells.
    window.model().Paint(EditorTool::Jelly, 3, 3, true, 2);
    settle();
    window.model().Paint(EditorTool::Colour, 4, 4, true, 2);
    window.model().Paint(EditorTool::Teleport, 0, 0, true, 1, {5, 6});
    window.model().Paint(EditorTool::WallRight, 6, 2);
    window.Frame();
    window.difficultyWorker()->Wait();
    settle();
    // Figures that arrive once the board is drawn redraw the panel alone, over the board's marks.
    DifficultyWorker::Settings more = window.difficultyWorker()->settings();
    more.plays = 6;
    window.difficultyWorker()->SetSettings(more);
    window.difficultyWorker()->Request(window.model().level(), window.model().revision());
    window.difficultyWorker()->Wait();
    settle();
    ASSERT_TRUE(window.difficulty() && window.difficulty()->complete());
    ASSERT_EQ(window.difficulty()->total, 6u);

    const auto shown = folder / "shown.png", whole = folder / "whole.png";
    ASSERT_EQ(window.ScreenAsShown(shown), "");
    ASSERT_EQ(window.Screenshot(whole), "");
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<Uint8> a = Pixels(shown, w1, h1), b = Pixels(whole, w2, h2);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(std::pair(w1, h1), std::pair(w2, h2));
    size_t differing = 0, first = a.size();
    for (size_t i = 0; i < a.size(); i += 4)
        if (!std::equal(a.begin() + static_cast<std::ptrdiff_t>(i), a.begin() + static_cast<std::ptrdiff_t>(i + 3),
                        b.begin() + static_cast<std::ptrdiff_t>(i))) {
            ++differing;
            first = std::min(first, i / 4);
        }
    EXPECT_EQ(differing, 0u) << "first at x " << first % static_cast<size_t>(w1) << ", y " << first / static_cast<size_t>(w1);
}

TEST(EditorWindowDifficulty, MeasuresEachValidChangeAndNoInvalidOne) {
    TestFolder folder("window-difficulty");
    EditorWindowOptions options;
    options.difficultySettings.program = TESSAROO_PROGRAM;
    options.difficultySettings.policy = PolicyKind::Random;
    options.difficultySettings.plays = 2;
    options.difficultySettings.jobs = 1;
    LevelProfile small;
    small.width = small.height = 6;
    small.moveCount = 3;
    EditorWindow window(folder / "d.json", folder.path(), small, false, options);
    ASSERT_TRUE(window.isOpen()) << window.error();
    window.Frame();
    window.difficultyWorker()->Wait();
    ASSERT_TRUE(window.difficulty());
    EXPECT_EQ(window.difficulty()->revision, window.model().revision());

    window.model().SetMoveCount(4);
    window.Frame();  // the change is asked for here
    window.difficultyWorker()->Wait();
    const unsigned measured = window.model().revision();
    ASSERT_EQ(window.difficulty()->revision, measured);
    EXPECT_EQ(window.difficulty()->total, 2u);

    window.model().Paint(EditorTool::WallRight, 5, 0);  // invalid: nothing to measure
    window.Frame();
    window.difficultyWorker()->Wait();
    EXPECT_FALSE(window.difficultyWorker()->busy());
    EXPECT_EQ(window.difficulty()->revision, measured) << "the last valid level's figures stay";
}

}  // namespace
