/*
 * Plays a script against a running game as nested coroutines. Run takes the commands in order and
 * Do awaits the routine for each kind, which gives its input to the sink and then waits for the
 * next frame. Every such wait returns control to the caller of Step, who runs one game frame
 * before stepping again. A routine that fails records the error and returns, and Run then ends the
 * script.
 */
#include "sim/ScriptPlayer.hpp"

#include <utility>

#include "board/FieldAssistant.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "session/ControlAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/Scenario.hpp"
#include "sim/SwapFinder.hpp"

using nlohmann::ordered_json;

namespace {

// Any other name gives F3; the script parser lets only the three names through.
engine::Key KeyNamed(const std::string& name) {
    return name == "escape" ? engine::Key::Escape : name == "f1" ? engine::Key::F1 : engine::Key::F3;
}

}  // namespace

std::optional<engine::Vector2> CellScreenPoint(int x, int y) {
    const FieldAssistant* board = FieldAssistant::main();
    // The control camera is preferred when there is one, with the main camera as the fallback. The
    // point holds only for the camera's present position, so callers ask again after a frame.
    const engine::Camera* camera = ControlAssistant::main() && ControlAssistant::main()->controlCamera
                                       ? ControlAssistant::main()->controlCamera.get()
                                       : engine::Camera::main();
    if (!board || !camera || x < 0 || y < 0 || x >= board->width() || y >= board->height()) return std::nullopt;
    return camera->WorldToScreenPoint(board->SlotPosition(x, y));
}

// False without a session, so a wait for rest does not end before there is a level.
bool BoardAtRest() { return SessionAssistant::main() && SessionAssistant::main()->CanIWait(); }

// Run is called while the members are being initialised, which follows their order in the class:
// keep routine_ declared after the members the routine reads.
ScriptPlayer::ScriptPlayer(ScenarioScript script, engine::Scene& scene, InputSink& sink, ScriptLimits limits,
                           std::function<ordered_json()> describe)
    : script_(std::move(script)),
      scene_(scene),
      sink_(sink),
      limits_(std::move(limits)),
      describe_(std::move(describe)),
      routine_(Run()) {}

// True asks for one more frame and another step. A failure gives false at once, so no frame is run
// after it.
bool ScriptPlayer::Step() { return routine_.Resume() && !failed(); }

uint64_t ScriptPlayer::Frame() const { return scene_.time().frameCount(); }

// Keeps the first error only. It does not stop the routine: the caller has to return after it.
void ScriptPlayer::Fail(const ScenarioCommand& c, const std::string& what) {
    if (error_.empty()) error_ = "script line " + std::to_string(c.line) + ": " + what;
}

ScriptRoutine ScriptPlayer::Run() {
    for (const ScenarioCommand& c : script_.commands) {
        co_await Do(c);
        if (failed()) co_return;
        // Checked after each command, so a wait cut short by the limit, which reports nothing
        // itself, is reported here.
        if (OverLimit()) {
            Fail(c, "the play ran past its limit of " + limits_.text);
            co_return;
        }
    }
}

// The command is taken by value, here and in the routines below, because a coroutine keeps its own
// copy of such a parameter while it is suspended.
ScriptRoutine ScriptPlayer::Do(ScenarioCommand c) {
    using Kind = ScenarioCommand::Kind;
    switch (c.kind) {
        case Kind::Press:
        case Kind::Move:
        case Kind::Release: co_await Pointer(c); break;
        case Kind::Swap: co_await Swap(c, static_cast<int>(c.x), static_cast<int>(c.y), c.side); break;
        case Kind::Click: co_await Click(c); break;
        case Kind::Key: co_await Key(c); break;
        case Kind::WaitFrames:
        case Kind::WaitSeconds: co_await Wait(c); break;
        case Kind::Rest: co_await Rest(c); break;
        // A mark takes no frame: it records the state as the frame before it left things.
        case Kind::Mark: marks_.push_back({{"name", c.text}, {"frame", Frame()}, {"state", describe_()}}); break;
        case Kind::Screenshot: co_await Screenshot(c); break;
        case Kind::Play: co_await Play(c); break;
    }
}

std::optional<engine::Vector2> ScriptPlayer::Cell(const ScenarioCommand& c, int x, int y) {
    const auto point = CellScreenPoint(x, y);
    if (!point) Fail(c, "cell " + std::to_string(x) + " " + std::to_string(y) + " is outside the board");
    return point;
}

std::optional<engine::Vector2> ScriptPlayer::Point(const ScenarioCommand& c) {
    // Screen points are converted by the sink and need no board; cells need a board and a camera.
    if (c.screen) return sink_.FromReference({c.x, c.y});
    return Cell(c, static_cast<int>(c.x), static_cast<int>(c.y));
}

ScriptRoutine ScriptPlayer::Pointer(ScenarioCommand c) {
    using Kind = ScenarioCommand::Kind;
    std::optional<engine::Vector2> at;
    // Only a release may come without a point, and it then uses the pointer's present place.
    if (c.kind != Kind::Release || c.hasPoint) {
        at = Point(c);
        if (!at) co_return;
    }
    if (c.kind == Kind::Press)
        sink_.Press(*at);
    else if (c.kind == Kind::Move)
        sink_.Move(*at);
    else
        sink_.Release(at.value_or(sink_.Pointer()));
    // Gives the game a frame to see this input; otherwise a press and the release after it would
    // fall in the same frame.
    co_await ScriptRoutine::NextFrame();
}

// Points are taken as each frame comes, through the camera as it stands then.
ScriptRoutine ScriptPlayer::Swap(ScenarioCommand c, int x, int y, Side side) {
    const auto from = Cell(c, x, y);
    if (!from) co_return;
    sink_.Press(*from);
    co_await ScriptRoutine::NextFrame();
    const int toX = x + Utils::SideOffsetX(side), toY = y + Utils::SideOffsetY(side);
    const auto to = Cell(c, toX, toY);
    if (!to) co_return;
    sink_.Move(*to);
    co_await ScriptRoutine::NextFrame();
    // Asked again rather than reusing `to`, since the camera may have moved in the frame between.
    // The whole swap takes three frames.
    const auto end = Cell(c, toX, toY);
    if (!end) co_return;
    sink_.Release(*end);
    co_await ScriptRoutine::NextFrame();
}

ScriptRoutine ScriptPlayer::Click(ScenarioCommand c) {
    engine::GameObject* object = scene_.Find(c.text);
    // An object that exists but is hidden, itself or through a parent, cannot be clicked.
    if (!object || !object->activeInHierarchy()) {
        Fail(c, "no shown object named '" + c.text + "'");
        co_return;
    }
    // The sink reports trouble through sinkError_, which is read once the click is over. It is
    // never cleared, as the first error ends the script.
    co_await sink_.Click(engine::Ref<engine::GameObject>(object), sinkError_);
    if (!sinkError_.empty()) Fail(c, sinkError_);
}

ScriptRoutine ScriptPlayer::Key(ScenarioCommand c) {
    const engine::Key key = KeyNamed(c.text);
    // Down for one frame and up for the next, so the game sees both changes.
    sink_.Key(key, true);
    co_await ScriptRoutine::NextFrame();
    sink_.Key(key, false);
    co_await ScriptRoutine::NextFrame();
}

// One count of frames, whatever the wait's length: the window's frame limit stops it anywhere.
ScriptRoutine ScriptPlayer::Wait(ScenarioCommand c) {
    const int frames = WaitFrames(c);
    for (int i = 0; i < frames && !OverLimit(); ++i) co_await ScriptRoutine::NextFrame();
}

ScriptRoutine ScriptPlayer::Rest(ScenarioCommand c) {
    // Tested before waiting, so a board already at rest costs no frame.
    while (!BoardAtRest()) {
        if (OverLimit()) {
            Fail(c, "the board never came to rest");
            co_return;
        }
        co_await ScriptRoutine::NextFrame();
    }
}

ScriptRoutine ScriptPlayer::Screenshot(ScenarioCommand c) {
    co_await sink_.Screenshot(c.text, sinkError_);
    if (!sinkError_.empty()) Fail(c, sinkError_);
}

// The simple player: the first line-making swap each time the board has rested for a while,
// until the level ends, offers more moves or time, or the command's swaps are made (0: no
// count); with no such swap, the board's own shuffle is waited for.
ScriptRoutine ScriptPlayer::Play(ScenarioCommand c) {
    // playFrames counts from this command's first frame, whatever the script did before; OverLimit
    // still guards the play as a whole.
    const uint64_t start = Frame();
    auto over = [&] { return OverLimit() || Frame() - start > limits_.playFrames; };
    for (int made = 0; !LevelEnded() && !LevelOffersMore() && (c.frames == 0 || made < c.frames);) {
        // Between a swap and its matches the board rests for a frame: a player waits a little longer.
        for (int quiet = 0;;) {
            if (over()) {
                Fail(c, "the level did not end within " + limits_.text);
                co_return;
            }
            // A won level's board still rests under its popup: only a level in play takes swaps.
            const bool playing = SessionAssistant::main() && SessionAssistant::main()->isPlaying();
            // One restless look starts the count again. With kSimplePlayerRestFrames at 9 the
            // tenth restful look in a row lets the swap go.
            quiet = BoardAtRest() && playing ? quiet + 1 : 0;
            if (LevelEnded() || LevelOffersMore() || quiet > kSimplePlayerRestFrames) break;
            co_await ScriptRoutine::NextFrame();
        }
        // The wait ends for two reasons; only a rested board goes on to a swap.
        if (LevelEnded() || LevelOffersMore()) break;
        const auto swap = FieldAssistant::main() ? FindLineSwap(*FieldAssistant::main()) : std::nullopt;
        // The count of rest starts over after this frame, so the next search comes after another
        // full wait. If no swap ever turns up, the limit ends the loop.
        if (!swap) {
            co_await ScriptRoutine::NextFrame();
            continue;
        }
        // `c` is passed for its line number in errors; the cell and side come from the finder.
        co_await Swap(c, swap->x, swap->y, swap->side);
        if (failed()) co_return;
        // Counts swaps made, not matches. "play 3" ends right after its third release, without
        // waiting for the pieces to settle.
        ++made;
    }
}
