#pragma once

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
};
