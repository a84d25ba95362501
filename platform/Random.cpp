#include "platform/Random.hpp"

namespace engine {

std::mt19937& Random::Generator() {
    static thread_local std::mt19937 generator{5489u};
    return generator;
}

void Random::Seed(uint32_t seed) { Generator().seed(seed); }

void Random::SeedFromOS() { Generator().seed(std::random_device{}()); }

uint32_t Random::NextRaw() { return static_cast<uint32_t>(Generator()()); }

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
