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

// Goal: under 50 us a frame.
void BM_WindowFrameAtRestWithNothingToDraw(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Random::Seed(1);
    engine::SdlWindowOptions options;
    options.fixedStep = 1.0 / 60.0;
    options.frameCap = 0;  // no pacing sleep: only the work is timed
    const engine::SvgPictures pictures(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art",
                                       static_cast<float>(options.width) / 6.0f);
    engine::SdlBackend backend(&pictures, options);
    if (!backend.isOpen()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    LevelLoadResult level = LoadLevelFile(std::filesystem::path(TESSAROO_LEVELS_DIR) / "meadow.json");
    if (!level.profile) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    engine::MemoryPreferences preferences;
    {
        auto scene = std::make_unique<engine::Scene>();
        engine::Services& services = scene->CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences;
        services.audio = &backend.audio();
        services.input = &backend.input();
        BuildGameScene(*scene, {*level.profile});
        // The menu slides in and its steady textures are made; then nothing changes.
        for (int i = 0; i < 600; ++i) scene->RunFrame(backend);
        const uint64_t drawn = backend.stats().drawn;
        for (auto _ : state) scene->RunFrame(backend);
        if (backend.stats().drawn != drawn) state.SkipWithError("the menu at rest was drawn again");
    }
    backend.SetPictures(nullptr);
}
BENCHMARK(BM_WindowFrameAtRestWithNothingToDraw)->Unit(benchmark::kMicrosecond);

// The main menu with its play button nudged a pixel each frame, as a moving piece makes a
// frame that must be drawn: drawn only where it changed (arg 1) or whole (arg 0).
void BM_WindowFrameWithOneThingMoving(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Random::Seed(1);
    engine::SdlWindowOptions options;
    options.fixedStep = 1.0 / 60.0;
    options.frameCap = 0;
    options.redrawOnlyChanges = state.range(0) != 0;
    const engine::SvgPictures pictures(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art",
                                       static_cast<float>(options.width) / 6.0f);
    engine::SdlBackend backend(&pictures, options);
    if (!backend.isOpen()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    LevelLoadResult level = LoadLevelFile(std::filesystem::path(TESSAROO_LEVELS_DIR) / "meadow.json");
    if (!level.profile) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    engine::MemoryPreferences preferences;
    {
        auto scene = std::make_unique<engine::Scene>();
        engine::Services& services = scene->CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences;
        services.audio = &backend.audio();
        services.input = &backend.input();
        BuildGameScene(*scene, {*level.profile});
        for (int i = 0; i < 600; ++i) scene->RunFrame(backend);
        engine::GameObject* button = scene->Find("PlayButton");
        engine::Graphic* graphic = button ? button->GetComponent<engine::Graphic>() : nullptr;
        if (!graphic) {
            state.SkipWithError("no play button on the main menu");
            return;
        }
        const uint64_t drawn = backend.stats().drawn;
        float offset = 0;
        for (auto _ : state) {
            offset = offset == 0 ? 1.0f : 0.0f;
            graphic->stateOffset = engine::Vector2(offset, 0);
            scene->RunFrame(backend);
        }
        if (backend.stats().drawn - drawn < static_cast<uint64_t>(state.iterations()))
            state.SkipWithError("a frame with a moved button was not drawn");
    }
    backend.SetPictures(nullptr);
}
BENCHMARK(BM_WindowFrameWithOneThingMoving)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
