#include <benchmark/benchmark.h>

#include <string>

#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"

namespace {

class Ticker : public engine::Component {
public:
    int ticks = 0;

protected:
    void OnUpdate() override { ++ticks; }
};

engine::Routine WaitLong() { co_await engine::Wait::Seconds(1e9); }

// One frame of the loop: 1,000 objects with a per-frame hook, 1,000 routines waiting.
void BM_FrameWithThousandObjectsAndRoutines(benchmark::State& state) {
    engine::Scene scene;
    engine::HeadlessBackend backend;
    for (int i = 0; i < 1000; ++i) {
        Ticker& t = scene.CreateObject("obj" + std::to_string(i)).AddComponent<Ticker>();
        t.StartRoutine(WaitLong());
    }
    scene.RunFrame(backend);  // first-frame hooks out of the way
    for (auto _ : state) scene.RunFrame(backend);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FrameWithThousandObjectsAndRoutines)->Unit(benchmark::kMicrosecond);

// Name lookup in a scene of 2,000 objects, with cell-like names.
void BM_FindByName(benchmark::State& state) {
    engine::Scene scene;
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("Slot_" + std::to_string(i % 45) + "x" + std::to_string(i / 45));
        scene.CreateObject(names.back());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Find(names[i]));
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_FindByName)->Unit(benchmark::kNanosecond);

}  // namespace
