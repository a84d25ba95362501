#include "platform/Random.hpp"

namespace engine {
namespace {

// MT19937, word for word the stream of std::mt19937 (a test holds it to that), on 32-bit words:
// the library's generator keeps 64-bit ones, whose refill loop the compiler cannot vectorise,
// and the board draws once per resting piece per frame.
class Twister {
public:
    void Seed(uint32_t seed) {
        state_[0] = seed;
        for (uint32_t i = 1; i < kSize; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
        next_ = kSize;
    }

    uint32_t Next() {
        if (next_ >= kSize) {
            if (next_ == kUnseeded) Seed(5489u);  // std::mt19937's default seed
            Refill();
        }
        uint32_t y = state_[next_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr uint32_t kSize = 624, kShift = 397, kUnseeded = kSize + 1;

    static uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
        const uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
        return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    }

    void Refill() {
        uint32_t i = 0;
        for (; i < kSize - kShift; ++i) state_[i] = Twist(state_[i], state_[i + 1], state_[i + kShift]);
        for (; i < kSize - 1; ++i) state_[i] = Twist(state_[i], state_[i + 1], state_[i + kShift - kSize]);
        state_[kSize - 1] = Twist(state_[kSize - 1], state_[0], state_[kShift - 1]);
        next_ = 0;
    }

    uint32_t state_[kSize] = {};
    uint32_t next_ = kUnseeded;
};

// Constant-initialised, so reaching it is a plain thread-local access with no guard.
thread_local Twister generator;

}  // namespace

void Random::Seed(uint32_t seed) { generator.Seed(seed); }

void Random::SeedFromOS() { generator.Seed(std::random_device{}()); }

uint32_t Random::NextRaw() { return generator.Next(); }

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
