/*
 * Draws a palette, a board and a settings panel side by side in an SDL window and turns mouse and
 * keys into changes of the model. Each Frame handles the waiting events, looks whether a running
 * play has ended, passes a new revision to the difficulty worker and then draws the strips whose
 * counters are above zero. Palette and board are drawn with SDL calls, the panel with Dear ImGui
 * on top of them. The renderer stays null when opening fails, and then Frame does nothing and
 * returns false. While a play runs, input to the editor is dropped.
 */
#include "app/editor/EditorWindow.hpp"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <tuple>

#include "app/editor/EditorPlay.hpp"
#include "board/Colours.hpp"
#include "platform/sdl/SdlTextures.hpp"
#include "platform/sdl/SvgPictures.hpp"

#ifndef TESSAROO_CONTENT_DIR
// Used when the build defines no folder; being relative, it is looked up from the working
// directory.
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace fs = std::filesystem;

namespace {

// The window's strips, as bits of what a frame redraws.
constexpr unsigned kPanelStrip = 1, kBoardStrip = 2, kPaletteStrip = 4, kAllStrips = 7;
constexpr int kTile = 44;           // a palette entry, in window points
constexpr int kPaletteColumns = 3;
constexpr int kMargin = 14;
constexpr int kPanelWidth = 420;
constexpr int kLargestCell = 64;
constexpr float kPicturePixels = 64.0f;  // raster size of one cell's picture; drawn scaled to the cell
constexpr const char* kFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";
// Level colours 1 to 6 as the editor shows them; each play deals its own.
constexpr std::array<const char*, kColourCount> kColourNames = {"Red", "Green", "Blue", "Yellow", "Purple", "Orange"};
// The panel casts the position in this list straight to FieldTarget, so the order must be that of
// the enum.
constexpr std::array<const char*, 5> kTargetNames = {"Score", "Jelly", "Block", "Color", "SugarDrop"};
// In the order of PolicyKind, for the same cast.
constexpr std::array<const char*, 3> kPolicyNames = {"random", "greedy", "lookahead"};

struct Colour {
    Uint8 r, g, b, a = 255;
};
constexpr Colour kBackdropTop{0x1B, 0x14, 0x40};
constexpr Colour kBackdropBottom{0x3A, 0x1F, 0x6B};
constexpr Colour kBoardPanel{0x0E, 0x0A, 0x26, 178};
// ImGui's dark window colour over the backdrop, filled opaque: a software renderer blends a
// window-sized triangle pair slowly.
constexpr Colour kPanelBack{0x11, 0x10, 0x14};
constexpr Colour kTileA{0x2A, 0x22, 0x57};
constexpr Colour kTileB{0x33, 0x2A, 0x66};
constexpr Colour kSelected{0xFF, 0xC9, 0x28};
constexpr Colour kProblem{0xFF, 0x3B, 0x4E};
constexpr Colour kGenerator{0x7E, 0xE0, 0x5A, 220};
constexpr Colour kLink{0x9C, 0xC8, 0xFF, 230};

void SetColour(SDL_Renderer* r, Colour c) { SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a); }

// An opaque colour is filled without blending: the same pixels, and a software renderer fills
// it several times faster.
void FillRect(SDL_Renderer* r, SDL_Rect rect, Colour c) {
    // Blending is switched on again after an opaque fill, because the translucent fills, lines and
    // triangles drawn later count on it.
    SetColour(r, c);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(r, &rect);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void Outline(SDL_Renderer* r, SDL_Rect rect, Colour c, int thickness) {
    SetColour(r, c);
    // The rings go inward, so the outline stays within the rectangle: thickness 3 on 40 points
    // draws squares of 40, 38 and 36.
    for (int i = 0; i < thickness; ++i) {
        SDL_Rect ring{rect.x + i, rect.y + i, rect.w - 2 * i, rect.h - 2 * i};
        SDL_RenderDrawRect(r, &ring);
    }
}

SDL_Vertex Vertex(float x, float y, Colour c) {
    return SDL_Vertex{{x, y}, {c.r, c.g, c.b, c.a}, {0, 0}};
}

// The picture of a chip code with a bomb code on it; "" for none.
std::string ChipPicture(int chip, int powerup) {
    // Chip codes count colours from 1, so code 3 takes entry 2, "Blue". The codes 0, -1 and 9 have
    // no colour and leave this null.
    const char* colour = chip >= 1 && chip <= kColourCount ? kColourNames[static_cast<size_t>(chip - 1)] : nullptr;
    // The bomb is tested before the chip because its picture takes the place of the chip's.
    switch (powerup) {
        // A bomb on a random chip, a stone or no chip takes one of the play's colours.
        case 1: return std::string("CrossBomb") + (colour ? colour : "Blue");
        case 2: return std::string("SimpleBomb") + (colour ? colour : "Blue");
        case 3: return std::string("ColorBomb") + (colour ? colour : "Blue");
        default: break;
    }
    if (colour) return std::string("SimpleChip") + colour;
    if (chip == 9) return "Stone";
    return "";
}

std::string BlockPicture(int block) {
    // The same codes that the model's Paint writes into the block layer; 0 has no picture.
    if (block >= 1 && block <= 3) return "Block" + std::to_string(block);
    if (block == 4) return "Weed";
    if (block == 5) return "Branch";
    return "";
}

}  // namespace

const std::vector<PaletteEntry>& Palette() {
    // Built once, at the first call, and constant from then on, so an entry's index can serve as
    // the selection.
    static const std::vector<PaletteEntry> entries = [] {
        std::vector<PaletteEntry> e = {
            {EditorTool::Cell, 1, "SlotEmpty", "cell (right button: hole)"},
            {EditorTool::Hole, 1, "", "hole (right button: cell)"},
            {EditorTool::Erase, 1, "", "erase: the cell back to a plain one"},
        };
        // The entries are given pointers into these strings, so the strings are static and live as
        // long as the list does.
        static const std::array<std::string, 9> jellyNames = [] {
            std::array<std::string, 9> n;
            for (int i = 0; i < 9; ++i) n[static_cast<size_t>(i)] = "Jelly" + std::to_string(i + 1);
            return n;
        }();
        static const std::array<std::string, 9> jellyLabels = [] {
            std::array<std::string, 9> n;
            for (int i = 0; i < 9; ++i) n[static_cast<size_t>(i)] = "jelly, " + std::to_string(i + 1) + (i ? " layers" : " layer");
            return n;
        }();
        for (int i = 0; i < 9; ++i)
            e.push_back({EditorTool::Jelly, i + 1, jellyNames[static_cast<size_t>(i)].c_str(),
                         jellyLabels[static_cast<size_t>(i)].c_str()});
        e.push_back({EditorTool::Block, 1, "Block1", "block, 1 hit"});
        e.push_back({EditorTool::Block, 2, "Block2", "block, 2 hits"});
        e.push_back({EditorTool::Block, 3, "Block3", "block, 3 hits"});
        e.push_back({EditorTool::Weed, 1, "Weed", "weed"});
        e.push_back({EditorTool::Branch, 1, "Branch", "branch"});
        e.push_back({EditorTool::Stone, 1, "Stone", "stone"});
        static const std::array<std::string, kColourCount> chipNames = [] {
            std::array<std::string, kColourCount> n;
            for (size_t i = 0; i < n.size(); ++i) n[i] = std::string("SimpleChip") + kColourNames[i];
            return n;
        }();
        static const std::array<const char*, kColourCount> chipLabels = {"level colour 1", "level colour 2", "level colour 3",
                                                              "level colour 4", "level colour 5", "level colour 6"};
        for (int i = 0; i < kColourCount; ++i)
            e.push_back({EditorTool::Colour, i + 1, chipNames[static_cast<size_t>(i)].c_str(), chipLabels[static_cast<size_t>(i)]});
        e.push_back({EditorTool::RandomChip, 1, "", "random chip"});
        e.push_back({EditorTool::NoChip, 1, "", "no chip at the start"});
        e.push_back({EditorTool::CrossBomb, 1, "CrossBombBlue", "cross bomb"});
        e.push_back({EditorTool::SimpleBomb, 1, "SimpleBombBlue", "simple bomb"});
        e.push_back({EditorTool::ColourBomb, 1, "ColorBombBlue", "colour bomb"});
        // One entry serves both wall tools: PaintAt looks at the pointer and picks the right or
        // the lower wall.
        e.push_back({EditorTool::WallRight, 1, "Wall", "wall: on the cell edge nearest the pointer"});
        e.push_back({EditorTool::Teleport, 1, "TeleportIn", "teleport: drag from source to target"});
        e.push_back({EditorTool::Generator, 1, "", "generator: new chips enter here"});
        e.push_back({EditorTool::SugarExit, 1, "SugarDrop", "sugar exit"});
        return e;
    }();
    return entries;
}

struct EditorWindow::Impl {
    fs::path file;
    fs::path levelsDir;
    EditorWindowOptions options;
    EditorModel model;
    std::string error;
    std::string status;
    // The verdict as the panel last showed it; empty until the panel has been built once.
    std::string shownCheck;
    // The cell the check named when the board was last drawn, set even if it lies outside the
    // board.
    std::optional<std::pair<int, int>> outlined;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::SvgPictures> pictures;
    std::unique_ptr<engine::SdlTextures> textures;
    ImGuiContext* imgui = nullptr;
    bool closed = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    size_t selected = 0;
    // The pointer as the events tell it: events pushed by scripts and tests do not move SDL's own.
    int mouseX = -1, mouseY = -1;
    // Indexed by SDL's button number less one, so the left button is 0.
    std::array<bool, 3> held{};
    // A button that went down on the panel since the last drawn frame: ImGui reads the buttons
    // once a frame, so a click whose release came in the same frame (a touchpad's tap) is shown
    // to it held for one frame and released in the next.
    std::array<bool, 3> pressedOnPanel{};
    bool panelHolds = false;    // a press that began over the panel: ImGui's until released
    bool stroke = false;        // painting the board
    bool strokeOn = true;       // left button: paint; right: take away
    std::optional<std::pair<int, int>> lastPainted;  // cell or edge code of the stroke's last paint
    std::optional<std::pair<int, int>> teleportFrom;
    std::string screenshot;
    std::string screenshotError;

    std::unique_ptr<DifficultyWorker> worker;
    // The highest number stands for "nothing asked yet", so the first Measure sees a difference
    // from revision 0.
    unsigned requested = ~0u;
    GamePlay play;
    // Window position of the Play button's middle, known once the panel has been built.
    std::pair<int, int> playButton{-1, -1};
    std::vector<double> frameWorkMs;
    // Textures made at their drawn size wait for ten drawn frames of it: that many and a few more.
    static constexpr int kSettleFrames = 16;
    static constexpr int kBriefFrames = 2;
    // Frames each strip (palette, board, panel: bits 2, 1, 0) is still to be drawn; all at first.
    std::array<int, 3> settle{kSettleFrames, kSettleFrames, kSettleFrames};
    // The software renderer draws into the window's own pixels, which stay from frame to frame:
    // a frame redraws only the strips that changed. Other renderers draw every frame whole.
    bool keepsPixels = false;
    // A picture of the strip being drawn came scaled from the shared raster: the strip is drawn
    // again until its own raster replaces it (at most kSettleFrames frames running).
    bool provisional = false;
    // How many drawn frames in a row each strip needed a scaled picture; indexed like `settle`.
    std::array<int, 3> provisionalRun{};
    SDL_Texture* backdrop = nullptr;
    std::pair<int, int> backdropSize{0, 0};
    uint64_t drawnFrames = 0;
    // This and shownSelected start at values that do not occur, so the first frame counts as
    // changed.
    unsigned shownRevision = ~0u;
    size_t shownSelected = ~size_t{0};
    std::tuple<size_t, unsigned, std::string, bool> lastShown;

    Impl(fs::path f, fs::path dir, LevelProfile level, bool fromFile, EditorWindowOptions o)
        : file(std::move(f)), levelsDir(std::move(dir)), options(o),
          model(std::move(level), file.filename().string(), fromFile) {}

    ~Impl() {
        // The game and the measurement end first, while the rest of the window still stands. The
        // pointers below may be null, since a window that failed to open is destroyed here too.
        play.Stop();
        worker.reset();
        if (imgui) {
            ImGui::SetCurrentContext(imgui);
            ImGui_ImplSDLRenderer_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(imgui);
        }
        // Textures belong to the renderer and must go before it does. ImGui's renderer backend,
        // shut down above, owns a font texture and has the same need.
        textures.reset();
        if (backdrop) SDL_DestroyTexture(backdrop);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (window || renderer) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot start SDL's video: ") + SDL_GetError();
            return false;
        }
        // SDL reads this hint when a texture is created, so it is set before there are any. "1"
        // asks for linear filtering, which smooths scaled pictures.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        window = SDL_CreateWindow(("Tessaroo editor: " + file.filename().string()).c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, SDL_WINDOW_RESIZABLE);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        // The second try is for machines without a renderer that can wait for the display's
        // refresh.
        if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!window || !renderer) {
            error = std::string("cannot open the editor's window: ") + SDL_GetError();
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info{};
        // Decides whether Draw may leave strips out: what was drawn before is relied on only with
        // the software renderer.
        keepsPixels = SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::string_view(info.name) == "software";
        pictures = std::make_unique<engine::SvgPictures>(fs::path(TESSAROO_CONTENT_DIR) / "art", kPicturePixels);
        // The clock reads `started` through `this`, so Impl must stay at one address; EditorWindow
        // holds it by unique_ptr.
        textures = std::make_unique<engine::SdlTextures>(renderer, pictures.get(), [this] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        });

        IMGUI_CHECKVERSION();
        imgui = ImGui::CreateContext();
        ImGui::SetCurrentContext(imgui);
        ImGuiIO& io = ImGui::GetIO();
        // With no file names ImGui neither reads nor writes its settings and log files in the
        // working directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        std::error_code ignored;
        // Without this font ImGui falls back to the one built into it.
        if (fs::exists(kFont, ignored)) io.Fonts->AddFontFromFileTTF(kFont, 16.0f);
        ImGui_ImplSDL2_InitForSDLRenderer(window);
        ImGui_ImplSDLRenderer_Init(renderer);
        if (options.difficulty) worker = std::make_unique<DifficultyWorker>(options.difficultySettings);
        return true;
    }

    // Layout, in window points.
    int Width() const {
        // The size from the options stands in while there is no window.
        int w = options.width, h = options.height;
        if (window) SDL_GetWindowSize(window, &w, &h);
        return w;
    }
    int Height() const {
        int w = options.width, h = options.height;
        if (window) SDL_GetWindowSize(window, &w, &h);
        return h;
    }
    SDL_Rect PanelRect() const { return {Width() - kPanelWidth, 0, kPanelWidth, Height()}; }
    // With tiles of 44, three columns and margins of 14 this is 160 points.
    int PaletteWidth() const { return kPaletteColumns * kTile + 2 * kMargin; }
    int CellSize() const {
        const LevelProfile& p = model.level();
        // The largest square cell that fits both ways, within 8 and kLargestCell. In a window of
        // 1280 by 800 a board of 12 by 12 has 672 / 12 = 56 across and 772 / 12 = 64 down, so
        // cells are 56. The lower bound also covers a window too small for its strips, where the
        // room comes out negative.
        const int across = (Width() - kPanelWidth - PaletteWidth() - 2 * kMargin) / std::max(1, p.width);
        const int down = (Height() - 2 * kMargin) / std::max(1, p.height);
        return std::max(8, std::min({kLargestCell, across, down}));
    }
    SDL_Point BoardOrigin() const {
        const LevelProfile& p = model.level();
        const int cell = CellSize();
        const int left = PaletteWidth(), right = Width() - kPanelWidth;
        // Centred between palette and panel. In the example above the board is 672 wide in a gap
        // of 700, so it starts at 160 + 14 = 174, and at (800 - 672) / 2 = 64 from the top. A
        // board too large for the gap starts at its left edge and runs on to the right.
        return {left + std::max(0, (right - left - cell * p.width) / 2), std::max(kMargin, (Height() - cell * p.height) / 2)};
    }
    SDL_Rect CellRect(int x, int row) const {
        const int cell = CellSize();
        const SDL_Point o = BoardOrigin();
        return {o.x + x * cell, o.y + row * cell, cell, cell};
    }
    SDL_Rect PaletteRect(size_t i) const {
        // Filled row by row: entry 4 is column 1, row 1, and starts at 14 + 44 = 58 both ways. The
        // 4 points taken off the tile leave the gap between entries.
        const int column = static_cast<int>(i) % kPaletteColumns, row = static_cast<int>(i) / kPaletteColumns;
        return {kMargin + column * kTile, kMargin + row * kTile, kTile - 4, kTile - 4};
    }
    // The right and lower borders are excluded, so a point between two touching rectangles belongs
    // to one of them.
    static bool In(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

    std::optional<std::pair<int, int>> CellAt(int mx, int my) const {
        const LevelProfile& p = model.level();
        const int cell = CellSize();
        const SDL_Point o = BoardOrigin();
        // Must come before the division, which rounds toward zero: a pointer 3 points left of the
        // board would otherwise land in column 0.
        if (mx < o.x || my < o.y) return std::nullopt;
        const int x = (mx - o.x) / cell, row = (my - o.y) / cell;
        if (x >= p.width || row >= p.height) return std::nullopt;
        return std::pair{x, row};
    }
    std::optional<size_t> PaletteAt(int mx, int my) const {
        for (size_t i = 0; i < Palette().size(); ++i)
            if (In(PaletteRect(i), mx, my)) return i;
        return std::nullopt;
    }

    // The wall tool's edge nearest the pointer: the cell whose right (or lower) edge it is.
    struct Edge {
        // Either number can be -1, for the outer edge at the board's left or top.
        int x, row;
        bool right;
    };
    Edge NearestEdge(int mx, int my, std::pair<int, int> cell) const {
        const SDL_Rect r = CellRect(cell.first, cell.second);
        // Distances are fractions of the cell. At a tenth from the left and half way down they are
        // 0.9, 0.1, 0.5 and 0.5, so the left edge wins, which is the right edge of the cell
        // before. In column 0 that cell is -1, and the model ignores it as outside the board. On a
        // tie the first in the list wins.
        const float fx = static_cast<float>(mx - r.x) / static_cast<float>(r.w);
        const float fy = static_cast<float>(my - r.y) / static_cast<float>(r.h);
        const float distances[] = {1 - fx, fx, 1 - fy, fy};
        const size_t nearest = static_cast<size_t>(std::min_element(std::begin(distances), std::end(distances)) - distances);
        switch (nearest) {
            case 0: return {cell.first, cell.second, true};
            case 1: return {cell.first - 1, cell.second, true};
            case 2: return {cell.first, cell.second, false};
            default: return {cell.first, cell.second - 1, false};
        }
    }

    void PaintAt(int mx, int my) {
        const std::optional<std::pair<int, int>> cell = CellAt(mx, my);
        if (!cell) return;
        const PaletteEntry& entry = Palette()[selected];
        if (entry.tool == EditorTool::WallRight) {
            const Edge edge = NearestEdge(mx, my, *cell);
            // Packs the side into the column, so both edges of a cell differ: column 3 gives 7 for
            // its right edge and 6 for its lower one. A pointer moving along one edge then paints
            // it once.
            const std::pair<int, int> code{edge.x * 2 + (edge.right ? 1 : 0), edge.row};
            if (lastPainted == code) return;
            lastPainted = code;
            model.Paint(edge.right ? EditorTool::WallRight : EditorTool::WallBelow, edge.x, edge.row, strokeOn);
            return;
        }
        // Motion inside the cell just painted changes nothing. Leaving the cell and coming back
        // paints it again, which the model drops if nothing differs.
        if (lastPainted == cell) return;
        lastPainted = cell;
        model.Paint(entry.tool, cell->first, cell->second, strokeOn, entry.amount);
    }

    void Press(int button, int mx, int my) {
        // The panel comes first and keeps the press until release, so a slider dragged out over
        // the board goes on moving and does not paint.
        if (In(PanelRect(), mx, my)) {
            panelHolds = true;
            return;
        }
        if (const std::optional<size_t> entry = PaletteAt(mx, my)) {
            // Other buttons on an entry do nothing, but they end here too and do not reach the
            // board.
            if (button == SDL_BUTTON_LEFT) selected = *entry;
            return;
        }
        if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
        // A stroke has to begin on a cell; a press beside the board does not start one by being
        // dragged onto it.
        if (!CellAt(mx, my)) return;
        stroke = true;
        strokeOn = button == SDL_BUTTON_LEFT;
        // The last stroke may have ended on this very cell, and its memory would keep the first
        // paint from happening.
        lastPainted.reset();
        model.BeginStroke();
        // A link needs two cells, so the left button only notes the source and Release paints. The
        // right button goes on to PaintAt, which takes away the links of the cells it passes.
        if (Palette()[selected].tool == EditorTool::Teleport && strokeOn) {
            teleportFrom = CellAt(mx, my);
            return;
        }
        PaintAt(mx, my);
    }

    void Release(int mx, int my) {
        panelHolds = false;
        if (!stroke) return;
        if (teleportFrom) {
            // Letting go off the board or on the source itself leaves the level as it was. The
            // paint comes before EndStroke, so it carries the stroke's key.
            if (const std::optional<std::pair<int, int>> to = CellAt(mx, my); to && *to != *teleportFrom)
                model.Paint(EditorTool::Teleport, teleportFrom->first, teleportFrom->second, true, 1, *to);
            teleportFrom.reset();
        }
        model.EndStroke();
        stroke = false;
    }

    void Key(const SDL_KeyboardEvent& key) {
        // While a text field is being edited, Ctrl+Z and the other shortcuts are meant for that
        // field.
        if (ImGui::GetIO().WantTextInput) return;
        const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
        if (!ctrl) return;
        const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
        switch (key.keysym.sym) {
            case SDLK_z: shift ? model.Redo() : model.Undo(); break;
            case SDLK_y: model.Redo(); break;
            case SDLK_s: Save(); break;
            default: break;
        }
    }

    void Play() {
        // Checked again here, although the button is disabled for an invalid level, because Start
        // writes the level out.
        if (!model.check().valid()) return;
        const std::string failure = play.Start(model.level(), file.filename().string(), options.playProgram, options.playArguments);
        status = failure.empty() ? "playing" : "not played: " + failure;
    }

    // Once a frame: back from the game when it has exited.
    void CheckPlay() {
        // Poll tells the end of a play once, so this line does not overwrite later messages.
        if (const std::optional<std::string> said = play.Poll()) status = "back from playing: " + *said;
    }

    void Save() {
        std::string note;
        const std::string failure = model.Save(file, levelsDir, &note);
        status = failure.empty() ? "saved " + file.string() + (note.empty() ? "" : "; " + note) : failure;
    }

    // Handles one event; returns the strips it may change the look of.
    unsigned Handle(const SDL_Event& e) {
        // Taken before the event moves the pointer, so a motion that leaves the panel still counts
        // as over it and its widgets can go dark.
        const bool overPanel = panelHolds || In(PanelRect(), mouseX, mouseY);
        // While the level is played the editor only waits: its input would change what is being played.
        if (play.running() && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT) return 0;
        // The cautious answer for events not narrowed below: a press, a key or a resize may change
        // the look of any strip.
        unsigned strips = kAllStrips;
        switch (e.type) {
            case SDL_QUIT: closed = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
                break;
            case SDL_MOUSEMOTION:
                mouseX = e.motion.x;
                mouseY = e.motion.y;
                // While a link is dragged only its line follows the pointer; nothing is painted
                // until the button is released.
                if (stroke && !teleportFrom) PaintAt(mouseX, mouseY);
                // The board and the palette show nothing under a pointer that only passes by;
                // the panel's widgets light up under it, and go dark as it leaves.
                strips = (teleportFrom ? kBoardStrip : 0) |
                         (overPanel || panelHolds || In(PanelRect(), mouseX, mouseY) ? kPanelStrip : 0);
                break;
            case SDL_MOUSEBUTTONDOWN:
                mouseX = e.button.x;
                mouseY = e.button.y;
                if (e.button.button >= 1 && e.button.button <= 3) {
                    held[static_cast<size_t>(e.button.button - 1)] = true;
                    // Noted apart from `held`, which a release in the same frame clears before
                    // ImGui has looked at it.
                    if (In(PanelRect(), mouseX, mouseY)) pressedOnPanel[static_cast<size_t>(e.button.button - 1)] = true;
                }
                Press(e.button.button, mouseX, mouseY);
                break;
            case SDL_MOUSEBUTTONUP:
                mouseX = e.button.x;
                mouseY = e.button.y;
                if (e.button.button >= 1 && e.button.button <= 3) held[static_cast<size_t>(e.button.button - 1)] = false;
                Release(mouseX, mouseY);
                break;
            case SDL_MOUSEWHEEL: strips = overPanel ? kPanelStrip : 0; break;
            case SDL_KEYDOWN: Key(e.key); break;
            default: break;
        }
        // ImGui sees keys and text always (its fields), the mouse only over the panel.
        const bool mouseEvent = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN ||
                                e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL;
        if (!mouseEvent || overPanel) {
            // Key events can be pushed by programs with any scancode; one outside SDL's range is
            // not handed on to ImGui.
            if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) &&
                (e.key.keysym.scancode < 0 || e.key.keysym.scancode >= SDL_NUM_SCANCODES))
                return strips;
            ImGui_ImplSDL2_ProcessEvent(&e);
        }
        return strips;
    }

    // A picture centred on the cell, at the size a cell gives it times `scale`. Drawn from a
    // texture rasterised at that size once the size is steady (copying unscaled is what a
    // software renderer does fast), scaled from the shared raster until then.
    void Picture(const std::string& id, SDL_Rect cell, float scale = 1.0f, int offsetY = 0, bool upright = false) {
        // Entries and cells without a picture come through here with an empty name.
        if (id.empty()) return;
        int w = 0, h = 0;
        if (!textures->RasterSize(id, w, h)) return;
        // The raster is made for a cell of kPicturePixels. With cells of 56 and a scale of 0.9 the
        // factor is 56 / 64 * 0.9 = 0.7875, so 64 pixels become 50. At least one point is kept
        // each way.
        const float k = static_cast<float>(cell.w) / kPicturePixels * scale;
        const int dw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * k)));
        const int dh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * k)));
        int sw = 0, sh = 0;
        SDL_Texture* texture = textures->Sized(id, dw, sw, sh);
        // The raster at this size is not ready: the shared one is drawn scaled, and the flag makes
        // Draw ask for another frame.
        if (!texture) {
            texture = textures->Picture(id, sw, sh);
            provisional = true;
        }
        if (!texture) return;
        if (upright) {
            // Turned a quarter once, into a texture of its own, not in every frame.
            SDL_Texture* turned = textures->Compose(id + "@upright" + std::to_string(dw) + "x" + std::to_string(dh), dh, dw, [&] {
                // The rectangle is given as it lies before the turn, centred so that it fills the
                // texture after it. A picture of 56 by 12 goes into a texture of 12 by 56 at (-22,
                // 22); both middles are at (6, 28).
                const SDL_Rect into{(dh - dw) / 2, (dw - dh) / 2, dw, dh};
                SDL_RenderCopyEx(renderer, texture, nullptr, &into, 90, nullptr, SDL_FLIP_NONE);
            });
            const SDL_Rect dest{cell.x + (cell.w - dh) / 2, cell.y + (cell.h - dw) / 2 + offsetY, dh, dw};
            // Until the turned texture exists, the picture is turned while it is copied, and the
            // strip is drawn again.
            if (!turned) provisional = true;
            if (turned)
                SDL_RenderCopy(renderer, turned, nullptr, &dest);
            else {
                const SDL_Rect flat{cell.x + (cell.w - dw) / 2, cell.y + (cell.h - dh) / 2 + offsetY, dw, dh};
                SDL_RenderCopyEx(renderer, texture, nullptr, &flat, 90, nullptr, SDL_FLIP_NONE);
            }
            return;
        }
        const SDL_Rect dest{cell.x + (cell.w - dw) / 2, cell.y + (cell.h - dh) / 2 + offsetY, dw, dh};
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
    }

    // The gradient behind the palette and the board, painted once a window size into a texture
    // in the window's own pixel format, so that a software renderer copies it as plain memory.
    void DrawBackdrop() {
        const int w = Width(), h = Height();
        const auto paint = [&] {
            const float fw = static_cast<float>(w), fh = static_cast<float>(h);
            const SDL_Vertex v[] = {Vertex(0, 0, kBackdropTop), Vertex(fw, 0, kBackdropTop), Vertex(fw, fh, kBackdropBottom),
                                    Vertex(0, fh, kBackdropBottom)};
            // Two triangles that share the diagonal from the top left to the bottom right corner.
            const int order[] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(renderer, nullptr, v, 4, order, 6);
        };
        // Made anew when the window's size has changed; otherwise the stored picture is copied.
        if (!backdrop || backdropSize != std::pair{w, h}) {
            if (backdrop) SDL_DestroyTexture(backdrop);
            backdropSize = {w, h};
            backdrop = SDL_CreateTexture(renderer, SDL_GetWindowPixelFormat(window), SDL_TEXTUREACCESS_TARGET, w, h);
            // Where a texture cannot be drawn into, it is dropped and the gradient is painted
            // directly each time instead.
            if (backdrop && SDL_SetRenderTarget(renderer, backdrop) == 0) {
                paint();
                SDL_SetRenderTarget(renderer, nullptr);
                // The gradient is opaque, so copying it needs no blending.
                SDL_SetTextureBlendMode(backdrop, SDL_BLENDMODE_NONE);
            } else if (backdrop) {
                SDL_DestroyTexture(backdrop);
                backdrop = nullptr;
            }
        }
        if (!backdrop) return paint();
        // The copy spans the window, but Draw has set a clip rectangle, so only the strip being
        // drawn is touched.
        SDL_RenderCopy(renderer, backdrop, nullptr, nullptr);
    }

    void DrawPalette() {
        for (size_t i = 0; i < Palette().size(); ++i) {
            const PaletteEntry& entry = Palette()[i];
            const SDL_Rect r = PaletteRect(i);
            // With an odd number of columns, alternating by index gives a chequered pattern.
            FillRect(renderer, r, i % 2 ? kTileB : kTileA);
            // The generator, the hole and the eraser have no picture and are drawn from shapes.
            if (entry.tool == EditorTool::Generator) DrawGenerator(r);
            if (entry.tool == EditorTool::Hole) FillRect(renderer, {r.x + 6, r.y + 6, r.w - 12, r.h - 12}, kBackdropTop);
            Picture(entry.picture, r, 0.8f);
            if (entry.tool == EditorTool::Erase) {
                SetColour(renderer, kProblem);
                SDL_RenderDrawLine(renderer, r.x + 10, r.y + 10, r.x + r.w - 10, r.y + r.h - 10);
                SDL_RenderDrawLine(renderer, r.x + r.w - 10, r.y + 10, r.x + 10, r.y + r.h - 10);
            }
            // Drawn last, so the picture does not cover the frame.
            if (i == selected) Outline(renderer, r, kSelected, 3);
        }
    }

    void DrawGenerator(SDL_Rect r) {
        const float x = static_cast<float>(r.x), y = static_cast<float>(r.y), w = static_cast<float>(r.w);
        // A small triangle pointing down from the top edge. On a tile of 40 it runs from 14 to 26
        // across, with its tip 8 below the top.
        const SDL_Vertex v[] = {Vertex(x + w * 0.35f, y + 2, kGenerator), Vertex(x + w * 0.65f, y + 2, kGenerator),
                                Vertex(x + w * 0.5f, y + w * 0.2f, kGenerator)};
        SDL_RenderGeometry(renderer, nullptr, v, 3, nullptr, 0);
    }

    void DrawBoard() {
        const LevelProfile& p = model.level();
        const int cell = CellSize();
        const SDL_Point o = BoardOrigin();
        // The translucent plate under the board, blended only where no opaque tile covers it:
        // its rim and the holes.
        const int bw = cell * p.width, bh = cell * p.height;
        // The upper and lower bars take the corners and the side bars stop short of them, because
        // translucent bars that overlap would show darker there.
        for (const SDL_Rect& rim : {SDL_Rect{o.x - 6, o.y - 6, bw + 12, 6}, SDL_Rect{o.x - 6, o.y + bh, bw + 12, 6},
                                    SDL_Rect{o.x - 6, o.y, 6, bh}, SDL_Rect{o.x + bw, o.y, 6, bh}})
            FillRect(renderer, rim, kBoardPanel);
        for (int row = 0; row < p.height; ++row)
            for (int x = 0; x < p.width; ++x)
                if (!p.GetSlot(x, row)) FillRect(renderer, CellRect(x, row), kBoardPanel);
        for (int row = 0; row < p.height; ++row)
            for (int x = 0; x < p.width; ++x) DrawCell(x, row);
        // Links and walls over every cell, so a neighbour's tile never hides them.
        for (int row = 0; row < p.height; ++row)
            for (int x = 0; x < p.width; ++x) {
                const SDL_Rect r = CellRect(x, row);
                // Shifted by half a cell, so the middle of the picture lies on the edge between
                // this cell and the next.
                if (p.GetWallV(x, row)) Picture("Wall", {r.x + cell / 2, r.y, cell, cell}, 1.0f, 0, true);
                if (p.GetWallH(x, row)) Picture("Wall", {r.x, r.y + cell / 2, cell, cell});
                if (const int t = p.GetTeleport(x, row); t > 0) {
                    // Undoes the numbering of teleport targets, which counts from 1 along rows of
                    // maxSize whatever the board's width. With rows of 12, number 30 is 29 = 2 *
                    // 12 + 5, so column 5, row 2.
                    const int tx = (t - 1) % LevelProfile::maxSize, trow = (t - 1) / LevelProfile::maxSize;
                    const SDL_Rect to = CellRect(tx, trow);
                    SetColour(renderer, kLink);
                    SDL_RenderDrawLine(renderer, r.x + cell / 2, r.y + cell / 2, to.x + cell / 2, to.y + cell / 2);
                }
            }
        // A link still being dragged has no target yet, so its line ends at the pointer.
        if (teleportFrom) {
            const SDL_Rect r = CellRect(teleportFrom->first, teleportFrom->second);
            SetColour(renderer, kLink);
            SDL_RenderDrawLine(renderer, r.x + cell / 2, r.y + cell / 2, mouseX, mouseY);
        }
        outlined = model.check().cell;
        // A message may name a cell that the board, at its present size, does not have.
        if (outlined && outlined->first < p.width && outlined->second < p.height)
            Outline(renderer, CellRect(outlined->first, outlined->second), kProblem, 3);
    }

    void DrawCell(int x, int row) {
        const LevelProfile& p = model.level();
        const SDL_Rect r = CellRect(x, row);
        // Drawn from the bottom up: tile, jelly, teleport marks, chip, block, then the marks for
        // generator and exit. A hole gets no tile, but what is stored on it still shows.
        if (p.GetSlot(x, row)) FillRect(renderer, r, (x + row) % 2 ? kTileB : kTileA);
        if (const int jelly = p.GetJelly(x, row); jelly > 0) Picture("Jelly" + std::to_string(std::min(jelly, 9)), r);
        bool targeted = false;
        // A link is kept at its source only, so the whole board is searched for one that leads
        // here, stopping at the first.
        for (int ty = 0; ty < p.height && !targeted; ++ty)
            for (int tx = 0; tx < p.width && !targeted; ++tx)
                targeted = p.GetTeleport(tx, ty) == LevelProfile::TeleportNumber(x, row);
        if (targeted) Picture("TeleportOut", r);
        if (p.GetTeleport(x, row) > 0) Picture("TeleportIn", r);
        const int block = p.GetBlock(x, row);
        // A block (not a branch) starts without a chip, whatever the chip layer says.
        if (block == 0 || block == 5) Picture(ChipPicture(p.GetChip(x, row), p.GetPowerup(x, row)), r, 0.9f);
        Picture(BlockPicture(block), r);
        if (p.GetGenerator(x, row)) DrawGenerator(r);
        // Two fifths of the usual size and 3/8 of a cell below the middle, 24 points in a cell of
        // 64, so a chip above it stays visible.
        if (p.GetSugarDrop(x, row)) Picture("SugarDrop", r, 0.4f, r.h * 3 / 8);
    }

    // The panel, as Dear ImGui widgets over the model.
    void IntField(const char* label, int value, const std::function<void(int)>& set) {
        // ImGui edits the copy; the model hears of it through `set` only when the number differs.
        int v = value;
        if (ImGui::InputInt(label, &v) && v != value) set(v);
        // Closes the undo step when the field is left: typing 2 and then 25 is one step, and a
        // later visit to the field starts another.
        if (ImGui::IsItemDeactivatedAfterEdit()) model.EndStroke();
    }

    void BuildPanel() {
        const SDL_Rect panel = PanelRect();
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(panel.x), 0));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(panel.w), static_cast<float>(panel.h)));
        // The window is left clear because Draw fills the panel's strip itself. The colour is
        // needed by Begin alone and is taken off right after it.
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
        ImGui::Begin("Level", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
        ImGui::PopStyleColor();
        // A reference to the model's own level: a change made by one widget is already seen by
        // those built after it in this frame.
        const LevelProfile& p = model.level();
        ImGui::TextWrapped("%s%s", file.string().c_str(), model.saved() ? "" : "  (not saved)");
        ImGui::TextDisabled("tool: %s", Palette()[selected].label);
        if (ImGui::Button("Undo")) model.Undo();
        ImGui::SameLine();
        if (ImGui::Button("Redo")) model.Redo();
        ImGui::SameLine();
        if (ImGui::Button("Save")) Save();
        ImGui::SameLine();
        // An invalid level cannot be played: the game's loader refuses it as the editor's does.
        ImGui::BeginDisabled(!model.check().valid() || play.running());
        if (ImGui::Button("Play")) Play();
        ImGui::EndDisabled();
        // Must follow the button directly, since ImGui answers for the item added last.
        const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
        playButton = {static_cast<int>((low.x + high.x) / 2), static_cast<int>((low.y + high.y) / 2)};
        if (play.running()) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.8f, 0.3f, 1));
            ImGui::TextWrapped("playing... (leave the level, or close the game's window, to come back)");
            ImGui::PopStyleColor();
        }
        else if (!status.empty())
            ImGui::TextWrapped("%s", status.c_str());
        ImGui::Separator();

        shownCheck = model.check().valid() ? "valid" : model.check().error;
        if (model.check().valid())
            ImGui::TextColored(ImVec4(0.5f, 0.9f, 0.4f, 1), "valid");
        else {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.45f, 1));
            ImGui::TextWrapped("%s", shownCheck.c_str());
            ImGui::PopStyleColor();
        }
        ImGui::Separator();

        ImGui::PushItemWidth(160);
        // Both numbers are one widget and one setting, so dragging either one joins the same undo
        // step.
        int size[2] = {p.width, p.height};
        if (ImGui::SliderInt2("width, height", size, 1, LevelProfile::maxSize)) model.SetSize(size[0], size[1]);
        if (ImGui::IsItemDeactivatedAfterEdit()) model.EndStroke();
        int colours = p.chipCount;
        if (ImGui::SliderInt("colours", &colours, 1, kColourCount)) model.SetChipCount(colours);
        if (ImGui::IsItemDeactivatedAfterEdit()) model.EndStroke();
        int target = static_cast<int>(p.target);
        if (ImGui::Combo("goal", &target, kTargetNames.data(), static_cast<int>(kTargetNames.size())))
            model.SetTarget(static_cast<FieldTarget>(target));
        // Only the fields of the chosen goal are shown; the numbers of the other goals stay in the
        // level.
        if (p.target == FieldTarget::Color)
            for (int c = 0; c < kColourCount; ++c) {
                const std::string label = "colour " + std::to_string(c + 1) + " to clear";
                // The label counts colours from 1, the goal array from 0.
                IntField(label.c_str(), p.countOfEachTargetCount[static_cast<size_t>(c)],
                         [&](int v) { model.SetColourGoal(c, v); });
            }
        if (p.target == FieldTarget::SugarDrop)
            IntField("sugar to bring out", p.targetSugarDropsCount, [&](int v) { model.SetSugarGoal(v); });
        int limit = static_cast<int>(p.limitation);
        const char* limits[] = {"Moves", "Time"};
        if (ImGui::Combo("limit", &limit, limits, 2)) model.SetLimitation(static_cast<Limitation>(limit));
        // As with the goals, the limit not in use keeps its number while hidden.
        if (p.limitation == Limitation::Moves)
            IntField("moves", p.moveCount, [&](int v) { model.SetMoveCount(v); });
        else
            IntField("seconds", p.duraction, [&](int v) { model.SetDuration(v); });
        IntField("first star", p.firstStarScore, [&](int v) { model.SetStarScore(0, v); });
        IntField("second star", p.secondStarScore, [&](int v) { model.SetStarScore(1, v); });
        IntField("third star", p.thirdStarScore, [&](int v) { model.SetStarScore(2, v); });
        float stones = p.stonePortion;
        if (ImGui::SliderFloat("stone portion", &stones, 0.0f, 1.0f, "%.2f")) model.SetStonePortion(stones);
        if (ImGui::IsItemDeactivatedAfterEdit()) model.EndStroke();
        ImGui::PopItemWidth();
        ImGui::Separator();
        DifficultySection();
        ImGui::End();
    }

    void DifficultySection() {
        ImGui::Text("Difficulty");
        // There is no worker when the window was opened with measuring turned off.
        if (!worker) {
            ImGui::TextDisabled("off");
            return;
        }
        DifficultyWorker::Settings settings = worker->settings();
        int policy = static_cast<int>(settings.policy);
        ImGui::PushItemWidth(160);
        const bool policyChanged = ImGui::Combo("bot", &policy, kPolicyNames.data(), static_cast<int>(kPolicyNames.size()));
        int plays = settings.plays;
        // A number outside 1 to 10000 is not taken over, and the next frame shows the worker's
        // setting again.
        const bool playsChanged = ImGui::InputInt("plays", &plays, 10, 100) && plays >= 1 && plays <= 10000;
        ImGui::PopItemWidth();
        if (policyChanged || playsChanged) {
            settings.policy = static_cast<PolicyKind>(policy);
            if (playsChanged) settings.plays = plays;
            worker->SetSettings(settings);
            requested = ~0u;  // measured again with the new settings
        }
        const std::optional<DifficultyFigures> figures = worker->Latest();
        if (!model.check().valid()) {
            ImGui::TextDisabled("the level is not valid: nothing to measure");
            return;
        }
        // Older figures stay in sight, marked as such, until the first shard for this revision
        // arrives.
        if (!figures || figures->revision != model.revision()) {
            ImGui::TextDisabled("measuring...");
            if (!figures) return;
            ImGui::TextDisabled("(figures below are for an earlier version)");
        }
        if (!figures->error.empty()) {
            ImGui::TextWrapped("the bot could not measure the level: %s", figures->error.c_str());
            return;
        }
        const auto& level = figures->level;
        // Before any shard has reported, the entry is not an object and has no figures to read.
        if (!level.is_object()) return;
        ImGui::Text("%zu of %zu plays%s", figures->done, figures->total, figures->complete() ? "" : ", more coming");
        // Rates are fractions from 0 to 1, so 0.42 shows as 42 %.
        ImGui::Text("win rate %.0f %% (95 %%: %.0f to %.0f %%)", level["winRate"].get<double>() * 100,
                    level["winRate95"][0].get<double>() * 100, level["winRate95"][1].get<double>() * 100);
        const auto& left = level["movesLeftOfWins"];
        // The median is there only when at least one play was won.
        if (left.contains("p50"))
            ImGui::Text("median %s left on a win: %s", model.level().limitation == Limitation::Time ? "tenths of a second" : "moves",
                        left["p50"].dump().c_str());
        else
            ImGui::Text("no win yet");
        const auto& stars = level["stars"]["counts"];
        ImGui::Text("stars 0 / 1 / 2 / 3: %d / %d / %d / %d", stars[0].get<int>(), stars[1].get<int>(), stars[2].get<int>(),
                    stars[3].get<int>());
        int largest = 0;
        const std::vector<int> histogram = figures->MovesLeftHistogram(10, largest);
        if (!histogram.empty()) {
            std::vector<float> values(histogram.begin(), histogram.end());
            // ImGui hides a label from "##" on but still uses it as the widget's id. FLT_MAX
            // leaves the top of the scale to the tallest bar.
            ImGui::PlotHistogram("##left", values.data(), static_cast<int>(values.size()), 0, nullptr, 0.0f, FLT_MAX,
                                 ImVec2(static_cast<float>(kPanelWidth - 30), 80));
            ImGui::TextDisabled("%s left on the won plays, 0 to %d", model.level().limitation == Limitation::Time ? "tenths of a second" : "moves",
                                largest);
        }
        if (level.contains("firstError")) ImGui::TextWrapped("%s", level["firstError"].get<std::string>().c_str());
    }

    void Measure() {
        // Asks once for each revision. An undo gives a new revision too, so the level it brings
        // back is measured again.
        if (!worker || requested == model.revision()) return;
        requested = model.revision();
        if (model.check().valid())
            worker->Request(model.level(), model.revision());
        else
            worker->Cancel();
    }

    // The window's three strips, side by side: the palette's, the board's and the panel's.
    SDL_Rect StripRect(unsigned strip) const {
        // In a window narrower than palette and panel together the board's strip gets width 0
        // instead of a negative one, and Draw passes over it.
        const int w = Width(), h = Height(), left = PaletteWidth(), right = std::max(left, w - kPanelWidth);
        switch (strip) {
            case kPaletteStrip: return {0, 0, left, h};
            case kBoardStrip: return {left, 0, right - left, h};
            default: return {right, 0, w - right, h};
        }
    }

    // Draws the strips asked for, each cut to its own rectangle (in every frame, so a picture
    // that overhangs a strip's edge, a wall at the board's edge say, is cut the same whether or
    // not its neighbour is drawn too). The panel is in every drawn frame: ImGui draws it whole.
    void Draw(unsigned strips) {
        if (!keepsPixels) strips = kAllStrips;
        strips |= kPanelStrip;
        ImGui::SetCurrentContext(imgui);
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        const bool overPanel = panelHolds || In(PanelRect(), mouseX, mouseY) ||
                               std::find(pressedOnPanel.begin(), pressedOnPanel.end(), true) != pressedOnPanel.end();
        // Written after the SDL backend's NewFrame, which may fill in the pointer from SDL itself,
        // so that the position told by the events wins. The lowest float tells ImGui that there is
        // no pointer.
        io.MousePos = overPanel ? ImVec2(static_cast<float>(mouseX), static_cast<float>(mouseY)) : ImVec2(-FLT_MAX, -FLT_MAX);
        for (size_t i = 0; i < held.size(); ++i) {
            // A button counts while the panel holds it, or for this one frame if it went down
            // there since the last. The mark is then cleared, so a quick click is seen as released
            // in the next drawn frame.
            io.MouseDown[i] = (panelHolds && held[i]) || pressedOnPanel[i];
            pressedOnPanel[i] = false;
        }
        // Frames are drawn only when needed, so ImGui is told a steady sixtieth of a second
        // whatever time has passed.
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        BuildPanel();
        // Random chips have no picture: a faint mark says the cell gets one. Only on the strips
        // drawn now, as ImGui draws them uncut.
        const LevelProfile& p = model.level();
        // This list lies under ImGui's windows, yet over palette and board, because those are
        // drawn before ImGui's data is.
        ImDrawList* marks = ImGui::GetBackgroundDrawList();
        for (size_t i = 0; i < Palette().size() && (strips & kPaletteStrip); ++i) {
            const char* mark = Palette()[i].tool == EditorTool::RandomChip ? "?" : Palette()[i].tool == EditorTool::NoChip ? "none" : nullptr;
            if (!mark) continue;
            const SDL_Rect r = PaletteRect(i);
            const ImVec2 size = ImGui::CalcTextSize(mark);
            marks->AddText(ImVec2(static_cast<float>(r.x) + (static_cast<float>(r.w) - size.x) / 2,
                                  static_cast<float>(r.y) + (static_cast<float>(r.h) - size.y) / 2),
                           IM_COL32(220, 210, 255, 220), mark);
        }
        // Picks the cells where DrawCell finds no chip picture because the chip is random: no
        // bomb, and no block other than a branch.
        for (int row = 0; row < p.height && (strips & kBoardStrip); ++row)
            for (int x = 0; x < p.width; ++x)
                if (p.GetSlot(x, row) && p.GetChip(x, row) == 0 && p.GetPowerup(x, row) == 0 &&
                    (p.GetBlock(x, row) == 0 || p.GetBlock(x, row) == 5)) {
                    const SDL_Rect r = CellRect(x, row);
                    marks->AddText(ImVec2(static_cast<float>(r.x + r.w / 2 - 4), static_cast<float>(r.y + r.h / 2 - 9)),
                                   IM_COL32(200, 190, 255, 90), "?");
                }
        // Only closes the lists of shapes; they reach the renderer further down, after the strips.
        ImGui::Render();

        for (const unsigned strip : {kPaletteStrip, kBoardStrip, kPanelStrip}) {
            if (!(strips & strip)) continue;
            const SDL_Rect cut = StripRect(strip);
            if (cut.w <= 0 || cut.h <= 0) continue;
            SDL_RenderSetClipRect(renderer, &cut);
            if (strip == kPanelStrip) {
                // Opaque, so it also wipes the panel drawn before it; the widgets come with
                // ImGui's data below.
                FillRect(renderer, cut, kPanelBack);
                continue;
            }
            DrawBackdrop();
            // Cleared for each strip and set by Picture, so palette and board are judged apart.
            provisional = false;
            if (strip == kPaletteStrip) DrawPalette();
            if (strip == kBoardStrip) DrawBoard();
            const size_t bit = strip == kPaletteStrip ? 2 : 1;
            provisionalRun[bit] = provisional ? provisionalRun[bit] + 1 : 0;
            // Asks for one more frame, but gives up after kSettleFrames in a row, so a picture
            // whose raster does not come cannot keep the window redrawing.
            if (provisional && provisionalRun[bit] < kSettleFrames) Settle(strip, 1);
        }
        // The last strip's rectangle would otherwise still be in force for what is drawn next.
        SDL_RenderSetClipRect(renderer, nullptr);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        // Read before the present, after which the contents of the back buffer are not guaranteed.
        if (!screenshot.empty()) WriteScreenshot();
        SDL_RenderPresent(renderer);
    }

    void WriteScreenshot() {
        int w = 0, h = 0;
        // The size in pixels, which can differ from the window's size in points on a dense
        // display.
        SDL_GetRendererOutputSize(renderer, &w, &h);
        engine::Image image(w, h);
        // On a little-endian machine this format lies in memory as red, green, blue, alpha; a row
        // takes 4 bytes a pixel.
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(), w * 4) != 0)
            screenshotError = std::string("cannot read the window's pixels: ") + SDL_GetError();
        else if (const std::optional<std::string> failure = engine::SavePng(image, screenshot))
            screenshotError = *failure;
        else
            screenshotError.clear();
        // Clears the request, so the frames that follow write no picture.
        screenshot.clear();
    }

    // Redrawn only where something may look different, for a few frames (ImGui settles over
    // a few frames after input, and a picture drawn at a new size waits for ten drawn frames
    // before its own raster replaces the scaled one): the board after a change to the level,
    // the panel after new figures or a new status line, every strip after other input.
    void Settle(unsigned strips, int frames) {
        for (size_t i = 0; i < settle.size(); ++i)
            if (strips & (1u << i)) settle[i] = std::max(settle[i], frames);
    }

    bool Frame() {
        if (closed) return false;
        const auto start = std::chrono::steady_clock::now();
        SDL_Event e;
        ImGui::SetCurrentContext(imgui);
        // Collects the strips of all waiting events, so many motions lead to one drawing.
        unsigned touched = 0;
        while (SDL_PollEvent(&e)) touched |= Handle(e);
        // Play and worker are asked before the comparison below, so what they changed is drawn in
        // this same frame.
        CheckPlay();
        Measure();
        const std::optional<DifficultyFigures> figures = worker ? worker->Latest() : std::nullopt;
        // What the panel shows that can change without input: plays done, their revision, the
        // status line and whether a play runs.
        const std::tuple<size_t, unsigned, std::string, bool> shown{figures ? figures->done : 0, figures ? figures->revision : 0,
                                                                     status, play.running()};
        if (touched) Settle(touched, kSettleFrames);
        // A change made without input (a test's, a script's): the board and the panel, again while
        // a picture waits for its raster.
        if (model.revision() != shownRevision) Settle(kBoardStrip | kPanelStrip, kBriefFrames);
        if (selected != shownSelected) Settle(kPaletteStrip | kPanelStrip, kBriefFrames);
        // Figures come several times a second while the bot runs: the panel alone, briefly.
        if (shown != lastShown) Settle(kPanelStrip, kBriefFrames);
        if (!screenshot.empty()) Settle(kAllStrips, 1);
        lastShown = shown;
        shownRevision = model.revision();
        shownSelected = selected;
        // Each strip with frames left gives up one and has its bit set. With all counters at 0
        // nothing is drawn, and an idle window costs little.
        unsigned strips = 0;
        for (size_t i = 0; i < settle.size(); ++i)
            if (settle[i] > 0) {
                --settle[i];
                strips |= 1u << i;
            }
        if (strips) {
            // Counts drawn frames only, as the textures wait for those and not for passes without
            // drawing.
            textures->SetFrame(++drawnFrames);
            Draw(strips);
        }
        frameWorkMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // A window closed by one of this frame's events is still drawn once before false is
        // returned.
        return !closed;
    }
};

EditorWindow::EditorWindow(fs::path file, fs::path levelsDir, LevelProfile level, bool fromFile, EditorWindowOptions options)
    : impl_(std::make_unique<Impl>(std::move(file), std::move(levelsDir), std::move(level), fromFile, options)) {
    // A failure is not thrown: isOpen() then answers false and error() says why.
    impl_->Open();
}

EditorWindow::~EditorWindow() = default;

bool EditorWindow::isOpen() const { return impl_->renderer != nullptr; }
const std::string& EditorWindow::error() const { return impl_->error; }
// The order matters, since Impl::Frame needs the ImGui context and the textures that a failed
// opening leaves unmade.
bool EditorWindow::Frame() { return isOpen() && impl_->Frame(); }

// Between frames it waits up to 16 milliseconds for an event. The null pointer leaves the event in
// the queue for Frame, and the timeout lets new figures and the end of a play show without any
// input.
void EditorWindow::Run() {
    while (Frame()) SDL_WaitEventTimeout(nullptr, 16);
}

EditorModel& EditorWindow::model() { return impl_->model; }
const std::string& EditorWindow::status() const { return impl_->status; }
const std::string& EditorWindow::shownCheck() const { return impl_->shownCheck; }
std::optional<DifficultyFigures> EditorWindow::difficulty() const {
    return impl_->worker ? impl_->worker->Latest() : std::nullopt;
}
DifficultyWorker* EditorWindow::difficultyWorker() { return impl_->worker.get(); }

// In window points, worked out from the current layout, so it has to be asked again after a change
// of the board's or the window's size.
std::pair<int, int> EditorWindow::CellCentre(int x, int row) const {
    const SDL_Rect r = impl_->CellRect(x, row);
    return {r.x + r.w / 2, r.y + r.h / 2};
}

std::pair<int, int> EditorWindow::EdgeCentre(int x, int row, bool right) const {
    const SDL_Rect r = impl_->CellRect(x, row);
    // Two points inside the cell, so CellAt still finds this cell while NearestEdge picks the
    // edge: in a cell of 56 the distance is 2 / 56, far less than to the other sides.
    return right ? std::pair{r.x + r.w - 2, r.y + r.h / 2} : std::pair{r.x + r.w / 2, r.y + r.h - 2};
}

std::pair<int, int> EditorWindow::PaletteCentre(size_t entry) const {
    const SDL_Rect r = impl_->PaletteRect(entry);
    return {r.x + r.w / 2, r.y + r.h / 2};
}

std::pair<int, int> EditorWindow::PlayButtonCentre() const { return impl_->playButton; }
bool EditorWindow::playing() const { return impl_->play.running(); }

std::optional<std::pair<int, int>> EditorWindow::outlined() const { return impl_->outlined; }
const std::vector<double>& EditorWindow::frameWorkMs() const { return impl_->frameWorkMs; }

std::string EditorWindow::Screenshot(const fs::path& png) {
    impl_->screenshot = png.string();
    // Set beforehand and replaced when the picture is taken, so a frame that ends early leaves
    // this answer.
    impl_->screenshotError = "the window closed before the picture was taken";
    Frame();
    return impl_->screenshotError;
}

std::string EditorWindow::ScreenAsShown(const fs::path& png) {
    // No frame is run here: the pixels are read as they stand, without handling events or drawing
    // anything first.
    if (!isOpen()) return "the window is not open";
    impl_->screenshot = png.string();
    impl_->WriteScreenshot();
    return impl_->screenshotError;
}
