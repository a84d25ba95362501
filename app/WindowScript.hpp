#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/ScenarioScript.hpp"

namespace engine {
class Preferences;
class Scene;
class SdlBackend;
}  // namespace engine

// Plays a script of the runner's format in the window, through real SDL events:
// presses land where the player's would, and the widgets and the board take them
// as they take a mouse. Screen points are in the 1080 x 1920 reference and are
// scaled to the window.
class WindowScript {
public:
    WindowScript(ScenarioScript script, engine::SdlBackend& backend, const engine::Preferences& preferences);

    // Before each frame: queues the events of the command in progress.
    void BeforeFrame(engine::Scene& scene);
    // After each frame: checks a screenshot asked for in it.
    void AfterFrame();
    bool done() const { return done_ || !error_.empty(); }
    const std::string& error() const { return error_; }
    // {"marks": [{"name", "frame", "state"}, ...]}; the caller adds "final".
    nlohmann::ordered_json& report() { return report_; }
    nlohmann::ordered_json State(const engine::Scene& scene) const;

private:
    // One frame's worth of a command. It may put steps in front of itself (`before`),
    // which run from the next frame on.
    enum class Outcome { Done, Again, Instant };  // Instant: done, and took no frame
    struct Step;
    using StepFn = std::function<Outcome(engine::Scene&, std::deque<Step>& before)>;
    struct Step {
        StepFn run;
    };
    void Expand(const ScenarioCommand& c);
    void Fail(const ScenarioCommand& c, const std::string& what);
    void PushSwap(const ScenarioCommand& c, int x, int y, Side side, std::deque<Step>& into);
    void Add(StepFn fn) { steps_.push_back(Step{std::move(fn)}); }

    ScenarioScript script_;
    engine::SdlBackend& backend_;
    const engine::Preferences& preferences_;
    size_t next_ = 0;
    std::deque<Step> steps_;
    std::string pendingShot_;
    bool done_ = false;
    std::string error_;
    nlohmann::ordered_json report_;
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
