#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/bench/AllocationCounter.hpp"
#include "tests/bench/BenchBoard.hpp"

namespace {

using bench::FullBoard;

enum class Kind { Plain, SimpleBomb, CrossBomb, ColorBomb, Stone, Sugar };

Chip* Spawn(Kind kind, int x, int y, const engine::Vector3& position, int id) {
    FieldAssistant& board = *FieldAssistant::main();
    switch (kind) {
        case Kind::Plain: return board.GetNewSimpleChip(x, y, position, id);
        case Kind::SimpleBomb: return board.GetNewBomb(x, y, position, id);
        case Kind::CrossBomb: return board.GetNewCrossBomb(x, y, position, id);
        case Kind::ColorBomb: return board.GetNewColorBomb(x, y, position, id);
        case Kind::Stone: return board.GetNewStone(x, y, position);
        case Kind::Sugar: return board.GetSugarChip(x, y, position);
    }
    return nullptr;
}

const char* ExpectedName(Kind kind, int id) {
    static const char* const plain[] = {"Chip_Red", "Chip_Green", "Chip_Blue", "Chip_Yellow", "Chip_Purple", "Chip_Orange"};
    static const char* const simple[] = {"Bomb_Red", "Bomb_Green", "Bomb_Blue", "Bomb_Yellow", "Bomb_Purple", "Bomb_Orange"};
    static const char* const cross[] = {"CrossBomb_Red",    "CrossBomb_Green",  "CrossBomb_Blue",
                                        "CrossBomb_Yellow", "CrossBomb_Purple", "CrossBomb_Orange"};
    static const char* const colour[] = {"ColorBombRed",    "ColorBombGreen",  "ColorBombBlue",
                                         "ColorBombYellow", "ColorBombPurple", "ColorBombOrange"};
    switch (kind) {
        case Kind::Plain: return plain[id];
        case Kind::SimpleBomb: return simple[id];
        case Kind::CrossBomb: return cross[id];
        case Kind::ColorBomb: return colour[id];
        case Kind::Stone: return "Stone";
        case Kind::Sugar: return "Sugar";
    }
    return "";
}

// The cells are visited in turn, so every colour (short and long names) comes
// up. Everywhere: the new pieces stay, so others of the same name are on the
// board, as for plain chips in play. Alone: each cell gets its plain chip back
// after the spawn, so the new piece is the only one of its name, as a bomb
// usually is in play.
enum class Cells { Everywhere, Alone };

// One piece made by the board's chip factory into a cell of a full board at
// rest, replacing the piece there. Only the factory call is timed (by hand:
// pausing the benchmark's clock costs more than a spawn) and counted as
// `allocs_per_chip`; `allocs_next_frame` counts the frame after it, which
// deletes the replaced piece and starts the new one. Coloured pieces take the
// colour of the cell's first piece, so no line of three ever forms and the
// board stays at rest. The spawned object's name is checked, so a change of
// name stops the benchmark.
void BM_SpawnChip(benchmark::State& state, Kind kind, Cells cells) {
    FullBoard board;
    if (!board.Settle()) {
        state.SkipWithError("the board did not settle");
        return;
    }
    std::vector<int> colours;
    for (const SlotForChip* h : board.holders) colours.push_back(h->GetChip()->id);

    uint64_t spawnAllocations = 0, spawnBytes = 0, frameAllocations = 0;
    size_t cell = 0;
    for (auto _ : state) {
        SlotForChip& holder = *board.holders[cell];
        const Slot& slot = *holder.slot;
        holder.GetChip()->HideChip();
        const engine::Vector3 position = holder.transform().position();
        const bench::AllocationCount before = bench::Allocations();
        const auto start = std::chrono::steady_clock::now();

        Chip* chip = Spawn(kind, slot.x, slot.y, position, colours[cell]);

        const auto end = std::chrono::steady_clock::now();
        const bench::AllocationCount spawned = bench::Allocations() - before;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        spawnAllocations += spawned.allocations;
        spawnBytes += spawned.bytes;
        if (!chip || holder.GetChip() != chip) {
            state.SkipWithError("the factory did not put the piece into its cell");
            break;
        }
        if (chip->gameObject().name() != ExpectedName(kind, colours[cell])) {
            state.SkipWithError("the piece has the wrong name");
            break;
        }
        const uint64_t beforeFrame = bench::Allocations().allocations;
        board.scene.RunFrame(board.backend);
        frameAllocations += bench::Allocations().allocations - beforeFrame;
        if (board.RunToRest() < 0) {
            state.SkipWithError("the board did not come back to rest");
            break;
        }
        if (cells == Cells::Alone) {
            chip->HideChip();
            Spawn(Kind::Plain, slot.x, slot.y, position, colours[cell]);
            if (board.RunToRest() < 0) {
                state.SkipWithError("the board did not come back to rest");
                break;
            }
        }
        cell = (cell + 1) % board.holders.size();
    }
    auto perIteration = [](uint64_t total) {
        return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
    };
    state.counters["allocs_per_chip"] = perIteration(spawnAllocations);
    state.counters["bytes_per_chip"] = perIteration(spawnBytes);
    state.counters["allocs_next_frame"] = perIteration(frameAllocations);
}
// Each spawn also runs the board back to rest untimed, so a fixed count keeps a
// run short: about 140 visits of every cell.
constexpr int kSpawns = 20000;

BENCHMARK_CAPTURE(BM_SpawnChip, plain, Kind::Plain, Cells::Everywhere)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, simple_bomb, Kind::SimpleBomb, Cells::Everywhere)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, cross_bomb, Kind::CrossBomb, Cells::Everywhere)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, color_bomb, Kind::ColorBomb, Cells::Everywhere)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, stone, Kind::Stone, Cells::Everywhere)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, sugar, Kind::Sugar, Cells::Everywhere)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, simple_bomb_alone, Kind::SimpleBomb, Cells::Alone)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, cross_bomb_alone, Kind::CrossBomb, Cells::Alone)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, color_bomb_alone, Kind::ColorBomb, Cells::Alone)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, stone_alone, Kind::Stone, Cells::Alone)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpawnChip, sugar_alone, Kind::Sugar, Cells::Alone)->Iterations(kSpawns)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
