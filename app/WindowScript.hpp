#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/InputSink.hpp"
#include "sim/ScenarioScript.hpp"
#include "sim/ScriptPlayer.hpp"

namespace engine {
class Preferences;
class Scene;
class SdlBackend;
}  // namespace engine

// A script's input as the SDL events a mouse and keyboard would make. Screen points are in the
// 1080 x 1920 reference and are scaled to the window; a `click` taps the middle of the object's
// rectangle, so whatever is in front there takes it.
class WindowInput final : public InputSink {
public:
    explicit WindowInput(engine::SdlBackend& backend) : backend_(backend) {}
    void Press(engine::Vector2 at) override;
    void Move(engine::Vector2 to) override;
    void Release(engine::Vector2 at) override;
    void Key(engine::Key key, bool down) override;
    engine::Vector2 Pointer() const override;
    engine::Vector2 FromReference(engine::Vector2 point) const override;
    ScriptRoutine Click(engine::Ref<engine::GameObject> object, std::string& error) override;
    ScriptRoutine Screenshot(std::string file, std::string& error) override;

private:
    engine::SdlBackend& backend_;
};

// Plays a script of the runner's format in the window, through real SDL events: presses land
// where the player's would, and the widgets and the board take them as they take a mouse.
class WindowScript {
public:
    WindowScript(ScenarioScript script, engine::Scene& scene, engine::SdlBackend& backend,
                 const engine::Preferences& preferences);
    WindowScript(const WindowScript&) = delete;
    WindowScript& operator=(const WindowScript&) = delete;

    // Before each frame: the script up to that frame's input.
    void BeforeFrame() { player_.Step(); }
    // The script has ended or failed: the window closes.
    bool done() const { return player_.done() || !error().empty(); }
    const std::string& error() const { return player_.error(); }
    // {"marks": [{"name", "frame", "state"}, ...]}; the caller adds "final".
    nlohmann::ordered_json Report() const;
    nlohmann::ordered_json State() const;

private:
    engine::Scene& scene_;
    const engine::Preferences& preferences_;
    WindowInput input_;
    ScriptPlayer player_;
};

// Writes what the player does in the window as a script that `tessaroo run --menu`
// plays back headless: presses, drags and releases at reference points, keys, and
// the frames between them.
class InputRecorder {
public:
    InputRecorder(engine::SdlBackend& backend, uint32_t seed);
    ~InputRecorder();
    void EndFrame();
    // The script so far, with a header saying how to replay it.
    std::string Script() const;

private:
    void Add(const ScenarioCommand& c);
    static void WaitUntil(ScenarioScript& script, int64_t frame, int64_t last);

    engine::SdlBackend& backend_;
    uint32_t seed_;
    uint64_t frame_ = 0;
    int64_t lastFrame_ = 0;  // the frame the last written command runs in, played back
    bool pressed_ = false;
    std::optional<ScenarioCommand> pendingMove_;  // the pointer's last move this frame, written when it ends
    ScenarioScript script_;
};
