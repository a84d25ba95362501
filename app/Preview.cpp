#include "app/Preview.hpp"

#include <cstdlib>
#include <memory>

#include "board/FieldAssistant.hpp"
#include "board/LevelFile.hpp"
#include "content/BoardScene.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/RunOptions.hpp"

#ifndef TESSAROO_CONTENT_DIR
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace {

constexpr float kCellWorld = 0.7f;
// A new board's pieces settle within a second or two; ten seconds of frames is a board that never does.
constexpr int kSettleFrames = 600;
// Rest must hold this many frames in a row: a piece may start to fall a frame after another lands.
constexpr int kQuietFrames = 10;

// Makes LevelProfile::main() the preview's profile for as long as the board may read it.
struct CurrentLevel {
    explicit CurrentLevel(LevelProfile& profile) { LevelProfile::SetMain(&profile); }
    ~CurrentLevel() { LevelProfile::SetMain(nullptr); }
    CurrentLevel(const CurrentLevel&) = delete;
    CurrentLevel& operator=(const CurrentLevel&) = delete;
};

}  // namespace

std::string DrawLevelPreview(const std::filesystem::path& levelFile, const std::filesystem::path& outPng) {
    LevelLoadResult loaded = LoadLevelFile(levelFile);
    if (!loaded.profile) return loaded.error;
    if (std::string error = CheckWritable(outPng); !error.empty()) return error;
    LevelProfile profile = *loaded.profile;

    // Always headless: a preview is a file, and a window flashing up on a desktop helps nobody.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SdlWindowOptions options;
    options.title = "Tessaroo preview";
    options.width = (profile.width + 1) * kPreviewCellPixels;
    options.height = (profile.height + 1) * kPreviewCellPixels;
    options.vsync = false;
    options.frameCap = 0;
    options.fixedStep = 1.0 / 60.0;
    options.skipUnchangedFrames = false;
    const engine::SvgPictures pictures(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art",
                                       static_cast<float>(kPreviewCellPixels), kCellWorld);
    engine::SdlBackend backend(&pictures, options);
    if (!backend.isOpen()) return "cannot open the renderer: " + backend.error();

    engine::Random::Seed(1);
    engine::MemoryPreferences preferences;
    // Declared after the backend, whose audio and input its components hold.
    auto scene = std::make_unique<engine::Scene>();
    engine::Services& services = scene->CreateObject("Services").AddComponent<engine::Services>();
    services.preferences = &preferences;
    services.audio = &backend.audio();
    services.input = &backend.input();
    BuildBoardScene(*scene);
    engine::GameObject& eye = scene->CreateObject("PreviewCamera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    // The board is centred on the world's origin; the picture is its height plus one cell.
    eye.transform().SetPosition({0, 0, -10});
    camera.orthographicSize = static_cast<float>(profile.height + 1) * kCellWorld / 2;
    backend.SetCamera(&camera);

    // After the scene is made (a new scene clears the single instances), and kept until it is gone.
    CurrentLevel current(profile);
    FieldAssistant::main()->CreateField();
    int quiet = 0;
    for (int frame = 0; frame < kSettleFrames && quiet < kQuietFrames; ++frame) {
        scene->RunFrame(backend);
        quiet = SessionAssistant::main()->CanIWait() ? quiet + 1 : 0;
    }
    std::string error;
    if (quiet < kQuietFrames) {
        error = levelFile.string() + ": the board did not come to rest within " + std::to_string(kSettleFrames / 60) +
                " s, so it has no starting picture";
    } else {
        backend.RequestScreenshot(outPng.string());
        scene->RunFrame(backend);
    }
    backend.SetCamera(nullptr);
    scene.reset();
    if (error.empty() && !backend.screenshotWritten()) error = outPng.string() + ": the picture could not be written";
    return error;
}
