#include <benchmark/benchmark.h>

#include <vector>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "content/BoardScene.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "session/SessionAssistant.hpp"

namespace {

// A full 12 x 12 board with a generator on top of every column, built and
// settled the way a level starts.
class FullBoard {
public:
    FullBoard() {
        engine::Random::Seed(20261223);
        BuildBoardScene(scene);
        profile.width = LevelProfile::maxSize;
        profile.height = LevelProfile::maxSize;
        LevelProfile::main = &profile;
        FieldAssistant::main->CreateField();
        for (int x = 0; x < profile.width; ++x)
            for (int y = 0; y < profile.height; ++y) holders.push_back(FieldAssistant::main->GetSlot(x, y)->slotForChip.get());
    }
    ~FullBoard() {
        if (LevelProfile::main == &profile) LevelProfile::main = nullptr;
    }

    // Frames until the counters are all zero after at least one frame; -1 if never.
    int RunToRest(int frameLimit = 60 * 60) {
        for (int frame = 1; frame <= frameLimit; ++frame) {
            scene.RunFrame(backend);
            if (SessionAssistant::main->CanIWait()) return frame;
        }
        return -1;
    }

    // Settled for good: at rest for half a second in a row.
    bool Settle() {
        for (int quiet = 0, frame = 0; frame < 60 * 60; ++frame) {
            quiet = SessionAssistant::main->CanIWait() ? quiet + 1 : 0;
            if (quiet > 30) return Full();
            scene.RunFrame(backend);
        }
        return false;
    }

    bool Full() const {
        for (const SlotForChip* h : holders)
            if (!h->GetChip()) return false;
        return true;
    }

    // Takes every piece off the board at once, as if all had been cleared.
    void Empty() {
        for (SlotForChip* h : holders) {
            if (Chip* c = h->GetChip()) {
                c->ParentRemove();
                c->destroing = true;
                scene.Destroy(&c->gameObject());
            }
        }
    }

    engine::Scene scene;
    engine::HeadlessBackend backend;
    LevelProfile profile;
    std::vector<SlotForChip*> holders;
};

// (a) One frame of a full board at rest: every cell and every piece checks whether it must move.
void BM_BoardFrameAtRest(benchmark::State& state) {
    FullBoard board;
    if (!board.Settle()) {
        state.SkipWithError("the board did not settle");
        return;
    }
    for (auto _ : state) board.scene.RunFrame(board.backend);
    if (!SessionAssistant::main->CanIWait()) state.SkipWithError("the board moved while at rest");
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
    for (auto _ : state) {
        state.PauseTiming();
        board.Empty();
        state.ResumeTiming();
        const int n = board.RunToRest();
        state.PauseTiming();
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
