#include "app/Window.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>

#include "app/LevelTrial.hpp"
#include "app/PaymentServices.hpp"
#include "app/Sounds.hpp"
#include "app/WindowScript.hpp"
#include "content/GameScene.hpp"
#include "content/Screens.hpp"
#include "menus/Shop.hpp"
#include "platform/AppState.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "sim/RunOptions.hpp"

#ifndef TESSAROO_CONTENT_DIR
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace {

bool WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

void PrintStats(const engine::SdlBackend::FrameStats& stats, double firstFrameMs) {
    std::vector<float> work = stats.work;
    std::sort(work.begin(), work.end());
    auto at = [&work](double q) {
        if (work.empty()) return 0.0;
        return 1000.0 * work[std::min(work.size() - 1, static_cast<size_t>(q * static_cast<double>(work.size())))];
    };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "first frame: " << firstFrameMs << " ms after start\n"
              << "frames: " << stats.frames << ", drawn: " << stats.drawn << "\n"
              << "frame work (input, logic, drawing) ms: p50 " << at(0.5) << ", p90 " << at(0.9) << ", p99 " << at(0.99)
              << ", max " << (work.empty() ? 0.0 : 1000.0 * work.back()) << "\n"
              << "peak memory: " << static_cast<double>(usage.ru_maxrss) / 1024.0 << " MB\n";
}

// The script read and the outputs checked before the play, so that an unwritable one does not
// lose it at the end; an exit code if the run cannot start.
std::optional<int> PrepareRun(const WindowRun& run, std::optional<ScenarioScript>& script) {
    if (run.script) {
        std::string error;
        script = ScenarioScript::Load(*run.script, error);
        if (!script) {
            std::cerr << "tessaroo: " << error << "\n";
            return 2;
        }
    }
    for (const auto& [option, file] : {std::pair{"--report", run.report}, std::pair{"--record", run.record}}) {
        if (!file) continue;
        if (const std::string error = CheckWritable(*file); !error.empty()) {
            std::cerr << "tessaroo: " << option << ": " << error << "\n";
            return 2;
        }
    }
    return std::nullopt;
}

// The game's scene on the window's audio and input, with the services the run names.
void BuildWindowScene(engine::Scene& scene, engine::SdlBackend& backend, const engine::PictureSource& pictures,
                      const std::vector<LevelProfile>& levels, engine::Preferences& preferences, const WindowRun& run) {
    engine::Services& services = scene.CreateObject("Services").AddComponent<engine::Services>();
    services.preferences = &preferences;
    services.audio = &backend.audio();
    services.input = &backend.input();
    GameSceneOptions sceneOptions;
    sceneOptions.ads = run.ads;
    sceneOptions.dataFolder = run.dataFolder;
    sceneOptions.pictures = &pictures;
    if (run.payments) {
        services.http = &run.payments->http();
        services.webViews = &run.payments->webViews();
        services.device = &run.payments->device();
        sceneOptions.payment = run.payments->config();
        sceneOptions.coinStore.sandbox = run.payments->config().embeddedSandbox;
        engine::Log::Info("Payments", "coins are bought from " + run.payments->Describe());
    }
    BuildGameScene(scene, levels, sceneOptions);
    // The shop keeps the player's coins and items: saved when the game leaves the screen and
    // when it quits; the back key on the start screen quits.
    if (Shop* shop = Shop::Main) {
        shop->quitApplication = [&backend] { backend.RequestQuit(); };
        backend.SetPauseListener([](bool paused) {
            if (Shop::Main) Shop::Main->OnApplicationPause(paused);
            if (engine::Services* s = engine::Services::main())
                s->appState.Notify(paused ? engine::AppState::Background : engine::AppState::Foreground);
        });
    }
}

// How the script ended, with its report written if asked: the exit code.
int FinishScript(const WindowScript& player, const WindowRun& run) {
    int status = 0;
    if (!player.error().empty()) {
        std::cerr << "tessaroo: " << player.error() << "\n";
        status = 1;
    } else if (!player.done()) {
        std::cerr << "tessaroo: the window closed before the script ended\n";
        status = 1;
    }
    if (run.report) {
        nlohmann::ordered_json report = player.Report();
        report["final"] = player.State();
        // Text the play shows may hold bytes that are not UTF-8: replaced, not an abort without a report.
        if (!WriteText(*run.report, report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")) {
            std::cerr << "tessaroo: cannot write " << run.report->string() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace

int RunWindow(const std::vector<LevelProfile>& levels, engine::Preferences& preferences, const WindowRun& run) {
    std::optional<ScenarioScript> script;
    if (const auto status = PrepareRun(run, script)) return *status;
    engine::SdlWindowOptions options;
    if (!run.title.empty()) options.title = run.title;
    // Scripted and recorded plays step the game by exact sixtieths, so headless replays match.
    if (run.script || run.record) options.fixedStep = 1.0 / 60.0;
    if (run.fast) options.frameCap = 0;
    // Rasterised for the window: a board cell is drawn at most a sixth of the screen wide.
    // The files are read before the window opens; the workers rasterise only what the scene
    // names for the page about to show (the first page's as it is built, its backdrops while
    // SDL starts), so no raster waits in memory for a screen not shown yet. A screen with
    // more pixels (high DPI) reads them again.
    const std::filesystem::path art = std::filesystem::path(TESSAROO_CONTENT_DIR) / "art";
    auto readPictures = [&art](int width) {
        auto read = std::make_unique<engine::SvgPictures>(art, static_cast<float>(width) / 6.0f, 0.7f, 0,
                                                          engine::SvgPictures::Ahead::Asked);
        read->RasteriseAhead(std::vector<std::string>(kFirstPictures.begin(), kFirstPictures.end()));
        return read;
    };
    auto pictures = readPictures(options.width);
    engine::SdlBackend backend(nullptr, options);
    if (!backend.isOpen()) {
        std::cerr << "tessaroo: " << backend.error() << "\n";
        return 1;
    }
    if (backend.pixelWidth() != options.width) pictures = readPictures(backend.pixelWidth());
    backend.SetPictures(pictures.get());
    // Rendered from the soundfont on a thread of their own; effects asked for before are skipped.
    LoadGameSounds(backend.audio());
    // Declared after the backend, so the scene (whose components hold its audio and input) goes first.
    auto scene = std::make_unique<engine::Scene>();
    BuildWindowScene(*scene, backend, *pictures, levels, preferences, run);

    std::optional<WindowScript> player;
    std::optional<LevelTrial> trial;
    if (run.trialLevel) trial.emplace();
    std::optional<InputRecorder> recorder;
    if (run.record) recorder.emplace(backend, run.seed);

    double firstFrameMs = 0;
    int frame = 0;
    for (; !backend.quitRequested() && (!run.frames || frame < *run.frames); ++frame) {
        if (trial && trial->BeforeFrame(*scene)) break;
        if (script && !player && (!trial || trial->Started())) player.emplace(std::move(*script), *scene, backend, preferences);
        if (player) {
            player->BeforeFrame();
            if (player->done()) break;
        }
        if (run.screenshot && run.frames && frame + 1 == *run.frames) backend.RequestScreenshot(run.screenshot->string());
        scene->RunFrame(backend);
        if (frame == 0)
            firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - run.started).count();
        if (recorder) recorder->EndFrame();
    }

    if (Shop::Main) Shop::Main->OnApplicationQuit();
    backend.SetPauseListener(nullptr);
    // A trial's player may leave the level while its script still waits: that is how it ends.
    const bool leftMidScript = trial && trial->left() && player && player->error().empty();
    int status = player && !leftMidScript ? FinishScript(*player, run) : 0;
    if (recorder && !WriteText(*run.record, recorder->Script())) {
        std::cerr << "tessaroo: cannot write " << run.record->string() << "\n";
        status = 1;
    }
    recorder.reset();
    scene.reset();
    backend.SetPictures(nullptr);
    if (run.stats) PrintStats(backend.stats(), firstFrameMs);
    if (trial) std::cout << trial->Ending(run.frames && frame >= *run.frames, player && player->done()) << "\n";
    if (run.screenshot && !backend.screenshotWritten()) {
        std::cerr << "tessaroo: the screenshot " << run.screenshot->string() << " was not written\n";
        return 1;
    }
    return status;
}
