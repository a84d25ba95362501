#pragma once
#include <cstdint>

// A cell's coordinates on the board.
struct int2 {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const int2&, const int2&) = default;
};
