#pragma once
#include <optional>

// One match seen from one cell.
struct Solution {
    int count = 0;      // chips taking part, the scanning chip once
    int potencial = 0;  // priority: summed potentials of the qualifying lines and the scanning chip
    int id = 0;         // colour of the scanning chip
    int x = 0;
    int y = 0;
    bool v = false;  // a vertical line of three or more passes through the cell
    bool h = false;  // a horizontal one
    int posV = 0;    // matching chips above, below, right and left of the cell
    int negV = 0;
    int posH = 0;
    int negH = 0;

    // The match at (x, y) of a piece of colour id and potential `own`, from the
    // lengths of the matching runs right, left, up and down and the potentials of
    // the horizontal and vertical runs; none unless a line of three passes through.
    static std::optional<Solution> FromRuns(int x, int y, int id, int own, int right, int left, int up, int down,
                                            int horizontalPotential, int verticalPotential) {
        const int horizontal = right + left, vertical = up + down;
        if (horizontal <= 1 && vertical <= 1) return std::nullopt;
        Solution s;
        s.h = horizontal > 1;
        s.v = vertical > 1;
        s.x = x;
        s.y = y;
        s.id = id;
        s.posH = right;
        s.negH = left;
        s.posV = up;
        s.negV = down;
        s.count = (s.h ? horizontal : 0) + (s.v ? vertical + 1 : 1);
        s.potencial = (s.v ? verticalPotential : 0) + (s.h ? horizontalPotential : 0) + own;
        return s;
    }
};
