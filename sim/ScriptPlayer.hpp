#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Math.hpp"
#include "sim/InputSink.hpp"
#include "sim/ScenarioScript.hpp"
#include "sim/ScriptRoutine.hpp"

namespace engine {
class Scene;
}

// How long a script may take.
struct ScriptLimits {
    // The last frame of the scene the play may reach; past it a command fails.
    uint64_t lastFrame = std::numeric_limits<uint64_t>::max();
    // The longest one `play` may run, in frames.
    uint64_t playFrames = std::numeric_limits<uint64_t>::max();
    // Those limits as the errors name them ("900 s").
    std::string text;
};

// Plays a script's commands into an input sink, for the headless runner and the window alike:
// the commands, the cells' places on the screen and the errors are the same for both. The
// driver calls Step between frames and runs a frame each time it returns true.
class ScriptPlayer {
public:
    // `describe` gives the state a `mark` writes.
    ScriptPlayer(ScenarioScript script, engine::Scene& scene, InputSink& sink, ScriptLimits limits,
                 std::function<nlohmann::ordered_json()> describe);
    // Its routine holds it.
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // Runs the script up to its next frame: true if it wants that frame, false once it has
    // ended or failed.
    bool Step();
    bool done() const { return routine_.done(); }
    // "script line N: what went wrong", or empty.
    const std::string& error() const { return error_; }
    // {"name", "frame", "state"} of each mark so far.
    const nlohmann::ordered_json& marks() const { return marks_; }

private:
    ScriptRoutine Run();
    ScriptRoutine Do(ScenarioCommand c);
    ScriptRoutine Pointer(ScenarioCommand c);
    ScriptRoutine Swap(ScenarioCommand c, int x, int y, Side side);
    ScriptRoutine Click(ScenarioCommand c);
    ScriptRoutine Key(ScenarioCommand c);
    ScriptRoutine Wait(ScenarioCommand c);
    ScriptRoutine Rest(ScenarioCommand c);
    ScriptRoutine Play(ScenarioCommand c);
    ScriptRoutine Screenshot(ScenarioCommand c);
    // The command's point on the screen; none, and the script fails, for a cell off the board.
    std::optional<engine::Vector2> Point(const ScenarioCommand& c);
    std::optional<engine::Vector2> Cell(const ScenarioCommand& c, int x, int y);
    void Fail(const ScenarioCommand& c, const std::string& what);
    bool failed() const { return !error_.empty(); }
    uint64_t Frame() const;
    bool OverLimit() const { return Frame() > limits_.lastFrame; }

    ScenarioScript script_;
    engine::Scene& scene_;
    InputSink& sink_;
    ScriptLimits limits_;
    std::function<nlohmann::ordered_json()> describe_;
    nlohmann::ordered_json marks_ = nlohmann::ordered_json::array();
    std::string error_;
    std::string sinkError_;
    ScriptRoutine routine_;
};

// Where a board cell is on the screen, through the camera that shows the board as it stands
// now; none when there is no board or the cell is off it.
std::optional<engine::Vector2> CellScreenPoint(int x, int y);
// The board has nothing moving, matching or falling, and takes a swap.
bool BoardAtRest();
