#pragma once
#include <cstdint>
#include <random>

#include "board/LevelProfile.hpp"

namespace testing_support {

// Draws for building boards and choosing what to do on them. Raw mt19937 output
// with our own mapping, so a seed gives the same boards on every standard library.
class Dice {
public:
    explicit Dice(uint32_t seed) : gen_(seed) {}
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(gen_() % static_cast<uint32_t>(n)); }
    double Unit() { return gen_() / 4294967296.0; }
    bool Chance(double p) { return Unit() < p; }

private:
    std::mt19937 gen_;
};

// A board the level loader would accept: sizes 3..12, holes, obstacles, stones,
// jelly, bombs, walls between existing cells, a generator on top of every column
// and teleports that always lead to a lower row (an upward one would keep chips
// circling forever, which no level does).
LevelProfile RandomProfile(Dice& dice);

}  // namespace testing_support
