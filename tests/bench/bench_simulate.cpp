#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "board/LevelFile.hpp"
#include "platform/Log.hpp"
#include "sim/HeadlessGame.hpp"
#include "sim/Simulate.hpp"

namespace {

// A 9 x 9 jelly level of 20 moves from the simulator's fixtures.
const LevelProfile& NineByNine() {
    static const LevelProfile level = [] {
        const LevelLoadResult loaded =
            LoadLevelFile(std::filesystem::path(TESSAROO_LEVELS_DIR) / ".." / "sim" / "levels" / "nine_by_nine.json");
        if (!loaded.profile) throw std::runtime_error(loaded.error);
        return *loaded.profile;
    }();
    return level;
}

// Whole plays of the level by the bot, one core: plays per second is the rate.
void BM_SimulatePlay(benchmark::State& state) {
    const PolicyKind policy = static_cast<PolicyKind>(state.range(0));
    engine::Log::SetSink({});
    uint32_t seed = 1;
    uint64_t frames = 0, wins = 0, moves = 0;
    for (auto _ : state) {
        const PlayResult r = PlayLevel(NineByNine(), policy, seed++);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
        frames += r.frames;
        wins += r.won;
        moves += static_cast<uint64_t>(r.moves);
    }
    engine::Log::ResetSink();
    const double plays = static_cast<double>(state.iterations());
    state.SetLabel(ToString(policy));
    state.counters["plays/s"] = benchmark::Counter(plays, benchmark::Counter::kIsRate);
    state.counters["frames/play"] = static_cast<double>(frames) / plays;
    state.counters["moves/play"] = static_cast<double>(moves) / plays;
    state.counters["win"] = static_cast<double>(wins) / plays;
}
BENCHMARK(BM_SimulatePlay)
    ->Arg(static_cast<int>(PolicyKind::Random))
    ->Arg(static_cast<int>(PolicyKind::Greedy))
    ->Arg(static_cast<int>(PolicyKind::Lookahead))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// The fixed part of a play: the scene built and the level started from its popup.
void BM_SimulateStart(benchmark::State& state) {
    engine::Log::SetSink({});
    LevelProfile one = NineByNine();
    one.level = 1;
    uint32_t seed = 1;
    for (auto _ : state) {
        HeadlessGame game({one}, seed++);
        std::string error;
        if (!game.StartLevel(1, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(game.Frame());
    }
    engine::Log::ResetSink();
}
BENCHMARK(BM_SimulateStart)->Unit(benchmark::kMillisecond);

}  // namespace
