/*
 * Pins down the engine's clock and random generator by exact results. The clock test feeds frame
 * lengths to one object and checks how real time and game time drift apart. The random tests reach
 * a generator through static calls, so each seeds it before drawing and no test depends on what
 * ran earlier.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/Random.hpp"
#include "platform/Time.hpp"

namespace {

TEST(Time, GameStepIsCappedThenScaled) {
    engine::Time time;
    time.Advance(1.0 / 60);
    EXPECT_EQ(time.frameCount(), 1u);
    EXPECT_FLOAT_EQ(time.deltaTime(), 1.0f / 60);

    time.SetTimeScale(0.5f);
    time.Advance(1.0);  // a hitch: capped at a third of a second of game time
    EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), 1.0f);
    // One real second is cut to 1/3 and then halved by the scale, giving 1/6. Scaling before the
    // cap would give 1/3 instead.
    EXPECT_FLOAT_EQ(time.deltaTime(), 1.0f / 6);
    EXPECT_NEAR(time.realtimePrecise(), 1.0 + 1.0 / 60, 1e-12);
    EXPECT_NEAR(time.timePrecise(), 1.0 / 60 + 1.0 / 6, 1e-6);

    time.SetTimeScale(0);
    const float frozen = time.time();
    time.Advance(0.1);
    // At scale 0 game time must stand exactly still, hence no tolerance, while frames are still
    // counted.
    EXPECT_EQ(time.time(), frozen);
    EXPECT_EQ(time.deltaTime(), 0);
    EXPECT_EQ(time.frameCount(), 3u);
}

TEST(Random, SameSeedSameDraws) {
    auto draws = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            // Integer and float draws are interleaved, so a kind that consumed a different number
            // of raw values between runs would shift everything after it.
            out.push_back(static_cast<float>(engine::Random::Range(0, 1000)));
            out.push_back(engine::Random::Value());
            out.push_back(engine::Random::Range(-2.0f, 3.0f));
        }
        return out;
    };
    engine::Random::Seed(7);
    const auto first = draws();
    engine::Random::Seed(7);
    EXPECT_EQ(draws(), first);
    engine::Random::Seed(8);
    EXPECT_NE(draws(), first);
}

// The game's own generator must give the very stream of std::mt19937 for every seed: pinned
// results (digests, simulator reports) were recorded with it. 2,000 draws cross three refills.
TEST(Random, RawDrawsAreTheStreamOfTheStandardTwister) {
    for (const uint32_t seed : {0u, 1u, 5489u, 20261223u, 0xffffffffu}) {
        SCOPED_TRACE(seed);
        engine::Random::Seed(seed);
        std::mt19937 reference(seed);
        int differences = 0;
        for (int i = 0; i < 2000; ++i) differences += engine::Random::NextRaw() != static_cast<uint32_t>(reference());
        EXPECT_EQ(differences, 0);
    }
    // A thread that never seeds draws from the standard default seed.
    std::vector<uint32_t> unseeded;
    // A new thread is needed because this one has already been seeded; generator state is per
    // thread. 700 draws go past the twister's 624-word state, so a refill is covered too.
    std::thread([&] {
        for (int i = 0; i < 700; ++i) unseeded.push_back(engine::Random::NextRaw());
    }).join();
    std::mt19937 reference;
    for (size_t i = 0; i < unseeded.size(); ++i) ASSERT_EQ(unseeded[i], static_cast<uint32_t>(reference())) << i;
}

TEST(Random, IntegerDrawsCoverTheHalfOpenRange) {
    engine::Random::Seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = engine::Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    // An empty or reversed range returns its lower argument.
    EXPECT_EQ(engine::Random::Range(4, 4), 4);
    EXPECT_EQ(engine::Random::Range(4, 1), 4);
}

TEST(Random, FloatDrawsStayInTheClosedRange) {
    engine::Random::Seed(2);
    // Each starts at the opposite end, so the first draw replaces them.
    float low = 1, high = 0;
    for (int i = 0; i < 5000; ++i) {
        const float v = engine::Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        low = std::min(low, v);
        high = std::max(high, v);
        const float r = engine::Random::Range(2.0f, 2.5f);
        ASSERT_GE(r, 2.0f);
        ASSERT_LE(r, 2.5f);
    }
    EXPECT_LT(low, 0.01f);
    EXPECT_GT(high, 0.99f);
}

}  // namespace
