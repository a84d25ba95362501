#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "board/LevelFile.hpp"
#include "sim/Simulate.hpp"

namespace {

const std::filesystem::path kTests = std::filesystem::path(TESSAROO_LEVELS_DIR) / "..";

struct Play {
    std::string file;
    PolicyKind policy;
    uint32_t seed;
};

// A play's whole outcome: moves, score, stars, progress and the frame count at its popup.
std::string Outcome(PlayResult r) {
    r.ms = 0;
    return r.ToJson().dump();
}

// Each thread builds its own scene and plays one seeded level in it from the start button to
// the popup, all eight at once. Any single instance, table or generator shared between the
// scenes would shift one play's stream or state and change its outcome from its lone run's.
TEST(ScenesSideBySide, EightSeededPlaysOnEightThreadsMatchTheirLoneRuns) {
    const std::vector<Play> plays = {
        {"sim/levels/short_jelly.json", PolicyKind::Greedy, 3},  {"sim/levels/short_score.json", PolicyKind::Random, 5},
        {"levels/meadow.json", PolicyKind::Greedy, 11},          {"levels/jelly_bridge.json", PolicyKind::Random, 12},
        {"levels/stone_garden.json", PolicyKind::Greedy, 13},    {"sim/levels/short_jelly.json", PolicyKind::Lookahead, 4},
        {"levels/meadow.json", PolicyKind::Random, 14},          {"sim/levels/short_jelly.json", PolicyKind::Greedy, 3},
    };
    std::vector<LevelProfile> levels;
    for (const Play& p : plays) {
        const LevelLoadResult loaded = LoadLevelFile(kTests / p.file);
        ASSERT_TRUE(loaded.profile) << loaded.error;
        levels.push_back(*loaded.profile);
    }

    std::vector<std::string> alone;
    for (size_t i = 0; i < plays.size(); ++i) {
        const PlayResult r = PlayLevel(levels[i], plays[i].policy, plays[i].seed);
        ASSERT_EQ(r.error, "") << plays[i].file;
        alone.push_back(Outcome(r));
    }
    ASSERT_EQ(alone[0], alone[7]) << "a lone play repeats itself";
    ASSERT_NE(alone[0], alone[5]) << "the plays differ, so a mixed-up result would show";

    std::vector<std::string> together(plays.size());
    std::latch start(static_cast<std::ptrdiff_t>(plays.size()));
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < plays.size(); ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                together[i] = Outcome(PlayLevel(levels[i], plays[i].policy, plays[i].seed));
            });
    }
    for (size_t i = 0; i < plays.size(); ++i)
        EXPECT_EQ(together[i], alone[i]) << "play " << i << ": " << plays[i].file << ", seed " << plays[i].seed;
}

}  // namespace
