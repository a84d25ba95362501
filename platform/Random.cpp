#include "platform/Random.hpp"

#include <optional>

namespace engine {
namespace {

// std::mt19937's very parameters on 32-bit words: the library's own alias keeps 64-bit ones,
// whose refill loop the compiler cannot vectorise, and the board draws once per resting piece
// per frame.
using Twister = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0dfu, 11, 0xffffffffu, 7, 0x9d2c5680u,
                                             15, 0xefc60000u, 18, 1812433253u>;

// Made at the thread's first draw. An empty optional is constant-initialised (and the engine
// trivially destroyed), so reaching it is a plain thread-local access with no guard.
thread_local std::optional<Twister> generator;

Twister& Generator() {
    if (!generator) [[unlikely]]
        generator.emplace(Twister::default_seed);
    return *generator;
}

}  // namespace

void Random::Seed(uint32_t seed) { Generator().seed(seed); }

void Random::SeedFromOS() { Generator().seed(std::random_device{}()); }

uint32_t Random::NextRaw() { return Generator()(); }

int Random::Range(int a, int b) {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Rejection keeps every value equally likely for spans that do not divide 2^32.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t raw;
    do {
        raw = NextRaw();
    } while (raw >= limit);
    return static_cast<int>(a + static_cast<int64_t>(raw % span));
}

float Random::Value() { return static_cast<float>(static_cast<double>(NextRaw()) / 4294967295.0); }

float Random::Range(float a, float b) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * (static_cast<double>(NextRaw()) / 4294967295.0));
}

}  // namespace engine
