#pragma once
#include <cstdint>
#include <array>
#include <optional>
#include <vector>

#include "board/LevelProfile.hpp"
#include "sim/SwapFinder.hpp"

class FieldAssistant;
class SessionAssistant;

// A plain copy of the board at rest, for trying a swap through its cascades in
// microseconds: matches as the match loop resolves them (strongest first, bombs
// for shapes of four and more), bombs going off, obstacles and jelly taking their
// hits, pieces falling straight down and generators refilling. Refills are
// unknown pieces: the game draws them from its own generator, so the model lets
// them match nothing rather than guess.
class BoardModel {
public:
    enum class Piece : uint8_t { None, Plain, SimpleBomb, CrossBomb, ColorBomb, Stone, Sugar, Unknown };
    enum class Obstacle : uint8_t { None, Block, Weed, Branch };

    struct Cell {
        bool exists = false;
        Piece piece = Piece::None;
        int colour = -1;  // 0..5 for plain pieces and bombs
        Obstacle obstacle = Obstacle::None;
        int blockLevel = 0;
        int jelly = 0;
        bool generator = false;
        bool sugarExit = false;
        bool wallRight = false;  // between this cell and the one to its right
        bool wallUp = false;     // between this cell and the one above
        int stamp = 0;           // when the piece last moved: the newest of a line becomes its bomb
        int born = -1;           // the resolution a bomb was made in: it does not go off in it
        int origin = -1;         // x + y * width of the cell the piece was in at the start; -1 for new pieces
        int ghost = -1;          // colour of a piece cleared in this pass that still sits in the cell, going
    };

    // What a swap did, through its cascades.
    struct Outcome {
        bool legal = false;  // it made a line or set bombs off; otherwise the pieces swing back
        int cleared = 0;     // pieces removed
        int score = 0;       // points, as the game counts them
        std::array<int, 6> coloursCleared{};
        int jellyHits = 0;
        int obstacleHits = 0;
        int bombsMade = 0;
        int sugarDrop = 0;   // rows the sugar pieces came down
        int sugarOut = 0;    // sugar pieces that reached an exit
        int cascades = 0;    // resolution passes after the first
        std::vector<int> removed;  // origins of the starting pieces that went, in the order they went
    };

    BoardModel() = default;
    BoardModel(int width, int height);

    // The live board and session (they must be at rest).
    static BoardModel FromBoard(const FieldAssistant& board);

    int width() const { return width_; }
    int height() const { return height_; }
    Cell& at(int x, int y) { return cells_[static_cast<size_t>(x + y * width_)]; }
    const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(x + y * width_)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Plays the swap of (x, y) toward `side` on this model, through at most
    // `maxPasses` resolution passes (matches, then falls, then matches again).
    Outcome Swap(const SwapChoice& swap, int maxPasses = 4);

    // Points for one piece cleared at `weight`, as Chip::SetScore counts them.
    static int PointsFor(float weight);

private:
    struct Line {
        int x = 0, y = 0, count = 0, potencial = 0, colour = 0;
        bool h = false, v = false;
    };
    bool Matchable(int x, int y, int colour) const;
    std::optional<Line> LineAt(int x, int y) const;
    // The strongest line on the board now, first in the game's scan order on a tie.
    std::optional<Line> Strongest() const;
    void ResolveLine(const Line& line, Outcome& out);
    // The piece at (x, y) is hit: a bomb goes off, an obstacle over it takes the hit instead.
    void Hit(int x, int y, float weight, Outcome& out);
    void Remove(int x, int y, float weight, Outcome& out);
    void CrushObstacle(int x, int y, Outcome& out);
    void CrushNear(int x, int y, Outcome& out);
    void CrushJelly(int x, int y, Outcome& out);
    void Take(Cell& c, Outcome& out);
    void GoOff(int x, int y, Piece kind, int colour, Outcome& out);
    void Combine(int ax, int ay, int bx, int by, Outcome& out);
    bool Fall(Outcome& out);
    bool IsBomb(Piece p) const { return p == Piece::SimpleBomb || p == Piece::CrossBomb || p == Piece::ColorBomb; }

    void Blasts(Outcome& out);

    struct Pending {
        int x, y;
        Piece kind;
        int colour;
    };
    int width_ = 0, height_ = 0;
    std::vector<Cell> cells_;
    std::vector<Pending> pending_;  // bombs that went and blow once their pass's matches are done
    int clock_ = 0;  // stamps and resolution numbers
    int pass_ = 0;
};
