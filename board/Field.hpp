#pragma once
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/Colours.hpp"

class LevelProfile;

// A width x height grid indexed [x][y] (or (x, y)) in board coordinates: x from
// the left, y from the bottom. Every access is bounds-checked and throws
// std::out_of_range, so a bad coordinate never reads a neighbouring column.
template <class T>
class FieldGrid {
public:
    using Reference = typename std::vector<T>::reference;
    using ConstReference = typename std::vector<T>::const_reference;

    class Column {
    public:
        Reference operator[](int y) { return grid_->At(x_, y); }

    private:
        friend class FieldGrid;
        Column(FieldGrid* grid, int x) : grid_(grid), x_(x) {}
        FieldGrid* grid_;
        int x_;
    };

    class ConstColumn {
    public:
        ConstReference operator[](int y) const { return grid_->At(x_, y); }

    private:
        friend class FieldGrid;
        ConstColumn(const FieldGrid* grid, int x) : grid_(grid), x_(x) {}
        const FieldGrid* grid_;
        int x_;
    };

    FieldGrid() = default;
    FieldGrid(int width, int height)
        : width_(width), height_(height), cells_(Checked(width) * Checked(height), T{}) {}

    Reference operator()(int x, int y) { return At(x, y); }
    ConstReference operator()(int x, int y) const { return At(x, y); }
    Column operator[](int x) { return Column(this, x); }
    ConstColumn operator[](int x) const { return ConstColumn(this, x); }

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    static size_t Checked(int side) {
        if (side < 0) throw std::invalid_argument("field side " + std::to_string(side) + " is negative");
        return static_cast<size_t>(side);
    }
    size_t Index(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            throw std::out_of_range("field cell (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside " +
                                    std::to_string(width_) + "x" + std::to_string(height_));
        return static_cast<size_t>(x) * static_cast<size_t>(height_) + static_cast<size_t>(y);
    }
    Reference At(int x, int y) { return cells_[Index(x, y)]; }
    ConstReference At(int x, int y) const { return cells_[Index(x, y)]; }

    int width_ = 0;
    int height_ = 0;
    std::vector<T> cells_;
};

// The board of the level being played, in board coordinates (row 0 at the bottom).
// Built per level start: FromProfile (or the constructor plus the caller's own
// copying), then FirstChipGeneration once.
class Field {
public:
    int width = 0;
    int height = 0;
    int chipCount = 0;

    FieldGrid<bool> slots;
    FieldGrid<int> teleport;  // the profile's teleport number, 0 for none
    FieldGrid<bool> generator;
    FieldGrid<bool> sugarDrop;
    // Start codes until FirstChipGeneration, then -1 (none), 9 (stone) or a colour id 0..5;
    // during play the id of the chip last placed in the cell.
    FieldGrid<int> chips;
    FieldGrid<int> powerUps;
    FieldGrid<int> blocks;
    FieldGrid<int> jellies;
    FieldGrid<bool> wallsH;  // wall between (x, y) and the cell above
    FieldGrid<bool> wallsV;  // wall between (x, y) and the cell to the right

    // Colour index (level colour - 1) -> colour id for this play. Drawn by
    // FirstChipGeneration; the session adopts it as its own colour mask.

    // Every array w x h, all false or 0. chipCount is left to the caller.
    Field(int w, int h);

    // A field of the profile's size and chipCount with every array copied with
    // the row flip: board (x, y) is profile (x, height - 1 - y), except wallsH,
    // whose [x, y] is the profile's wallH (x, height - 2 - y). The last column of
    // wallsV and the top row of wallsH stay false. FirstChipGeneration is not run.
    static Field FromProfile(const LevelProfile& profile);

    // False outside the board.
    bool GetSlot(int x, int y) const;
    // 0 outside the board.
    int GetChip(int x, int y) const;

    // Draws a 1-based colour number for (x, y) unless the cell holds -1; when
    // unmatching, redraws while it equals one of the four neighbours.
    void NewRandomChip(int x, int y, bool unmatching);

    // Turns start codes into colour ids (no random chip next to one of its colour)
    // and draws the level's colour mask, which it returns for the session to keep.
    std::array<int, kColourCount> FirstChipGeneration();

    // Guard on NewRandomChip's redraws. A redraw is only attempted when some colour
    // differs from all four neighbours, so each draw succeeds with probability at
    // least 1/5; 256 misses in a row (< 1e-24) means a broken generator, not bad luck.
    static constexpr int maxRedraws = 256;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};
