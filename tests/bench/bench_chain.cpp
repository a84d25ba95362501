#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "tests/bench/BenchBoard.hpp"

namespace {

// A chain of bombs on a settled 12 x 12 board: the bottom row holds a cross bomb
// on every third cell and simple bombs between them; the first cross bomb's row
// sets off the rest, and their columns and rings clear most of the board.
// Timed from the first strike until the board has come to rest again.
void BM_BombChainToRest(benchmark::State& state) {
    double wall = 0, worst = 0;
    uint64_t frames = 0;
    long points = 0;
    for (auto _ : state) {
        bench::FullBoard board;
        board.Settle();
        FieldAssistant& field = *FieldAssistant::main();
        for (int i = 0; i < 12; ++i)
            field.AddPowerup(i, 0, i % 3 == 0 ? Powerup::CrossBomb : Powerup::SimpleBomb);
        board.Settle();
        SessionAssistant::main()->EventCounter();  // the bombs are out of their birth event
        double iteration = 0;

        field.GetSlot(0, 0)->GetChip()->DestroyChip();
        const int scoreBefore = SessionAssistant::main()->score();
        for (int quiet = 0, frame = 0; frame < 60 * 120 && quiet <= 6; ++frame) {
            const auto t0 = std::chrono::steady_clock::now();
            board.scene.RunFrame(board.backend);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            wall += seconds;
            iteration += seconds;
            worst = std::max(worst, seconds);
            ++frames;
            quiet = SessionAssistant::main()->CanIWait() ? quiet + 1 : 0;
        }
        state.SetIterationTime(iteration);
        points += SessionAssistant::main()->score() - scoreBefore;
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["avg_frame_us"] = wall / static_cast<double>(frames) * 1e6;
    state.counters["worst_frame_us"] = worst * 1e6;
    state.counters["points"] = static_cast<double>(points) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BombChainToRest)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
