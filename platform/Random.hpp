#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The generator of the scene this thread runs (one per thread, so scenes played side by
// side draw independent, reproducible streams). Draws map raw 32-bit outputs by our own formulas
// (not <random>'s distributions, whose results differ between libraries), so a
// seed gives the same run everywhere.
class Random {
public:
    static void Seed(uint32_t seed);
    static void SeedFromOS();

    // Uniform integer over [a, b); a when b <= a.
    static int Range(int a, int b);
    // Uniform float over [a, b], both ends possible.
    static float Range(float a, float b);
    // Uniform float over [0, 1], both ends possible.
    static float Value();

    static uint32_t NextRaw();
};

}  // namespace engine
