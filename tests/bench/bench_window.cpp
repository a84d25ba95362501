// The window's frame at rest: the main menu with nothing changing, so the frame's work is
// input, logic and finding that nothing needs drawing. Built when the bench links the
// window backend (TESSAROO_BENCH_WINDOW, with platform_sdl and TESSAROO_CONTENT_DIR).
#if defined(TESSAROO_BENCH_WINDOW)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "board/LevelFile.hpp"
#include "content/GameScene.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "platform/ui/Graphic.hpp"

namespace {

// The main menu on a window with no pacing sleep (only the work is timed), after it has
// slid in and made its steady textures. The scene goes before the backend, whose audio and
// input its components hold.
struct MenuWindow {
    explicit MenuWindow(const engine::SdlWindowOptions& options)
        : pictures(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art", static_cast<float>(options.width) / 6.0f),
          backend(&pictures, options) {}
    ~MenuWindow() {
        scene.reset();
        backend.SetPictures(nullptr);
    }

    const engine::SvgPictures pictures;
    engine::SdlBackend backend;
    engine::MemoryPreferences preferences;
    std::unique_ptr<engine::Scene> scene;
};

// Null, with the benchmark skipped and why, when the window or the level cannot be had.
std::unique_ptr<MenuWindow> OpenMenu(benchmark::State& state, bool redrawOnlyChanges) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Random::Seed(1);
    engine::SdlWindowOptions options;
    options.fixedStep = 1.0 / 60.0;
    options.frameCap = 0;
    options.redrawOnlyChanges = redrawOnlyChanges;
    auto window = std::make_unique<MenuWindow>(options);
    if (!window->backend.isOpen()) {
        state.SkipWithError(window->backend.error().c_str());
        return nullptr;
    }
    LevelLoadResult level = LoadLevelFile(std::filesystem::path(TESSAROO_LEVELS_DIR) / "meadow.json");
    if (!level.profile) {
        state.SkipWithError(level.error.c_str());
        return nullptr;
    }
    window->scene = std::make_unique<engine::Scene>();
    engine::Services& services = window->scene->CreateObject("Services").AddComponent<engine::Services>();
    services.preferences = &window->preferences;
    services.audio = &window->backend.audio();
    services.input = &window->backend.input();
    BuildGameScene(*window->scene, {*level.profile});
    for (int i = 0; i < 600; ++i) window->scene->RunFrame(window->backend);
    return window;
}

// Goal: under 50 us a frame.
void BM_WindowFrameAtRestWithNothingToDraw(benchmark::State& state) {
    const std::unique_ptr<MenuWindow> window = OpenMenu(state, true);
    if (!window) return;
    // Then nothing changes.
    const uint64_t drawn = window->backend.stats().drawn;
    for (auto _ : state) window->scene->RunFrame(window->backend);
    if (window->backend.stats().drawn != drawn) state.SkipWithError("the menu at rest was drawn again");
}
BENCHMARK(BM_WindowFrameAtRestWithNothingToDraw)->Unit(benchmark::kMicrosecond);

// The main menu with its play button nudged a pixel each frame, as a moving piece makes a
// frame that must be drawn: drawn only where it changed (arg 1) or whole (arg 0).
void BM_WindowFrameWithOneThingMoving(benchmark::State& state) {
    const std::unique_ptr<MenuWindow> window = OpenMenu(state, state.range(0) != 0);
    if (!window) return;
    engine::GameObject* button = window->scene->Find("PlayButton");
    engine::Graphic* graphic = button ? button->GetComponent<engine::Graphic>() : nullptr;
    if (!graphic) {
        state.SkipWithError("no play button on the main menu");
        return;
    }
    const uint64_t drawn = window->backend.stats().drawn;
    float offset = 0;
    for (auto _ : state) {
        offset = offset == 0 ? 1.0f : 0.0f;
        graphic->stateOffset = engine::Vector2(offset, 0);
        window->scene->RunFrame(window->backend);
    }
    if (window->backend.stats().drawn - drawn < static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a frame with a moved button was not drawn");
}
BENCHMARK(BM_WindowFrameWithOneThingMoving)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
