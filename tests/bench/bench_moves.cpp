#include <benchmark/benchmark.h>

#include <vector>

#include "session/Move.hpp"
#include "tests/bench/BenchBoard.hpp"

namespace {

// The move search on a full, settled 12 x 12 board of six colours: 264
// neighbour pairs, two match analyses each.
void BM_FindMoves(benchmark::State& state) {
    bench::FullBoard board;
    if (!board.Settle()) {
        state.SkipWithError("the board did not settle");
        return;
    }
    size_t moves = 0;
    for (auto _ : state) {
        std::vector<Move> found = FindMoves();
        moves = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    if (moves == 0) state.SkipWithError("a settled random board offers no move");
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_FindMoves)->Unit(benchmark::kMicrosecond);

}  // namespace
