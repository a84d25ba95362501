/*
 * Plays a complete level in each benchmark iteration, from building the game scene to the end
 * popup, and reports how the frames performed. The frame lambda times RunFrame alone and adds to
 * totals shared by all iterations, while the library's own figure also includes scene building and
 * the swap search. Moves enter as mouse events on the headless backend, spread over successive
 * frames by a small step counter.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "board/FieldAssistant.hpp"
#include "board/LevelFile.hpp"
#include "content/GameScene.hpp"
#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "platform/Camera.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "session/ControlAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/SwapFinder.hpp"

namespace {

// The first authored level (a moves level) played headless from its start
// button to its popup by a player who makes the first line swap it sees each
// time the board rests: how much faster than real time a whole level runs.
void BM_WholeMovesLevel(benchmark::State& state) {
    // Loaded once, outside the loop, so reading the levels is not part of the timing.
    const LevelSetResult set = LoadLevelSet(TESSAROO_LEVELS_DIR "/manifest.json");
    double simulated = 0, wall = 0, worst = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        // Reseeding puts the generator in the same state at the start of each iteration.
        engine::Random::Seed(7);
        engine::HeadlessBackend backend;
        engine::MemoryPreferences preferences;
        // Created after the backend and preferences, whose addresses the services hold, so the
        // scene is destroyed before them.
        auto scene = std::make_unique<engine::Scene>();
        engine::Services& services = scene->CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences;
        services.audio = &backend.audio();
        services.input = &backend.input();
        BuildGameScene(*scene, set.levels);
        auto frame = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            scene->RunFrame(backend);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            wall += seconds;
            worst = std::max(worst, seconds);
            ++frames;
        };
        for (int i = 0; i < 30; ++i) frame();
        LevelButton::all.at(1)->LoadLevel();
        for (int i = 0; i < 30; ++i) frame();
        scene->FindObjectOfType<StarLevelButton>()->OnClick();
        SessionAssistant& session = *SessionAssistant::main();
        int quiet = 0, step = 0;
        engine::Vector2 target{0.0f};
        // Runs on after play ends until the UI server exists and is no longer busy. The cap is
        // 36,000 frames, ten minutes at 60 frames a second.
        for (int i = 0; i < 60 * 60 * 10 && (session.isPlaying() || !UIServer::main() || UIServer::main()->busy()); ++i) {
            // Counts consecutive frames at rest; one busy frame sets it back to zero, so a new
            // drag needs at least seven quiet frames in a row.
            quiet = session.CanIWait() ? quiet + 1 : 0;
            // A drag takes three frames: press, move past the threshold, release.
            if (step == 0 && quiet > 6 && FieldAssistant::main() && FieldAssistant::main()->slotFolder) {
                if (auto swap = FindLineSwap(*FieldAssistant::main())) {
                    const engine::Camera& camera = *ControlAssistant::main()->controlCamera;
                    const FieldAssistant& board = *FieldAssistant::main();
                    backend.MouseDown(camera.WorldToScreenPoint(board.SlotPosition(swap->x, swap->y)));
                    // The end point is worked out at the press and kept, since the move and the
                    // release happen in the next two passes.
                    target = camera.WorldToScreenPoint(board.SlotPosition(
                        swap->x + Utils::SideOffsetX(swap->side), swap->y + Utils::SideOffsetY(swap->side)));
                    step = 1;
                }
            } else if (step == 1) {
                backend.MouseMove(target);
                step = 2;
            } else if (step == 2) {
                backend.MouseUp(target);
                step = 0;
            }
            frame();
        }
        // Frames become seconds at 60 a second: 5,400 frames count as 90 s, and if they took 0.5 s
        // of wall time the factor is 180.
        simulated += static_cast<double>(scene->time().frameCount()) / 60.0;
        // Tearing down the scene is kept out of the library's timing.
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["realtime_factor"] = simulated / wall;
    state.counters["avg_frame_us"] = wall / static_cast<double>(frames) * 1e6;
    state.counters["worst_frame_us"] = worst * 1e6;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeMovesLevel)->Unit(benchmark::kMillisecond);

}  // namespace
