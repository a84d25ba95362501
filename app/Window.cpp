#include "app/Window.hpp"

#include <iostream>
#include <memory>

#include "content/GameScene.hpp"
#include "content/Pictures.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/sdl/SdlBackend.hpp"

int RunWindow(const std::vector<LevelProfile>& levels, engine::Preferences& preferences, const WindowRun& run) {
    const GamePictures pictures;
    engine::SdlBackend backend(&pictures);
    if (!backend.isOpen()) {
        std::cerr << "tessaroo: " << backend.error() << "\n";
        return 1;
    }
    // Declared after the backend, so the scene (whose components hold its audio and input) goes first.
    auto scene = std::make_unique<engine::Scene>();
    engine::Services& services = scene->CreateObject("Services").AddComponent<engine::Services>();
    services.preferences = &preferences;
    services.audio = &backend.audio();
    services.input = &backend.input();
    BuildGameScene(*scene, levels);

    for (int frame = 0; !backend.quitRequested() && (!run.frames || frame < *run.frames); ++frame) {
        if (run.screenshot && run.frames && frame + 1 == *run.frames) backend.RequestScreenshot(run.screenshot->string());
        scene->RunFrame(backend);
    }
    scene.reset();
    if (run.screenshot && !backend.screenshotWritten()) {
        std::cerr << "tessaroo: the screenshot " << run.screenshot->string() << " was not written\n";
        return 1;
    }
    return 0;
}
