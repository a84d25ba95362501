#include <benchmark/benchmark.h>

#include "tests/bench/AllocationCounter.hpp"
#include "tests/bench/BenchBoard.hpp"

namespace {

using bench::FullBoard;

// (a) One frame of a full board at rest: every cell and every piece checks whether it must move.
void BM_BoardFrameAtRest(benchmark::State& state) {
    FullBoard board;
    if (!board.Settle()) {
        state.SkipWithError("the board did not settle");
        return;
    }
    const bench::AllocationCount before = bench::Allocations();
    for (auto _ : state) board.scene.RunFrame(board.backend);
    const bench::AllocationCount made = bench::Allocations() - before;
    if (!SessionAssistant::main()->CanIWait()) state.SkipWithError("the board moved while at rest");
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made.allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardFrameAtRest)->Unit(benchmark::kMicrosecond);

// (b) Refill of an emptied board, from the first frame (which also deletes the
// 144 removed pieces) until the counters are zero again.
void BM_BoardRefill(benchmark::State& state) {
    FullBoard board;
    if (!board.Settle()) {
        state.SkipWithError("the board did not settle");
        return;
    }
    int64_t frames = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board.Empty();
        const bench::AllocationCount before = bench::Allocations();
        state.ResumeTiming();
        const int n = board.RunToRest();
        state.PauseTiming();
        allocations += (bench::Allocations() - before).allocations;
        if (n < 0 || !board.Full()) {
            state.SkipWithError("the board did not refill");
            break;
        }
        frames += n;
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Everything a refill allocates: 144 new pieces, the deletion of the 144 old ones, the travel.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoardRefill)->Unit(benchmark::kMillisecond);

// (c) One match scan over every cell of a full board at rest, as the session
// does before resolving a match.
void BM_MatchScanAtRest(benchmark::State& state) {
    FullBoard board;
    if (!board.Settle()) {
        state.SkipWithError("the board did not settle");
        return;
    }
    int64_t found = 0;
    for (auto _ : state) {
        for (const SlotForChip* h : board.holders) {
            auto s = h->MatchAnaliz();
            found += s.has_value();
            benchmark::DoNotOptimize(s);
        }
    }
    state.counters["solutions"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.holders.size()));
}
BENCHMARK(BM_MatchScanAtRest)->Unit(benchmark::kMicrosecond);

}  // namespace
