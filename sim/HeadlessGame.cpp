/*
 * Builds a game scene on the headless backend and steps it one frame at a time, with the script's
 * presses, moves and releases going into the backend. The constructor wires up the services and
 * builds the scene; StartLevel then goes from the map through the popup to the board, after which
 * RunUntilRest and Drag can alternate to play swaps. The longer waits test the frame limit before
 * each frame and give up once it is passed.
 */
#include "sim/HeadlessGame.hpp"

#include "content/GameScene.hpp"
#include "menus/LevelButton.hpp"
#include "menus/PageButton.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Button.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/Scenario.hpp"
#include "sim/ScriptPlayer.hpp"

void HeadlessInput::Press(engine::Vector2 at) {
    // Kept so that Pointer() can give the last point used to a release that names none.
    pointer_ = at;
    backend_.MouseDown(at);
}

void HeadlessInput::Move(engine::Vector2 to) {
    pointer_ = to;
    backend_.MouseMove(to);
}

void HeadlessInput::Release(engine::Vector2 at) {
    pointer_ = at;
    backend_.MouseUp(at);
}

void HeadlessInput::Key(engine::Key key, bool down) {
    if (down)
        backend_.KeyDown(key);
    else
        backend_.KeyUp(key);
}

// A tap the game drops (during a panel clip, say) is part of the play: no error.
ScriptRoutine HeadlessInput::Click(engine::Ref<engine::GameObject> object, std::string&) {
    if (!object) co_return;
    if (auto* button = object->GetComponent<engine::Button>())
        button->Click();
    else if (auto* page = object->GetComponent<PageButton>())
        page->OnClick();
    // The frame lets the click take effect before the script's next command. A null object has
    // already returned above and costs no frame.
    co_await ScriptRoutine::NextFrame();
}

// Nothing is drawn here, and the command takes no frame.
ScriptRoutine HeadlessInput::Screenshot(std::string, std::string&) { co_return; }

HeadlessGame::HeadlessGame(const std::vector<LevelProfile>& levels, uint32_t seed) {
    // Seeded before the scene is built, so that draws made during the build follow the seed too.
    engine::Random::Seed(seed);
    scene_ = std::make_unique<engine::Scene>();
    engine::Services& services = scene_->CreateObject("Services").AddComponent<engine::Services>();
    services.preferences = &preferences_;
    services.audio = &backend_.audio();
    services.input = &backend_.input();
    backend_.audio().SetClock(&scene_->time());
    BuildGameScene(*scene_, levels);
}

// The scene goes first: its components hold the backend's audio and input.
HeadlessGame::~HeadlessGame() { scene_.reset(); }

uint64_t HeadlessGame::Frame() const { return scene_->time().frameCount(); }

void HeadlessGame::RunFrame() { scene_->RunFrame(backend_); }

void HeadlessGame::RunFrames(uint64_t n) {
    for (uint64_t i = 0; i < n && !OverLimit(); ++i) RunFrame();
}

template <class F>
bool HeadlessGame::RunUntil(F condition) {
    // The condition is tested before the limit, so one that already holds succeeds without running
    // a frame.
    while (!condition()) {
        if (OverLimit()) return false;
        RunFrame();
    }
    return true;
}

bool HeadlessGame::StartLevel(int level, std::string& error) {
    RunFrame();
    auto it = LevelButton::all.find(level);
    if (it == LevelButton::all.end()) {
        error = "no level " + std::to_string(level) + " in the level set (it has " +
                std::to_string(LevelButton::all.size()) + ")";
        return false;
    }
    // A tap during a panel clip may be dropped, so the clips must finish before the level is
    // chosen, and again before the popup's button is pressed.
    if (!RunUntil([] { return !PanelClipsRunning(); })) {
        error = "the menus never settled";
        return false;
    }
    it->second->LoadLevel();
    if (!RunUntil([] { return !PanelClipsRunning(); })) {
        error = "the level popup never settled";
        return false;
    }
    StarLevelButton* start = scene_->FindObjectOfType<StarLevelButton>();
    if (!start) {
        error = "the level popup has no start button";
        return false;
    }
    start->OnClick();
    // The camera glides in for about 0.8 s; presses aim at the board once it is there.
    RunFrames(60);
    return true;
}

bool HeadlessGame::RunUntilRest(uint64_t maxFrames) {
    // Between a swap and its matches the board rests for a frame: a player waits a little longer.
    int quiet = 0;
    for (uint64_t ran = 0;; ++ran) {
        // Counts resting frames in a row: a single busy frame, or no session yet, starts the count
        // again from 0.
        quiet = SessionAssistant::main() && SessionAssistant::main()->CanIWait() ? quiet + 1 : 0;
        // True also covers a level that ended or made its offer, so a caller about to swap has to
        // tell these cases apart.
        if (LevelEnded() || LevelOffersMore() || quiet > kSimplePlayerRestFrames) return true;
        // Tested after the rest check: with maxFrames 10 the board is looked at up to 11 times
        // around 10 frames.
        if (ran >= maxFrames || OverLimit()) return false;
        RunFrame();
    }
}

void HeadlessGame::Drag(int fromX, int fromY, int toX, int toY) {
    const engine::Vector2 from = CellScreenPoint(fromX, fromY).value_or(engine::Vector2{-1, -1});
    input_.Press(from);
    RunFrame();
    // Worked out only after the press's frame, so it fits the view as it is by then.
    const engine::Vector2 to = CellScreenPoint(toX, toY).value_or(engine::Vector2{-1, -1});
    input_.Move(to);
    RunFrame();
    input_.Release(to);
    RunFrame();
}

// The leading :: picks the free function; without it the member would call itself without end.
bool HeadlessGame::LevelEnded() const { return ::LevelEnded(); }

bool HeadlessGame::LevelOffersMore() const { return ::LevelOffersMore(); }
